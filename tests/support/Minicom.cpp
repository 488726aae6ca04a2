/*
 * Runs minicom inside script and learns its process id by looking at who holds the device. The
 * constructor spawns script, then polls FindDeviceHolder until the holder is named minicom; the
 * destructor ends both by the ids stored on the way.
 */
#include "tests/support/Minicom.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "serial/posix/DeviceHolder.h"

extern char** environ;

namespace zqv::testing {
namespace {

bool OnPath(const std::string& program)
{
    const std::string command = "command -v " + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

bool Minicom::Installed()
{
    return OnPath("minicom") && OnPath("script");
}

Minicom::Minicom(const std::string& device)
{
    // -o: no modem initialisation, so it sends nothing down the line.
    const std::string command = "TERM=xterm exec minicom -o -b 38400 -D " + device;
    std::vector<std::string> arguments{"script", "-qfec", command, "/dev/null"};
    std::vector<char*> argv;
    // The pointers go into the strings of arguments, which must stay unchanged until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t script = -1;
    const int spawned = ::posix_spawnp(&script, "script", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return;
    m_script = script;

    // A hundred looks 100 ms apart, so about ten seconds; after that m_minicom stays 0.
    for (int tries = 0; tries < 100; ++tries) {
        const DeviceHolder holder = FindDeviceHolder(device);
        if (holder.pid > 0 && holder.name == "minicom") {
            m_minicom = holder.pid;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

Minicom::~Minicom()
{
    // Minicom descends from script, not from this process, so only script can be waited for.
    if (m_minicom > 0) ::kill(m_minicom, SIGKILL);
    if (m_script > 0) {
        ::kill(m_script, SIGKILL);
        ::waitpid(m_script, nullptr, 0);
    }
}

}  // namespace zqv::testing
