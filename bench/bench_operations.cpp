// Read, Send and Restore defaults against a 597x simulator paced at 38400 baud, run as the
// window runs them (each exchange on the line's worker thread while the calling thread serves
// its event loop): how close each operation comes to the time its bytes need on the wire, and
// what it costs in CPU time. Target: wall time within 1.10 x wire time + 20 ms, CPU time under
// 2 % of wall time; the Read within 1.05 x the same Read with its exchanges in place.
// Then what the window's user feels: the largest gap between two turns of the event loop
// during a Read (target: under 50 ms at the 95th percentile, under 100 ms at most), and the
// time from a cancel to the operation's end while the flowmeter is silent (target: under
// 100 ms). Last, the window's thread once the application has been asked to quit: the CPU time
// it spends while a 2 s exchange runs out (target: near 0, under 2 % of the wait).
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "serial/CancelSignal.h"
#include "setup/ForwardingLine.h"
#include "setup/SetupForm.h"
#include "sim/Flowmeter.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/SimulatorOnCom.h"
#include "ui/BackgroundLine.h"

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
        bytes +=
            line == "?" ? model.ProbeAnswer(twelveByteProbe).size() : model.Handle(line).size();
    return bytes;
}

// The CPU time that the exchanges spend on their own threads.
class CpuCountingLine final : public ForwardingLine {
public:
    explicit CpuCountingLine(FlowmeterLine& line) : ForwardingLine(line) {}
    double seconds() const { return m_nanoseconds.load() * 1e-9; }

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        return Counted([&] { return ForwardingLine::Probe(portNumber, baud, failure); });
    }
    CommandResult Send(CommPort& port, std::string_view command) override
    {
        return Counted([&] { return ForwardingLine::Send(port, command); });
    }
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return Counted([&] { return ForwardingLine::Query(port, command, reply); });
    }
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override
    {
        return Counted([&] { return ForwardingLine::SendAfterCancel(port, command); });
    }

private:
    template <class Exchange>
    std::invoke_result_t<Exchange> Counted(Exchange exchange)
    {
        const double before = ThreadCpuSeconds();
        auto result = exchange();
        m_nanoseconds += static_cast<long long>((ThreadCpuSeconds() - before) * 1e9);
        return result;
    }

    std::atomic<long long> m_nanoseconds = 0;
};

// The gaps between turns of the calling thread's event loop, seen by a 1 ms timer.
class LoopGaps {
public:
    LoopGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_gapsMs.push_back(m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
    }
    void Start()
    {
        m_clock.start();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }
    double Percentile(double p)
    {
        if (m_gapsMs.empty()) return 0;
        std::sort(m_gapsMs.begin(), m_gapsMs.end());
        return m_gapsMs[static_cast<std::size_t>(p * static_cast<double>(m_gapsMs.size() - 1))];
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<double> m_gapsMs;
};

struct Run {
    double wall = 0;
    double cpu = 0;
    std::size_t bytes = 0;
};

Run Measure(sim::PtyFlowmeter& flowmeter, bool twelveByteProbe, const CpuCountingLine& exchanges,
            const std::function<void()>& operation)
{
    const sim::Settings current = flowmeter.current();
    const sim::Settings saved = flowmeter.saved();
    flowmeter.clearTranscript();
    const double cpuBefore = ThreadCpuSeconds() + exchanges.seconds();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    Run run{wall.count(), ThreadCpuSeconds() + exchanges.seconds() - cpuBefore, 0};
    const std::string sent = flowmeter.transcript();
    run.bytes = sent.size() + AnswerBytes(sent, current, saved, twelveByteProbe);
    return run;
}

Run Median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wall < b.wall; });
    return runs[runs.size() / 2];
}

