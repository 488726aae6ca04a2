// Read, Send and Restore defaults against a 597x simulator paced at 38400 baud: how close each
// operation comes to the time its bytes need on the wire, and what it costs in CPU time.
// Target: wall time within 1.10 x wire time + 20 ms, CPU time under 2 % of wall time.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "setup/FlowmeterLine.h"
#include "setup/SetupForm.h"
#include "sim/Flowmeter.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/SimulatorOnCom.h"

namespace {

using namespace zqv;

constexpr double kBaud = 38400.0;
constexpr double kBitsPerByte = 10.0;
constexpr int kRuns = 9;

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Bytes the flowmeter sent in answer to a transcript, found by replaying it on a model that
// starts from the same state.
std::size_t AnswerBytes(const std::string& transcript, const sim::Settings& current,
                        const sim::Settings& saved, bool twelveByteProbe)
{
    sim::Flowmeter model(sim::Model::Series597);
    model.current = current;
    model.saved = saved;
    std::size_t bytes = 0;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line, '\r');)
        bytes += line == "?" ? model.ProbeAnswer(twelveByteProbe).size() : model.Handle(line).size();
    return bytes;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    std::size_t bytes = 0;
};

Run Measure(sim::PtyFlowmeter& flowmeter, bool twelveByteProbe, const std::function<void()>& operation)
{
    const sim::Settings current = flowmeter.current();
    const sim::Settings saved = flowmeter.saved();
    flowmeter.clearTranscript();
    const double cpuBefore = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    Run run{wall.count(), ThreadCpuSeconds() - cpuBefore, 0};
    const std::string sent = flowmeter.transcript();
    run.bytes = sent.size() + AnswerBytes(sent, current, saved, twelveByteProbe);
    return run;
}

// judged: whether the wall and CPU targets apply (not where the probe's fixed wait dominates).
void Report(const char* name, std::vector<Run> runs, bool judged = true)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    const Run& median = runs[runs.size() / 2];
    const double wire = static_cast<double>(median.bytes) * kBitsPerByte / kBaud;
    const double cpuShare = 100.0 * median.cpu / median.wall;
    const bool wallMet = median.wall <= 1.10 * wire + 0.020;
    std::printf("%-28s wall %8.1f ms  wire %7.1f ms (%4zu bytes)  wall/wire %5.2f  cpu %6.2f ms "
                "(%4.2f %%)  target %s\n",
                name, median.wall * 1e3, wire * 1e3, median.bytes, median.wall / wire,
                median.cpu * 1e3, cpuShare,
                !judged ? "n/a (probe's 2120 ms wait)" : wallMet && cpuShare < 2.0 ? "met" : "missed");
}

void Bench(bool twelveByteProbe, bool allOperations)
{
    sim::Options options;
    options.model = sim::Model::Series597;
    options.paceAtLineSpeed = true;
    options.twelveByteProbeAnswer = twelveByteProbe;
    testing::SimulatorOnCom simulator(options);
    sim::PtyFlowmeter& flowmeter = simulator.flowmeter;

    testing::FakeSetupWindow window;  // answers Yes to every question
    PortLine line;
    SetupForm form(window, line);

    const int runs = allOperations ? kRuns : 1;
    std::vector<Run> reads, sends, restores;
    for (int i = 0; i < runs; ++i) reads.push_back(Measure(flowmeter, twelveByteProbe, [&] { form.ReadSettings(); }));
    if (!allOperations) {
        Report("Read, short probe answer", reads, false);
        return;
    }
    // Send sends back what the read put in the form.
    for (int i = 0; i < runs; ++i) sends.push_back(Measure(flowmeter, twelveByteProbe, [&] { form.SendSettings(); }));
    for (int i = 0; i < runs; ++i) restores.push_back(Measure(flowmeter, twelveByteProbe, [&] { form.RestoreDefaults(); }));
    Report("Read", reads);
    Report("Send", sends);
    Report("Restore defaults", restores);
}

}  // namespace

int main()
{
    std::printf("597x simulator paced at 38400 baud; median of %d runs (one for the short probe)\n", kRuns);
    Bench(true, true);
    Bench(false, false);
    return 0;
}
