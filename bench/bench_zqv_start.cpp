// How long zqv takes to start and end, for the commands that write no PDF (which start no Qt
// Gui) and for one that writes a record (which starts Qt Gui on the offscreen platform):
//   build-program/bench/bench_zqv_start [runs]
// Each run starts zqv afresh with a history of one change in a temporary state folder, and
// takes the wall time from the spawn to its end. Prints the median and the slowest of each;
// judges nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/HistoryFile.h"

extern char** environ;

namespace {

// Milliseconds one run of zqv with these arguments took; negative when it failed.
double Run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(ZQV_CLI)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, ZQV_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status))
        return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(state.path()));
    zqv::HistoryRecord record = zqv::NewRecord("zqv", "apply");
    record.serialNumber = "59-315620";
    record.before = zqv::Settings{{"gas", "Oxygen"}};
    record.sent = {{"gas", "Nitrogen"}};
    record.fields = {{"gas", "acknowledged"}};
    if (!zqv::AppendRecord(zqv::HistoryPath(), record).empty()) return 1;
    const std::string pdf = QDir(state.path()).filePath("r.pdf").toStdString();

    const std::vector<std::pair<const char*, std::vector<std::string>>> commands{
        {"zqv --version", {"--version"}},
        {"zqv history", {"history"}},
        {"zqv record 1 -o FILE", {"record", "1", "-o", pdf}},
    };
    for (const auto& [name, arguments] : commands) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const double ms = Run(arguments);
            if (ms < 0) {
                std::printf("%s: failed\n", name);
                return 1;
            }
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%-22s median %6.2f ms, slowest %6.2f ms (%d runs)\n", name,
                    times[times.size() / 2], times.back(), runs);
    }
    return 0;
}
