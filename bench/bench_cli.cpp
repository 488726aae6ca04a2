// zqv apply --yes --verify on one and on eight paced simulated flowmeters at once. Each port
// has a thread of its own, so eight should take little longer than one: the target is a
// wall time on eight under 1.3 times that on one.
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

namespace {

constexpr char kSettings[] =
    R"({"format": "zqvsetup/1", "settings": {"gas": "Oxygen", "sample_rate": 40, "analog_span": 60, )"
    R"("scroll_mode": "Flow - Temperature", "scroll_rate": 3}})";

// Seconds that one zqv run over `count` fresh paced simulators took; negative on failure.
double ApplyOn(int count, const std::string& file)
{
    std::vector<std::unique_ptr<zqv::sim::PtyFlowmeter>> flowmeters;
    std::string command = std::string(ZQV_CLI) + " apply --yes --verify";
    for (int i = 0; i < count; ++i) {
        zqv::sim::Options options;
        options.paceAtLineSpeed = true;
        flowmeters.push_back(std::make_unique<zqv::sim::PtyFlowmeter>(options));
        command += " --port " + flowmeters.back()->devicePath();
    }
    command += " " + file + " > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("zqv apply on %d ended with status %d\n", count, WEXITSTATUS(status));
        return -1;
    }
    return took.count();
}

}  // namespace

int main()
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("bench_cli_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << kSettings;

    // The median of five runs each, alternating, so that a busy moment of the machine does
    // not decide the ratio.
    std::vector<double> ones, eights;
    for (int run = 0; run < 5; ++run) {
        ones.push_back(ApplyOn(1, file.string()));
        eights.push_back(ApplyOn(8, file.string()));
    }
    std::filesystem::remove(file);
    std::sort(ones.begin(), ones.end());
    std::sort(eights.begin(), eights.end());
    if (ones.front() <= 0 || eights.front() <= 0) return 1;
    const double one = ones[2];
    const double eight = eights[2];

    const double ratio = eight / one;
    std::printf("zqv apply --yes --verify, paced simulators at 38400 baud, median of 5 runs\n");
    std::printf("  1 flowmeter : %.2f s\n", one);
    std::printf("  8 flowmeters: %.2f s\n", eight);
    std::printf("  ratio 8/1   : %.2f (target < 1.3) %s\n", ratio, ratio < 1.3 ? "met" : "NOT MET");
    return 0;
}
