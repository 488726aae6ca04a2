#include "tests/support/DeviceRacer.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace zqv::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr long kHoldMs = 300;
constexpr int kRacers = 6;

// What a racer tells: that it got the device, then how much it read. Several may get it at
// once; each report is one write that a pipe keeps whole.
struct Report {
    char kind;  // 'g' got, 'r' read
    long bytes;
};

long NowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The child's whole life, in system calls only (it is forked from a program with threads).
[[noreturn]] void Race(const char* device, int report)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setpgid(0, 0);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
        ::_exit(2);
    // A few of it, in one process group, each with a core of its own where there are cores
    // to spare: the moment between two opens is short.
    for (int more = 1; more < kRacers; ++more) {
        if (::fork() == 0) break;
    }
    bool turnedAway = false;
    int fd = -1;
    for (;;) {
        fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0 && turnedAway) break;
        if (fd >= 0) {
            ::close(fd);
        } else if (errno == EBUSY) {
            turnedAway = true;
            continue;
        }
        if (!turnedAway) ::usleep(1000);
    }
    // The others, still trying, are turned away from here on.
    ::ioctl(fd, TIOCEXCL);
    const Report got{'g', 0};
    (void)!::write(report, &got, sizeof got);
    long bytes = 0;
    const long until = NowMs() + kHoldMs;
    char buffer[256];
    for (long left = kHoldMs; left > 0; left = until - NowMs()) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, int(left)) > 0 && (wait.revents & POLLIN)) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) bytes += got;
        }
    }
    const Report read{'r', bytes};
    (void)!::write(report, &read, sizeof read);
    ::pause();
    ::_exit(0);
}

}  // namespace

DeviceRacer::DeviceRacer(const std::string& device, std::function<void()> got)
{
    if (::chmod(device.c_str(), 0666) != 0) return;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) Race(device.c_str(), pipeEnds[1]);
    ::close(pipeEnds[1]);
    m_report = pipeEnds[0];
    if (m_pid < 0) return;
    // The report is read here, ended by Stop's kill at the latest (the pipe's end then closes).
    m_watch = std::thread([this, got = std::move(got)] {
        Report report{};
        bool told = false;
        while (::read(m_report, &report, sizeof report) == sizeof report) {
            if (report.kind == 'g' && !told) got();
            told = true;
            if (report.kind != 'r') continue;
            m_catch = {true, report.bytes};
            break;
        }
        m_reported = true;  // or it has ended without a word
    });
}

DeviceRacer::~DeviceRacer()
{
    Stop();
    if (m_report >= 0) ::close(m_report);
}

void DeviceRacer::Stop()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_watch.joinable()) m_watch.join();
}

DeviceRacer::Catch DeviceRacer::Result(int waitMs)
{
    const long until = NowMs() + waitMs;
    while (!m_reported && NowMs() < until) ::usleep(10000);
    Stop();
    return m_catch;
}

}  // namespace zqv::testing
