// zqv: the window's Read, Send and Restore defaults from the command line, on one port or
// several at once, with settings files.
#include <QCoreApplication>

#include <iostream>

#include "cli/Options.h"
#include "cli/output/StandardOutput.h"
#include "profile/StoredPort.h"

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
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
