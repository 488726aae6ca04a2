// Flowmeters behind ser2net on loopback, against the same flowmeters on their own
// pseudo-terminals, all paced at 38400 baud and answering the presence probe as a real
// instrument does (so that each open waits out the probe's read, as in use):
//  - Read over rfc2217:// as a ratio to Read on the pseudo-terminal (target at most 1.05);
//  - zqv read on 32 flowmeters behind one ser2net (four zqv runs of eight ports at once, eight
//    being the most one run takes) against zqv read on one (target at most 1.5 times).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PortOverride.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SetupOnSimulator.h"

namespace {

using namespace zqv;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

sim::Options Paced(bool realProbeAnswer)
{
    sim::Options options;
    options.paceAtLineSpeed = true;
    options.twelveByteProbeAnswer = !realProbeAnswer;
    return options;
}

// One Read of the window's operation, on the pseudo-terminal or over RFC 2217.
double ReadOnce(bool overTheNetwork, bool realProbeAnswer)
{
    testing::SetupOnSimulator setup(Paced(realProbeAnswer));
    std::optional<testing::Ser2net> server;
    std::optional<testing::PortOverride> mapping;
    if (overTheNetwork) {
        server.emplace(std::vector{setup.flowmeter.devicePath()});
        if (!server->problem().empty()) return -1;
        mapping.emplace(1, server->rfc2217(0));
    }
    const auto start = Clock::now();
    setup.form.ReadSettings();
    const double took = Seconds(start);
    return setup.window.controls.m_sampleRate.empty() ? -1 : took;
}

// zqv read runs started together, one per list of addresses; the seconds until all ended.
double ZqvReads(const std::vector<std::vector<std::string>>& runs,
                const std::filesystem::path& folder)
{
    const auto start = Clock::now();
    std::vector<pid_t> children;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::string command = std::string(ZQV_CLI) + " read";
        for (const std::string& address : runs[i]) command += " --port " + address;
        // One port writes the file named; several write into the folder named.
        const auto output = folder / (std::to_string(i) + (runs[i].size() == 1 ? ".json" : ""));
        if (runs[i].size() > 1) std::filesystem::create_directories(output);
        command += " --output " + output.string() + " > /dev/null";
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            ::_exit(127);
        }
        children.push_back(child);
    }
    bool failed = false;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed ? -1 : Seconds(start);
}

}  // namespace

int main()
{
    if (!testing::Ser2net::Installed()) {
        std::printf("ser2net is not installed\n");
        return 1;
    }

    for (const bool realProbeAnswer : {true, false}) {
        std::vector<double> local, remote;
        for (int run = 0; run < 5; ++run) {
            local.push_back(ReadOnce(false, realProbeAnswer));
            remote.push_back(ReadOnce(true, realProbeAnswer));
        }
        if (*std::min_element(local.begin(), local.end()) <= 0 ||
            *std::min_element(remote.begin(), remote.end()) <= 0) {
            std::printf("a Read failed\n");
            return 1;
        }
        const double ratio = Median(remote) / Median(local);
        std::printf("Read, paced simulator at 38400 baud, %s, median of 5 runs\n",
                    realProbeAnswer ? "the instrument's own probe answer"
                                    : "the 12-byte probe answer (no probe wait; for comparison)");
        std::printf("  pseudo-terminal : %.3f s\n", Median(local));
        std::printf("  rfc2217 loopback: %.3f s (%+.0f ms)\n", Median(remote),
                    (Median(remote) - Median(local)) * 1000);
        if (realProbeAnswer)
            std::printf("  ratio           : %.3f (target at most 1.05) %s\n", ratio,
                        ratio <= 1.05 ? "met" : "NOT MET");
        else
            std::printf("  ratio           : %.3f\n", ratio);
    }

    constexpr int kMeters = 32;
    std::vector<std::unique_ptr<sim::PtyFlowmeter>> meters;
    std::vector<std::string> devices;
    for (int i = 0; i < kMeters; ++i) {
        meters.push_back(std::make_unique<sim::PtyFlowmeter>(Paced(true)));
        devices.push_back(meters.back()->devicePath());
    }
    testing::Ser2net server(devices);
    if (!server.problem().empty()) {
        std::printf("ser2net: %s\n", server.problem().c_str());
        return 1;
    }
    std::vector<std::vector<std::string>> all(kMeters / 8);
    for (int i = 0; i < kMeters; ++i) all[i / 8].push_back(server.rfc2217(i));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_network_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<double> ones, thirtyTwos;
    for (int run = 0; run < 3; ++run) {
        ones.push_back(ZqvReads({{server.rfc2217(0)}}, folder));
        thirtyTwos.push_back(ZqvReads(all, folder));
    }
    std::filesystem::remove_all(folder);
    if (*std::min_element(ones.begin(), ones.end()) <= 0 ||
        *std::min_element(thirtyTwos.begin(), thirtyTwos.end()) <= 0) {
        std::printf("a zqv read failed\n");
        return 1;
    }
    const double manyRatio = Median(thirtyTwos) / Median(ones);
    std::printf(
        "zqv read over rfc2217, paced simulators behind one ser2net, the instrument's "
        "own probe answer, median of 3 runs\n");
    std::printf("  1 flowmeter  : %.2f s\n", Median(ones));
    std::printf("  32 flowmeters: %.2f s (4 runs of 8 ports at once)\n", Median(thirtyTwos));
    std::printf("  ratio 32/1   : %.2f (target at most 1.5) %s\n", manyRatio,
                manyRatio <= 1.5 ? "met" : "NOT MET");
    return 0;
}
