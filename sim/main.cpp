// zqvsim: the simulated flowmeter as a program, for the demo and for manual testing.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sim/Arguments.h"
#include "sim/PtyFlowmeter.h"

namespace {

using zqv::sim::ParseProgramArguments;
using zqv::sim::PtyFlowmeter;

// A link at `linkPath` to `target`, replacing a stale link in one step; a file or folder
// that is not a link is left alone.
bool PlaceLink(const std::string& linkPath, const std::string& target, std::string& error)
{
    struct stat existing {};
    if (::lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    const std::string temporary = linkPath + ".zqvsim-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = "cannot create the link " + linkPath + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Removes the link only if it still points at our device: another simulator may have
// taken the path since.
void RemoveLink(const std::string& linkPath, const std::string& target)
{
    std::vector<char> buffer(target.size() + 2);
    const ssize_t length = ::readlink(linkPath.c_str(), buffer.data(), buffer.size());
    if (length >= 0 && std::string(buffer.data(), static_cast<std::size_t>(length)) == target) {
        ::unlink(linkPath.c_str());
    }
}

// Makes the device this program's controlling terminal, in a new session. A terminal belongs
// to one session at most, so a program that opens it later without O_NOCTTY (Wine's server
// does) cannot take it, and gets no hang-up signal when the simulator stops. The descriptor
// stays open for the program's life.
bool TakeAsControllingTerminal(const std::string& device, std::string& error)
{
    // A process group leader cannot start a session; it may already lead one of its own.
    if (::setsid() < 0 && ::getsid(0) != ::getpid()) {
        error = std::string("cannot start a session: ") + std::strerror(errno);
        return false;
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) {
        error = "cannot take " + device + " as the controlling terminal: " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    return true;
}

// Prints received command lines as they complete, control bytes made visible.
class TranscriptPrinter {
public:
    void Add(const std::string& bytes)
    {
        for (const char byte : bytes) {
            if (byte == '\r') {
                std::cerr << "> " << m_line << '\n';
                m_line.clear();
            } else if (byte == '\n') {
                continue;  // the instrument ignores line feeds
            } else if (static_cast<unsigned char>(byte) < 0x20 ||
                       static_cast<unsigned char>(byte) >= 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(byte));
                m_line += escaped;
            } else {
                m_line += byte;
            }
        }
        std::cerr.flush();
    }

private:
    std::string m_line;
};

}  // namespace

int main(int argc, char** argv)
{
    const auto parsed = ParseProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.arguments) {
        std::cerr << "zqvsim: " << parsed.error << "\nTry 'zqvsim --help'.\n";
        return 2;
    }
    const auto& arguments = *parsed.arguments;
    if (arguments.help) {
        std::cout << zqv::sim::UsageText();
        return 0;
    }

    // Blocked before the serving thread starts, so that only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    PtyFlowmeter meter(arguments.options);
    if (meter.devicePath().empty()) {
        std::cerr << "zqvsim: cannot set up a pseudo-terminal: " << meter.failure() << '\n';
        return 1;
    }
    for (const auto& word : arguments.refused) meter.refuse(word);
    if (arguments.serialNumber || arguments.modelNumber || arguments.calibrationDate) {
        zqv::sim::Identity identity = zqv::sim::Flowmeter(arguments.options.model).identity;
        identity.serialNumber = arguments.serialNumber.value_or(identity.serialNumber);
        identity.modelNumber = arguments.modelNumber.value_or(identity.modelNumber);
        identity.calDate = arguments.calibrationDate.value_or(identity.calDate);
        meter.setIdentity(identity);
    }

    std::string error;
    if (arguments.controllingTerminal && !TakeAsControllingTerminal(meter.devicePath(), error)) {
        std::cerr << "zqvsim: " << error << '\n';
        return 1;
    }
    if (!arguments.linkPath.empty() && !PlaceLink(arguments.linkPath, meter.devicePath(), error)) {
        std::cerr << "zqvsim: " << error << '\n';
        return 1;
    }
    std::cout << meter.devicePath() << std::endl;

    // The transcript is taken even when not printed, so that a long run does not hoard it.
    TranscriptPrinter printer;
    const timespec takeEvery{0, arguments.printTranscript ? 50'000'000L : 500'000'000L};
    for (;;) {
        const int signal = ::sigtimedwait(&stopSignals, nullptr, &takeEvery);
        const std::string received = meter.takeTranscript();
        if (arguments.printTranscript) printer.Add(received);
        if (signal > 0) break;
    }

    if (!arguments.linkPath.empty()) RemoveLink(arguments.linkPath, meter.devicePath());
    return 0;
}
