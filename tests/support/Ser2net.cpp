/*
 * Runs ser2net as a child process that serves serial devices on loopback ports. The constructor
 * picks two ports for each device, writes them into a configuration in a temporary folder, spawns
 * the child and waits until the kernel's table shows the ports listening, or records a problem and
 * returns. The order in which ports were added is what tcp and rfc2217 rely on to find a device's
 * address. Stop ends and reaps the child, after which the destructor removes the folder.
 */
#include "tests/support/Ser2net.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zqv::testing {

bool Listening(int port)
{
    std::ifstream table("/proc/net/tcp");
    // The table gives address and port in hex, the address in the byte order of a little-endian
    // machine: port 4001 is looked for as "0100007F:0FA1". A listener bound to all addresses does
    // not match.
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening socket; connections on the same local port have other states and
        // are passed over.
        if (local == wanted && state == "0A") return true;
    }
    return false;
}

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero here, which makes bind choose a free one; getsockname then tells which.
    // The result is 0 when either call fails.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Ser2net::Installed()
{
    return ::access("/usr/sbin/ser2net", X_OK) == 0;
}

Ser2net::Ser2net(const std::vector<std::string>& devices)
{
    if (!Installed()) {
        m_problem = "ser2net is not installed";
        return;
    }
    char folder[] = "/tmp/zqv-ser2net-XXXXXX";
    if (!::mkdtemp(folder)) {
        m_problem = "no temporary folder";
        return;
    }
    m_folder = folder;
    const std::string config = m_folder + "/ser2net.yaml";
    {
        // The inner block closes the stream, so the whole configuration is written out before
        // ser2net reads it.
        std::ofstream out(config);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            for (const char* kind : {"tcp", "telnet(rfc2217),tcp"}) {
                // The kernel may hand out a port it gave a moment ago, since nothing holds
                // it yet: with many devices, two connections would share it.
                int port = FreeLoopbackPort();
                while (std::find(m_ports.begin(), m_ports.end(), port) != m_ports.end())
                    port = FreeLoopbackPort();
                // Added before the entry is written, so the size gives each connection its own
                // name: c1 and c2 for the first device, c3 and c4 for the second.
                m_ports.push_back(port);
                out << "connection: &c" << m_ports.size() << "\n"
                    << "  accepter: " << kind << ",127.0.0.1," << port << "\n"
                    << "  connector: serialdev," << devices[i] << ",38400n81,local\n"
                    << "  options:\n"
                    << "    chardelay: false\n";
            }
        }
    }
    const std::string log = m_folder + "/ser2net.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0600);
    // Must follow the open: descriptor 2 copies descriptor 1 once that is the log, so errors land
    // there too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string pidFile = m_folder + "/ser2net.pid";
    // With -n ser2net does not detach, so the pid from the spawn is the server's own, the one Stop
    // signals and reaps.
    const char* argv[] = {"/usr/sbin/ser2net", "-n",   "-d", "-c", config.c_str(), "-P",
                          pidFile.c_str(),     nullptr};
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_problem = "ser2net did not start";
        return;
    }
    m_pid = pid;
    // One deadline for all ports together. When it passes, m_pid stays set, so the child is still
    // ended by Stop or the destructor.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int port : m_ports) {
        while (!Listening(port)) {
            if (std::chrono::steady_clock::now() > until) {
                m_problem =
                    "ser2net did not listen on " + std::to_string(port) + " (see " + log + ")";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

Ser2net::~Ser2net()
{
    // The child goes first, as it has files in the folder; rmdir removes only an empty folder,
    // hence the unlinking by name.
    Stop();
    if (!m_folder.empty()) {
        for (const char* name : {"/ser2net.yaml", "/ser2net.log", "/ser2net.pid"})
            ::unlink((m_folder + name).c_str());
        ::rmdir(m_folder.c_str());
    }
}

void Ser2net::Stop()
{
    if (m_pid <= 0) return;
    // ser2net may linger on a terminate while it still has a flood of bytes to pass on: it is
    // given a few seconds, then killed, so that no test waits on it for ever.
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // waitpid gives 0 while the child still runs; any other result ends the loop, with the child
    // reaped if it was its pid.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Makes a second Stop, such as the destructor's, do nothing rather than signal a pid that may
    // belong to another process by then.
    m_pid = -1;
}

std::string Ser2net::tcp(std::size_t i) const
{
    // Device 1 has its raw port at index 2 and its RFC 2217 port at index 3. An index without a
    // port makes at() throw std::out_of_range, as for any device when ser2net is not installed.
    return "tcp://127.0.0.1:" + std::to_string(m_ports.at(2 * i));
}

std::string Ser2net::rfc2217(std::size_t i) const
{
    return "rfc2217://127.0.0.1:" + std::to_string(m_ports.at(2 * i + 1));
}

}  // namespace zqv::testing
