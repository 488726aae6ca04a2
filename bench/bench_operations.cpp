// Read, Send and Restore defaults against a 597x simulator paced at 38400 baud, run as the
// window runs them (each exchange on the line's worker thread while the calling thread serves
// its event loop): how close each operation comes to the time its bytes need on the wire, and
// what it costs in CPU time. Target: wall time within 1.10 x wire time + 20 ms, CPU time under
// 2 % of wall time; the Read within 1.05 x the same Read with its exchanges in place.
// Then what the window's user feels: the largest gap between two turns of the event loop
// during a Read (target: under 50 ms at the 95th percentile, under 100 ms at most), and the
// time from a cancel to the operation's end while the flowmeter is silent, and while the line
// never stops sending (target: under 100 ms each). Last, the window's thread once the application
// has been asked to quit: the CPU time it spends while a 2 s exchange runs out (target: near 0,
// under 2 % of the wait). Beside them: the same Read written plainly with pyserial (peer_read.py,
// run as a child process and taken in turn with ours against the same simulator; target: ours at
// most 1.05 x its wall time and no more CPU time), and the look for another program holding the
// device with 1,000 idle processes of this user holding 20 descriptors each, set beside a bare
// walk through the same processes' descriptors on one thread (target: at most 1.3 x the walk).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "serial/posix/DeviceHolder.h"
#include "serial/CancelSignal.h"
#include "setup/ForwardingLine.h"
#include "setup/SetupForm.h"
#include "sim/Flowmeter.h"
#include "sim/PtyFlowmeter.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"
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

// The commands of a transcript after the probe, each with the number of reply lines the
// flowmeter gives it, as peer_read.py takes them.
std::vector<std::string> PeerExchanges(const std::string& transcript, const sim::Settings& current,
                                       const sim::Settings& saved)
{
    sim::Flowmeter model(sim::Model::Series597);
    model.current = current;
    model.saved = saved;
    std::vector<std::string> exchanges;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line, '\r');) {
        if (line == "?") continue;
        const std::string answer = model.Handle(line);
        std::size_t replyLines = 0;
        for (std::size_t at = answer.find("\r\n"); at != std::string::npos;
             at = answer.find("\r\n", at + 2))
            ++replyLines;
        exchanges.push_back(line + ":" + std::to_string(replyLines));
    }
    return exchanges;
}

