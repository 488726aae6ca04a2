// One Read as the window runs it (the setup form: the probe, the opening of the form's port,
// every query, the close), timed inside the program so that a start-up (Wine's above all)
// stays out: the same source built for Linux and for Windows, run against the same paced
// simulator, shows what the Windows serial layer costs beside the POSIX one. Target: the
// Windows Read under Wine at most 1.10 x the Linux Read.
//   bench_read_port DEVICE [RUNS]     Linux: the simulator's device, put on COM1
//   bench_read_port.exe COM1 [RUNS]   Windows: the COM port as the system names it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serial/PortAssignment.h"
#include "setup/ForwardingLine.h"
#include "setup/SetupForm.h"
#include "tests/support/FakeSetupWindow.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_read_port DEVICE|COMn [RUNS]\n");
        return 2;
    }
    const std::string port = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    int portNumber = 1;
    if (port.rfind("COM", 0) == 0)
        portNumber = std::atoi(port.c_str() + 3);
    else
        zqv::SetPortDevice(portNumber, port);

    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        zqv::testing::FakeSetupWindow window;
        window.storedPort = portNumber;
        zqv::OwnPortLine own;
        zqv::SetupForm form(window, own.ownPortLine);
        const auto start = std::chrono::steady_clock::now();
        form.ReadSettings();
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A Read that found nothing shows a box and leaves the serial number empty.
        if (!window.messages.empty() || window.controls.m_serialNumber.empty()) {
            std::fprintf(stderr, "bench_read_port: the Read on %s found no flowmeter\n",
                         port.c_str());
            return 1;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("read on %s: median %.1f ms, best %.1f ms, worst %.1f ms of %d runs\n",
                port.c_str(), seconds[seconds.size() / 2] * 1e3, seconds.front() * 1e3,
                seconds.back() * 1e3, runs);
    return 0;
}