// judged: whether the wall and CPU targets apply (not where the probe's fixed wait dominates).
void Report(const char* name, const std::vector<Run>& runs, bool judged = true)
{
    const Run median = Median(runs);
    const double wire = static_cast<double>(median.bytes) * kBitsPerByte / kBaud;
    const double cpuShare = 100.0 * median.cpu / median.wall;
    const bool wallMet = median.wall <= 1.10 * wire + 0.020;
    std::printf(
        "%-28s wall %8.1f ms  wire %7.1f ms (%4zu bytes)  wall/wire %5.2f  cpu %6.2f ms "
        "(%4.2f %%)  target %s\n",
        name, median.wall * 1e3, wire * 1e3, median.bytes, median.wall / wire, median.cpu * 1e3,
        cpuShare,
        !judged                     ? "n/a (probe's 2120 ms wait)"
        : wallMet && cpuShare < 2.0 ? "met"
                                    : "missed");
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
    PortLine port;
    CpuCountingLine exchanges(port);
    BackgroundLine line(exchanges);
    SetupForm form(window, line);

    // The same Read with its exchanges in place, for what the hand-off costs: taken in turn
    // with the Reads on the worker, so that both meet the same load on the machine.
    SetupForm plainForm(window, exchanges);
    std::vector<Run> inPlace;

    const int runs = allOperations ? kRuns : 1;
    std::vector<Run> reads, sends, restores;
    for (int i = 0; i < runs; ++i) {
        reads.push_back(
            Measure(flowmeter, twelveByteProbe, exchanges, [&] { form.ReadSettings(); }));
        if (allOperations)
            inPlace.push_back(
                Measure(flowmeter, twelveByteProbe, exchanges, [&] { plainForm.ReadSettings(); }));
    }
    if (!allOperations) {
        Report("Read, short probe answer", reads, false);
        return;
    }
    // Send sends back what the read put in the form.
    for (int i = 0; i < runs; ++i)
        sends.push_back(
            Measure(flowmeter, twelveByteProbe, exchanges, [&] { form.SendSettings(); }));
    for (int i = 0; i < runs; ++i)
        restores.push_back(
            Measure(flowmeter, twelveByteProbe, exchanges, [&] { form.RestoreDefaults(); }));
    Report("Read", reads);
    Report("Send", sends);
    Report("Restore defaults", restores);

    Report("Read, exchanges in place", inPlace);
    const double handOff = Median(reads).wall / Median(inPlace).wall;
    std::printf("%-28s %5.3f x the Read with its exchanges in place  target under 1.05 %s\n",
                "Read on the worker", handOff, handOff < 1.05 ? "met" : "missed");

    // Apart from the timed runs: the 1 ms timer costs CPU time of its own.
    LoopGaps gaps;
    gaps.Start();
    for (int i = 0; i < runs; ++i) form.ReadSettings();
    gaps.Stop();
    const double p95 = gaps.Percentile(0.95);
    const double longest = gaps.Percentile(1.0);
    std::printf("%-28s p95 %6.1f ms  max %6.1f ms  (1 ms timer, %d Reads)  target %s\n",
                "Event-loop gap during Read", p95, longest, runs,
                p95 < 50 && longest < 100 ? "met" : "missed");
}

// Cancels a Read while the flowmeter keeps silent, once the flowmeter has received `sent`,
// and gives the time from the cancel to the Read's end.
double CancelToEndMs(int answered, const std::string& sent)
{
    sim::Options options;
    options.model = sim::Model::Series597;
    options.faults.silentAfterCommands = answered;
    testing::SimulatorOnCom simulator(options);
    testing::FakeSetupWindow window;
    CancelSignal cancel;
    PortLine port(cancel.token());
    BackgroundLine line(port);
    SetupForm form(window, line);

    QElapsedTimer sinceCancel;
    QTimer watcher;  // on the calling thread, as the window's Escape is
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (simulator.flowmeter.transcript() != sent) return;
        watcher.stop();
        QTimer::singleShot(100, [&] {
            sinceCancel.start();
            cancel.Raise();
        });
    });
    watcher.start();
    form.ReadSettings();
    return static_cast<double>(sinceCancel.nsecsElapsed()) / 1e6;
}

void BenchCancel()
{
    constexpr int kCancelRuns = 5;
    std::vector<double> ends;
    for (int i = 0; i < kCancelRuns; ++i) ends.push_back(CancelToEndMs(0, "?\r?\rRSR\r"));
    const double longest = *std::max_element(ends.begin(), ends.end());
    std::printf("%-28s max %6.1f ms of %d (silent from the rate query)  target %s\n",
                "Cancel to end of Read", longest, kCancelRuns, longest < 100 ? "met" : "missed");
    // With 2 ms set, the rate goes back first; a dead line holds it for its 1 s bound.
    const double withRate = CancelToEndMs(2, "?\r?\rRSR\rSSR0002\rSN\r");
    std::printf(
        "%-28s     %6.1f ms (silent after 2 ms was set: the rate put back, 1 s bound)  target %s\n",
        "Cancel to end of Read", withRate, withRate < 1100 ? "met" : "missed");
}

// Asks the application to quit while the window's thread waits for the presence probe, whose
// short answer leaves the 2 s wait to run out, as a quit from the desktop during a Read does.
// Every event loop then ends at once; the wait must sleep, not spin on them. Runs inside the
// application's own loop, which ends with it: the last measurement of the program.
void BenchQuit()
{
    sim::Options options;
    options.model = sim::Model::Series597;
    options.twelveByteProbeAnswer = false;
    testing::SimulatorOnCom simulator(options);
    PortLine port;
    BackgroundLine line(port);
    double wall = 0;
    double cpu = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { QCoreApplication::exit(); });
        OpenFailure failure;
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        line.Probe(1, 38400, failure);
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu = ThreadCpuSeconds() - cpuBefore;
    });
    QCoreApplication::exec();
    std::printf("%-28s wall %8.1f ms  window's thread cpu %6.2f ms (%4.2f %%)  target %s\n",
                "Exchange after quit", wall * 1e3, cpu * 1e3, 100.0 * cpu / wall,
                cpu < 0.02 * wall ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("597x simulator paced at 38400 baud; median of %d runs (one for the short probe)\n",
                kRuns);
    Bench(true, true);
    Bench(false, false);
    BenchCancel();
    BenchQuit();
    return 0;
}
