// zqv: the window's Read, Send and Restore defaults from the command line, on one port or
// several at once, with settings files.
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <iostream>
#include <memory>

#include "cli/Options.h"
#include "cli/output/StandardOutput.h"
#include "profile/StoredPort.h"

namespace {

// A PDF record needs Qt Gui's fonts, and so a QGuiApplication; starting one costs every other
// command time, so only the command `record` and the option --record get one. The first word
// that is no option names the command; any --record counts, the value of another option too:
// at worst a command starts a little slower.
bool MayWritePdf(int argc, char* argv[])
{
    bool commandSeen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--record", 8) == 0) return true;
        if (argv[i][0] == '-' || commandSeen) continue;
        commandSeen = true;
        if (std::strcmp(argv[i], "record") == 0) return true;
    }
    return false;
}

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[])
{
    if (!MayWritePdf(argc, argv)) return std::make_unique<QCoreApplication>(argc, argv);
    // zqv shows no window: it needs no display, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
    // The window's profile: its [Ports] mapping names the same devices here.
    QCoreApplication::setApplicationName("ZQVsetup");

    const auto parsed = zqv::cli::ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.options) {
        (parsed.status == 0 ? std::cout : std::cerr) << parsed.message;
        return zqv::cli::LeaveAfterStandardOutput(parsed.status);
    }
    zqv::ApplyProfilePortDevices();
    return zqv::cli::LeaveAfterStandardOutput(parsed.options->run(*parsed.options));
}
