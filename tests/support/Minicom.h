#pragma once

#include <string>

namespace zqv::testing {

// Debian's minicom on a device, on a terminal of its own (script gives it one): a terminal
// program that takes neither a lock file nor the exclusive mode, so only a look at who has
// the device open finds it. Ended when this goes.
class Minicom {
public:
    // Starts it and waits until it has the device open.
    explicit Minicom(const std::string& device);
    ~Minicom();
    Minicom(const Minicom&) = delete;
    Minicom& operator=(const Minicom&) = delete;

    static bool Installed();
    // Its process id; 0 when it did not open the device in time.
    int pid() const { return m_minicom; }

private:
    int m_script = -1;
    int m_minicom = 0;
};

}  // namespace zqv::testing