// peer_read.py as a child process that runs one Read whenever asked.
class PeerRead {
public:
    PeerRead(const std::string& device, const std::vector<std::string>& exchanges)
    {
        ::signal(SIGPIPE, SIG_IGN);  // a script that ended is told by its missing answer
        int toPeer[2];
        int fromPeer[2];
        if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0) return;
        // Debian's Python, the one its python3-serial is for, whatever else is on the PATH.
        std::vector<std::string> arguments{"/usr/bin/python3", ZQV_PEER_READ, device};
        arguments.insert(arguments.end(), exchanges.begin(), exchanges.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toPeer[0], 0);
            ::dup2(fromPeer[1], 1);
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        m_requests = ::fdopen(toPeer[1], "w");
        m_results = ::fdopen(fromPeer[0], "r");
    }
    ~PeerRead()
    {
        if (m_requests) std::fclose(m_requests);  // its end of input ends it
        if (m_results) std::fclose(m_results);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    PeerRead(const PeerRead&) = delete;
    PeerRead& operator=(const PeerRead&) = delete;

    // One Read: its wall and CPU time; false when the script did not answer.
    bool Read(double& wall, double& cpu)
    {
        if (!m_requests || !m_results) return false;
        std::fputs("read\n", m_requests);
        std::fflush(m_requests);
        return std::fscanf(m_results, "%lf %lf", &wall, &cpu) == 2;
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_requests = nullptr;
    std::FILE* m_results = nullptr;
};

// The CPU time that the exchanges spend on their own threads.
class CpuCountingLine final : public ForwardingLine {
public:
    explicit CpuCountingLine(FlowmeterLine& line) : ForwardingLine(line) {}
    double seconds() const { return m_nanoseconds.load() * 1e-9; }

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        return Counted([&] { return ForwardingLine::Probe(portNumber, baud, failure); });
    }
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        return Counted([&] { return ForwardingLine::Open(port, portNumber, baud); });
    }
    void Close(CommPort& port) override
    {
        Counted([&] {
            ForwardingLine::Close(port);
            return true;
        });
    }
    void EndOperation() override
    {
        Counted([&] {
            ForwardingLine::EndOperation();
            return true;
        });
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

// aside: whether the exchanges ran on a thread of their own, whose CPU time is added; in place
// it is already the calling thread's.
Run Measure(sim::PtyFlowmeter& flowmeter, bool twelveByteProbe, const CpuCountingLine& exchanges,
            const std::function<void()>& operation, bool aside = true)
{
    const sim::Settings current = flowmeter.current();
    const sim::Settings saved = flowmeter.saved();
    flowmeter.clearTranscript();
    const auto cpuNow = [&] { return ThreadCpuSeconds() + (aside ? exchanges.seconds() : 0.0); };
    const double cpuBefore = cpuNow();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    Run run{wall.count(), cpuNow() - cpuBefore, 0};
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

    // The same Read with its exchanges in place, for what the hand-off costs, and the same
    // Read written plainly with pyserial: taken in turn with the Reads on the worker, so that
    // all meet the same load on the machine.
    SetupForm plainForm(window, exchanges);
    std::vector<Run> inPlace;
    std::vector<Run> peer;
    std::optional<PeerRead> peerRead;
    if (allOperations) {
        flowmeter.clearTranscript();
        form.ReadSettings();
        peerRead.emplace(
            flowmeter.devicePath(),
            PeerExchanges(flowmeter.transcript(), flowmeter.current(), flowmeter.saved()));
    }

    const int runs = allOperations ? kRuns : 1;
    std::vector<Run> reads, sends, restores;
    for (int i = 0; i < runs; ++i) {
        reads.push_back(
            Measure(flowmeter, twelveByteProbe, exchanges, [&] { form.ReadSettings(); }));
        if (!allOperations) continue;
        inPlace.push_back(Measure(
            flowmeter, twelveByteProbe, exchanges, [&] { plainForm.ReadSettings(); }, false));
        Run script;
        if (peerRead->Read(script.wall, script.cpu)) peer.push_back(script);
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

    if (peer.size() == reads.size()) {
        const Run ours = Median(reads);
        const Run theirs = Median(peer);
        const double ratio = ours.wall / theirs.wall;
        std::printf("%-28s ours %7.1f ms  pyserial's %7.1f ms  %5.3f x  target at most 1.05 %s\n",
                    "Read beside pyserial's", ours.wall * 1e3, theirs.wall * 1e3, ratio,
                    ratio <= 1.05 ? "met" : "missed");
        std::printf(
            "%-28s ours %7.2f ms (%4.2f %%)  pyserial's %7.2f ms (%4.2f %%)  target at most "
            "pyserial's %s\n",
            "CPU during that Read", ours.cpu * 1e3, 100.0 * ours.cpu / ours.wall, theirs.cpu * 1e3,
            100.0 * theirs.cpu / theirs.wall, ours.cpu <= theirs.cpu ? "met" : "missed");
    } else {
        std::printf(
            "%-28s peer_read.py did not run (is python3-serial installed?)  target missed\n",
            "Read beside pyserial's");
    }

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

// Cancels a Read on a line that answers the probe and then never stops sending carriage
// returns: a reply line that never ends, and bytes waiting at every read. Gives the time from
// the cancel, 100 ms into the rate query, to the Read's end.
double CancelOnAFloodToEndMs()
{
    using Clock = std::chrono::steady_clock;
    testing::PtyPair pty;
    testing::PortOverride mapping(1, pty.devicePath());
    testing::FakeSetupWindow window;
    CancelSignal cancel;
    PortLine port(cancel.token());
    BackgroundLine line(port);
    SetupForm form(window, line);

    std::atomic<Clock::time_point> raised{};
    std::atomic<bool> readEnded = false;
    std::thread farEnd([&] {
        if (pty.receive(4, std::chrono::seconds(5)) != "?\r?\r") return;
        pty.send("0123456\rOK\r\n");  // 12 bytes: the probe need not wait out its read
        const testing::Flood flood(pty, "\r");
        if (pty.receive(4, std::chrono::seconds(5)) != "RSR\r") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        raised = Clock::now();
        cancel.Raise();
        while (!readEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    form.ReadSettings();
    const Clock::time_point ended = Clock::now();
    readEnded = true;
    farEnd.join();
    if (raised.load() == Clock::time_point{}) return -1;  // the line never got that far
    return std::chrono::duration<double, std::milli>(ended - raised.load()).count();
}

void BenchCancel()
{
    constexpr int kCancelRuns = 5;
    std::vector<double> ends;
    for (int i = 0; i < kCancelRuns; ++i) ends.push_back(CancelToEndMs(0, "?\r?\rRSR\r"));
    const double longest = *std::max_element(ends.begin(), ends.end());
    std::printf("%-28s max %6.1f ms of %d (silent from the rate query)  target %s\n",
                "Cancel to end of Read", longest, kCancelRuns, longest < 100 ? "met" : "missed");
    std::vector<double> floodEnds;
    for (int i = 0; i < kCancelRuns; ++i) floodEnds.push_back(CancelOnAFloodToEndMs());
    const double floodLongest = *std::max_element(floodEnds.begin(), floodEnds.end());
    std::printf("%-28s max %6.1f ms of %d (a line that never stops sending)  target %s\n",
                "Cancel to end of Read", floodLongest, kCancelRuns,
                floodLongest < 100 ? "met" : "missed");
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

// Idle processes of this user, each holding 20 descriptors: eight files, three pipes, two
// sockets, a socket pair and a terminal of its own (both sides). They end with this object, and
// with this program however it ends.
class IdleProcesses {
public:
    explicit IdleProcesses(int count)
    {
        int ready[2];
        if (::pipe(ready) != 0) return;
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) Idle(ready[1]);
            if (pid < 0) break;
            m_pids.push_back(pid);
        }
        ::close(ready[1]);
        char byte = 0;
        for (std::size_t i = 0; i < m_pids.size() && ::read(ready[0], &byte, 1) == 1; ++i) {}
        ::close(ready[0]);
    }
    ~IdleProcesses()
    {
        for (pid_t pid : m_pids) ::kill(pid, SIGKILL);
        for (pid_t pid : m_pids) ::waitpid(pid, nullptr, 0);
    }
    IdleProcesses(const IdleProcesses&) = delete;
    IdleProcesses& operator=(const IdleProcesses&) = delete;

    std::size_t count() const { return m_pids.size(); }

private:
    [[noreturn]] static void Idle(int ready)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1) ::_exit(0);  // the bench already ended
        ::close_range(3, ~0u, 0);
        ::dup2(ready, 3);  // kept only until the descriptors are all open
        for (int i = 0; i < 8; ++i) ::open("/etc/passwd", O_RDONLY);
        for (int i = 0; i < 3; ++i) {
            int ends[2];
            (void)!::pipe(ends);
        }
        for (int i = 0; i < 2; ++i) ::socket(AF_INET, SOCK_STREAM, 0);
        int pair[2];
        (void)!::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
        const int terminal = ::open("/dev/ptmx", O_RDWR | O_NOCTTY);
        int unlock = 0;
        ::ioctl(terminal, TIOCSPTLCK, &unlock);
        ::ioctl(terminal, TIOCGPTPEER, O_RDWR | O_NOCTTY);
        (void)!::write(3, "r", 1);
        ::close(3);
        for (;;) ::pause();
    }

    std::vector<pid_t> m_pids;
};

// The floor of any look through /proc: each process's descriptor folder opened and listed,
// and each descriptor stat'ed, on one thread, matching nothing and keeping nothing.
void BareWalk()
{
    const auto list = [](int fd, const std::function<void(const char*)>& each) {
        alignas(dirent64) char buffer[8192];
        for (;;) {
            const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (entry->d_name[0] != '.') each(entry->d_name);
            }
        }
    };
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    list(proc, [&](const char* name) {
        if (name[0] < '0' || name[0] > '9') return;
        char path[64];
        std::snprintf(path, sizeof path, "%s/fd", name);
        const int descriptors = ::openat(proc, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptors < 0) return;
        list(descriptors, [&](const char* descriptor) {
            struct stat open {};
            ::fstatat(descriptors, descriptor, &open, 0);
        });
        ::close(descriptors);
    });
    ::close(proc);
}

double MedianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double SearchMs(const std::string& device)
{
    return MedianMs([&] {
        const DeviceHolder holder = FindDeviceHolder(device);
        if (holder.pid != 0) std::printf("(found a holder: %s)\n", holder.name.c_str());
    });
}

// Made before any thread exists: the processes are forked copies of this one. The look is set
// beside the bare walk of the same processes, measured in turn with it.
void BenchHolderSearch()
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::unlockpt(terminal);
    const std::string device = ::ptsname(terminal);
    const double asItIs = SearchMs(device);
    const double floorAsItIs = MedianMs(BareWalk);
    IdleProcesses idle(1000);
    const double loaded = SearchMs(device);
    const double floor = MedianMs(BareWalk);
    std::printf(
        "%-28s %7.2f ms with the processes the machine has (median of %d); bare walk "
        "%.2f ms\n",
        "Look for a device's holder", asItIs, kRuns, floorAsItIs);
    std::printf(
        "%-28s %7.2f ms with %zu more idle processes x 20 descriptors; bare walk %.2f ms "
        "(%.2f x)  target at most 1.3 x %s\n",
        "Look for a device's holder", loaded, idle.count(), floor, loaded / floor,
        loaded <= 1.3 * floor ? "met" : "missed");
    ::close(terminal);
}

}  // namespace

int main(int argc, char** argv)
{
    BenchHolderSearch();
    QCoreApplication app(argc, argv);
    std::printf("597x simulator paced at 38400 baud; median of %d runs (one for the short probe)\n",
                kRuns);
    Bench(true, true);
    Bench(false, false);
    BenchCancel();
    BenchQuit();
    return 0;
}
