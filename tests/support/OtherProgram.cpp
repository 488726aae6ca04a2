#include "tests/support/OtherProgram.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "serial/posix/ExclusiveOpen.h"

namespace zqv::testing {

namespace {

// A program of its own has none of the test's descriptors: it must not hold the far end of
// the test's pseudo-terminal, which would make it that terminal's other end.
void CloseInheritedFiles(int keep)
{
    const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 3; fd < most; ++fd) {
        if (fd != keep) ::close(fd);
    }
}

}  // namespace

OtherProgram::OtherProgram(const char* name, const std::string& device, Open how)
{
    int ready[2];
    if (::pipe(ready) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_NAME, name);
        CloseInheritedFiles(ready[1]);
        const bool holds =
            device.empty() || (how == Open::Exclusively
                                   ? OpenDeviceExclusively(device)
                                   : ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) >= 0;
        (void)!::write(ready[1], holds ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char state = 'n';
    if (m_pid > 0) (void)!::read(ready[0], &state, 1);
    m_holds = state == 'y' && !device.empty();
    ::close(ready[0]);
    ::close(ready[1]);
}

OtherProgram::~OtherProgram()
{
    Stop();
}

void OtherProgram::Stop()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace zqv::testing
