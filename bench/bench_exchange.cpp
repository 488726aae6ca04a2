// One query exchange, repeated, against the simulated flowmeter paced at 38400 baud: how much
// the exchange adds to the time the bytes need on the wire, and how much processor time it
// spends (a waiting exchange should sleep, not spin).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "protocol/Exchange.h"
#include "protocol/Queries.h"
#include "serial/CommPort.h"
#include "tests/support/SimulatorOnCom.h"

namespace {

constexpr int kExchanges = 200;
constexpr int kPort = 1;
constexpr double kBitsPerByte = 10.0;
constexpr double kBaud = 38400.0;

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main()
{
    zqv::sim::Options options;
    options.paceAtLineSpeed = true;
    zqv::testing::SimulatorOnCom simulator(options, kPort);
    const zqv::sim::PtyFlowmeter& meter = simulator.flowmeter;
    if (!meter.failure().empty()) {
        std::fprintf(stderr, "simulator: %s\n", meter.failure().c_str());
        return 1;
    }
    zqv::CommPort port(kPort, 38400);
    if (port.OpenCommPort(2000, true) != 0) {
        std::fprintf(stderr, "open: %s\n", port.errorText().c_str());
        return 1;
    }

    const std::string_view command = zqv::query::kSampleRate;
    std::string reply;
    if (zqv::QueryCommand(port, command, reply)) {  // warm-up, and the reply's size
        std::fprintf(stderr, "the simulator did not answer %.*s\n",
                     static_cast<int>(command.size() - 1), command.data());
        return 1;
    }
    // Command, "OK" line, value line, each line with its two end bytes.
    const std::size_t bytesMoved = command.size() + 4 + reply.size() + 2;

    int failures = 0;
    const double threadCpuBefore = CpuSeconds(RUSAGE_THREAD);
    const double processCpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kExchanges; ++i)
        failures += zqv::QueryCommand(port, command, reply) ? 1 : 0;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double threadCpu = CpuSeconds(RUSAGE_THREAD) - threadCpuBefore;
    const double processCpu = CpuSeconds(RUSAGE_SELF) - processCpuBefore;

    const double wallMs = wall * 1000.0 / kExchanges;
    const double wireMs = bytesMoved * kBitsPerByte / kBaud * 1000.0;
    const double cpuMs = threadCpu * 1000.0 / kExchanges;
    std::printf(
        "bench_exchange: %d queries of %zu bytes at 38400 baud: wall %.3f ms, wire %.3f ms, "
        "overhead %.3f ms (target < 1), cpu %.3f ms = %.2f %% of wall (target < 2 %%; "
        "with the simulator's thread %.2f %%), failures %d\n",
        kExchanges, bytesMoved, wallMs, wireMs, wallMs - wireMs, cpuMs, 100.0 * threadCpu / wall,
        100.0 * processCpu / wall, failures);
    return 0;
}
