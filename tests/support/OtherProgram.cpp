#include "tests/support/OtherProgram.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "serial/ExclusiveOpen.h"

namespace zqv::testing {

OtherProgram::OtherProgram(const char* name, const std::string& device)
{
    int ready[2];
    if (::pipe(ready) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_NAME, name);
        const bool holds = device.empty() || OpenDeviceExclusively(device) >= 0;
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
