/*
 * Runs the exporter as a child process and fetches its metrics over a plain socket. The
 * constructor spawns it with its output going to a log file, then tries the port until something
 * listens there; a failure is left as text in m_problem and not thrown. Each Scrape opens a
 * connection of its own, sends one request and reads until the other end closes.
 */
#include "tests/support/NodeExporter.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "tests/support/Ser2net.h"

extern char** environ;

namespace zqv::testing {
namespace {

constexpr char kProgram[] = "/usr/bin/prometheus-node-exporter";

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as a wait without end; at 0 it only checks
// and returns.
int MillisecondsLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

bool NodeExporter::Installed()
{
    return ::access(kProgram, X_OK) == 0;
}

NodeExporter::NodeExporter(const std::string& textfileFolder)
{
    if (!Installed()) {
        m_problem = "prometheus-node-exporter is not installed";
        return;
    }
    m_port = FreeLoopbackPort();
    m_log = textfileFolder + "/node-exporter.log";  // no *.prom: not served
    const std::string listen = "--web.listen-address=127.0.0.1:" + std::to_string(m_port);
    const std::string folder = "--collector.textfile.directory=" + textfileFolder;
    const char* argv[] = {kProgram,
                          listen.c_str(),
                          "--collector.disable-defaults",
                          "--collector.textfile",
                          folder.c_str(),
                          "--web.disable-exporter-metrics",
                          nullptr};
    // The child carries these out in the order added: the log must be open as descriptor 1 before
    // 2 is made a copy of it. Both then share one file offset, so output and errors don't
    // overwrite each other.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    if (spawned != 0) {
        m_problem = "prometheus-node-exporter did not start";
        return;
    }
    // Kept before the wait below, so that the destructor also ends a child that never came to
    // listen.
    m_pid = pid;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!Listening(m_port)) {
        if (Clock::now() > until) {
            m_problem = "prometheus-node-exporter did not listen on " + std::to_string(m_port) +
                        " (see " + m_log + ")";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

NodeExporter::~NodeExporter()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // Waiting reaps the child, so it has ended and let go of its port and log when the
        // destructor returns.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

std::string NodeExporter::Scrape() const
{
    // One deadline covers the connect and every read, so an answer that trickles in can't stretch
    // the scrape.
    const auto until = Clock::now() + std::chrono::seconds(10);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(m_port));
    std::string response;
    // On a non-blocking socket a connect under way reports EINPROGRESS; the poll for POLLOUT then
    // waits for its outcome.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
              errno == EINPROGRESS;
    pollfd writable{fd, POLLOUT, 0};
    ok = ok && ::poll(&writable, 1, MillisecondsLeft(until)) == 1 && (writable.revents & POLLOUT);
    // HTTP/1.0: the body comes whole, without chunks, and the exporter closes the connection
    // after it.
    const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // A request sent only in part counts as a failure; it is not resumed.
    ok = ok && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    while (ok) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, MillisecondsLeft(until)) != 1) {
            ok = false;
            break;
        }
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Nothing to read after all: back to poll, which still keeps to the deadline.
        if (got < 0 && errno == EAGAIN) continue;
        if (got <= 0) break;
        response.append(buffer, std::size_t(got));
    }
    ::close(fd);
    const auto body = response.find("\r\n\r\n");
    const bool served =
        response.starts_with("HTTP/1.0 200 ") || response.starts_with("HTTP/1.1 200 ");
    if (!ok || !served || body == std::string::npos) return {};
    // Skips the four characters of the blank line that ends the headers: after "HTTP/1.0 200 OK"
    // alone, find gives 15 and the body starts at 19.
    return response.substr(body + 4);
}

}  // namespace zqv::testing
