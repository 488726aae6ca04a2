// The port search behind Find and zqv identify --all, on eight paced simulated flowmeters at
// once: the whole search against its target (the probe's own wait plus 0.5 s), with the short
// probe answer of a real instrument and with the 12-byte answer; and the time from a cancel
// to the search's end, every port closed, against 100 ms.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "serial/PortAssignment.h"
#include "setup/PortSearch.h"
#include "setup/SetupForm.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/PortOverride.h"
#include "tests/support/Stopwatch.h"

namespace {

using namespace std::chrono_literals;
using zqv::testing::Stopwatch;

constexpr int kPorts = 8;
// The probe waits up to 2 s for an answer that a real instrument keeps shorter than it asks.
constexpr double kProbeWaitSeconds = 2.0;
constexpr double kSearchMarginSeconds = 0.5;
constexpr double kCancelTargetSeconds = 0.1;

struct Meters {
    std::vector<std::unique_ptr<zqv::sim::PtyFlowmeter>> flowmeters;
    std::vector<std::unique_ptr<zqv::testing::PortOverride>> mappings;
};

// Eight flowmeters on COM1 to COM8; false when a simulator could not start.
bool StartMeters(Meters& meters, bool twelveByteAnswer)
{
    for (int port = 1; port <= kPorts; ++port) {
        zqv::sim::Options options;
        options.paceAtLineSpeed = true;
        options.twelveByteProbeAnswer = twelveByteAnswer;
        auto flowmeter = std::make_unique<zqv::sim::PtyFlowmeter>(options);
        if (!flowmeter->failure().empty()) {
            std::fprintf(stderr, "simulator: %s\n", flowmeter->failure().c_str());
            return false;
        }
        meters.mappings.push_back(
            std::make_unique<zqv::testing::PortOverride>(port, flowmeter->devicePath()));
        meters.flowmeters.push_back(std::move(flowmeter));
    }
    return true;
}

int Found(const std::vector<zqv::PortFinding>& findings)
{
    int found = 0;
    for (const zqv::PortFinding& finding : findings)
        found += finding.answer == zqv::PortAnswer::Flowmeter ? 1 : 0;
    return found;
}

bool TimeSearch(bool twelveByteAnswer)
{
    Meters meters;
    if (!StartMeters(meters, twelveByteAnswer)) return false;
    const Stopwatch watch;
    const auto findings = zqv::SearchPorts(zqv::AssignPorts(), zqv::kFormBaudRate);
    const double seconds = watch.seconds();
    const double target = (twelveByteAnswer ? 0.0 : kProbeWaitSeconds) + kSearchMarginSeconds;
    std::printf(
        "search of %d ports, %s probe answer: %.3f s (target at most %.1f s), %d of %d "
        "flowmeters found\n",
        kPorts, twelveByteAnswer ? "12-byte" : "short", seconds, target, Found(findings), kPorts);
    return true;
}

bool TimeCancel()
{
    Meters meters;
    if (!StartMeters(meters, /*twelveByteAnswer=*/false)) return false;
    zqv::CancelSignal cancel;
    Stopwatch sinceCancel;
    std::thread stopper([&] {
        std::this_thread::sleep_for(500ms);  // every probe is waiting for its answer
        sinceCancel.restart();
        cancel.Raise();
    });
    zqv::SearchPorts(zqv::AssignPorts(), zqv::kFormBaudRate, cancel.token());
    const double seconds = sinceCancel.seconds();
    stopper.join();
    std::printf("cancel to the search's end, %d ports closed: %.1f ms (target at most %.0f ms)\n",
                kPorts, seconds * 1000, kCancelTargetSeconds * 1000);
    return true;
}

}  // namespace

int main()
{
    // Only the simulators are ports: no device of this computer is asked.
    zqv::testing::FakeDeviceTree noDevices;
    zqv::SetSystemRoot(noDevices.root().string());
    const bool ran = TimeSearch(false) && TimeSearch(true) && TimeCancel();
    return ran ? 0 : 1;
}
