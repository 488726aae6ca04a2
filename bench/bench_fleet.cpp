// zqv on a plant's worth of flowmeters in one run, each run against the same command on one:
//  - zqv read over rfc2217:// on 1, 8, 64 and 256 paced flowmeters behind one ser2net, from a
//    port list, all ports at once (--jobs 256): each N/1 at most 1.5;
//  - zqv apply --yes --verify on 64 paced flowmeters by device path against one (at most 1.5).
// The flowmeters answer the presence probe as a real instrument does, so that each open waits
// out the probe's read, as in use.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/PtyFlowmeter.h"
#include "tests/support/Ser2net.h"

namespace {

using namespace zqv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kTarget = 1.5;
constexpr int kRuns = 3;

constexpr char kSettings[] =
    R"({"format": "zqvsetup/1", "settings": {"gas": "Oxygen", "sample_rate": 40, "analog_span": 60, )"
    R"("scroll_mode": "Flow - Temperature", "scroll_rate": 3}})";

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds that one zqv run took; negative when it failed, with its status printed.
double Timed(const std::string& arguments)
{
    const std::string command = std::string(ZQV_CLI) + " " + arguments + " > /dev/null";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("zqv %s: status %d\n", arguments.c_str(), WEXITSTATUS(status));
        return -1;
    }
    return took;
}

std::vector<std::unique_ptr<sim::PtyFlowmeter>> PacedFlowmeters(int count)
{
    sim::Options options;
    options.paceAtLineSpeed = true;
    options.twelveByteProbeAnswer = false;
    std::vector<std::unique_ptr<sim::PtyFlowmeter>> flowmeters;
    for (int i = 0; i < count; ++i) {
        flowmeters.push_back(std::make_unique<sim::PtyFlowmeter>(options));
        // One file each in the output folder: a serial number of its own.
        flowmeters.back()->setIdentity({"FM" + std::to_string(100000 + i), "5970", "2026-01-01"});
    }
    return flowmeters;
}

void PrintRatio(const char* what, int count, double many, double one)
{
    const double ratio = many / one;
    std::printf("  %-4d %-12s: %6.2f s, ratio %d/1 %.2f (target at most %.1f) %s\n", count, what,
                many, count, ratio, kTarget, ratio <= kTarget ? "met" : "NOT MET");
}

// zqv read of the first `count` ports of the list file behind ser2net, alternating with one.
bool ReadsBehindOneServer(const fs::path& folder)
{
    constexpr int kMost = 256;
    const auto flowmeters = PacedFlowmeters(kMost);
    std::vector<std::string> devices;
    for (const auto& flowmeter : flowmeters) devices.push_back(flowmeter->devicePath());
    testing::Ser2net server(devices);
    if (!server.problem().empty()) {
        std::printf("ser2net: %s\n", server.problem().c_str());
        return false;
    }
    std::printf(
        "zqv read --ports-from over rfc2217, paced simulators at 38400 baud behind one ser2net, "
        "median of %d runs\n",
        kRuns);
    double one = 0;
    for (const int count : {1, 8, 64, 256}) {
        const fs::path list = folder / ("ports-" + std::to_string(count));
        std::ofstream(list) << [&] {
            std::string text;
            for (int i = 0; i < count; ++i) text += server.rfc2217(std::size_t(i)) + "\n";
            return text;
        }();
        const fs::path out = folder / ("read-" + std::to_string(count));
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            fs::remove_all(out);
            times.push_back(
                Timed("read --jobs 256 -q --ports-from " + list.string() + " -o " + out.string()));
        }
        if (*std::min_element(times.begin(), times.end()) <= 0) return false;
        if (count == 1) {
            one = Median(times);
            std::printf("  1    flowmeter   : %6.2f s\n", one);
        } else {
            PrintRatio("flowmeters", count, Median(times), one);
        }
    }
    return true;
}

// zqv apply --yes --verify on `count` fresh paced flowmeters by device path.
double ApplyOn(int count, const fs::path& file, const fs::path& folder)
{
    const auto flowmeters = PacedFlowmeters(count);
    const fs::path list = folder / "apply-ports";
    std::ofstream(list) << [&] {
        std::string text;
        for (const auto& flowmeter : flowmeters) text += flowmeter->devicePath() + "\n";
        return text;
    }();
    return Timed("apply --yes --verify -q --ports-from " + list.string() + " " + file.string());
}

bool AppliesByDevicePath(const fs::path& folder)
{
    const fs::path file = folder / "settings.json";
    std::ofstream(file) << kSettings;
    std::vector<double> ones, many;
    for (int run = 0; run < kRuns; ++run) {
        ones.push_back(ApplyOn(1, file, folder));
        many.push_back(ApplyOn(64, file, folder));
    }
    if (*std::min_element(ones.begin(), ones.end()) <= 0 ||
        *std::min_element(many.begin(), many.end()) <= 0)
        return false;
    std::printf(
        "zqv apply --yes --verify by device path, paced simulators at 38400 baud, median of %d "
        "runs\n",
        kRuns);
    std::printf("  1    flowmeter   : %6.2f s\n", Median(ones));
    PrintRatio("flowmeters", 64, Median(many), Median(ones));
    return true;
}

}  // namespace

int main()
{
    if (!testing::Ser2net::Installed()) {
        std::printf("ser2net is not installed\n");
        return 1;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("bench_fleet_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const bool ok = ReadsBehindOneServer(folder) && AppliesByDevicePath(folder);
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
