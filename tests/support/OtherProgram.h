#pragma once

#include <string>

namespace zqv::testing {

// Another program, as a child process with a name of its own and none of the test's open
// files, that lives until stopped; it holds `device` when one is given: opened exclusively,
// as this program opens ports, or plainly, as a terminal program that takes no lock does.
class OtherProgram {
public:
    enum class Open { Exclusively, Plainly };
    explicit OtherProgram(const char* name, const std::string& device = {},
                          Open how = Open::Exclusively);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Ends it and waits for it: its process id then names no process.
    void Stop();
    int pid() const { return m_pid; }
    // False when it could not open its device.
    bool holds() const { return m_holds; }

private:
    int m_pid = -1;
    bool m_holds = false;
};

}  // namespace zqv::testing
