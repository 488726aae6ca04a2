#pragma once

#include <string>
#include <vector>

namespace zqv::testing {

// ser2net serving devices on 127.0.0.1, each both as a raw TCP port and as an RFC 2217
// port, on ports free when it starts, with a configuration file of its own. It runs from
// the constructor until Stop or the destructor. It passes on what a device sends at once,
// as the README's configuration does, rather than gathering bytes for a while.
class Ser2net {
public:
    explicit Ser2net(const std::vector<std::string>& devices);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // False when ser2net is not installed; nothing runs then.
    static bool Installed();
    // Empty when it serves; else what went wrong.
    const std::string& problem() const { return m_problem; }

    // "tcp://127.0.0.1:P" and "rfc2217://127.0.0.1:P" of device i.
    std::string tcp(std::size_t i) const;
    std::string rfc2217(std::size_t i) const;

    // Ends it and waits for it: its connections close, as a server that goes away.
    void Stop();

private:
    std::string m_folder;
    std::vector<int> m_ports;  // two a device: raw, then RFC 2217
    int m_pid = -1;
    std::string m_problem;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
int FreeLoopbackPort();

// Whether something listens on 127.0.0.1:port, from the kernel's table, without connecting
// (a connection would open the device behind it).
bool Listening(int port);

}  // namespace zqv::testing
