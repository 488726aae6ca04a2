// Start-up time and memory of the program, offscreen:
//   build/bench/startup/bench_startup [runs]
// Each run starts this program afresh as a child that is the application itself (the same
// application object and main window as ZQVsetup) with a temporary profile holding a stored
// port, so no dialog comes before the main window. The child notes the monotonic clock when
// the main window first paints and then closes it; the parent notes the clock just before it
// starts the child, and takes the child's peak resident memory from wait4().

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/CZQVsetupApp.h"
#include "ui/CZQVsetupDlg.h"

extern char** environ;

namespace {

constexpr char kChildFlag[] = "--startup-child";

long long NowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// In the child: on the main window's first paint, print the clock and end the window.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            if (auto* window = qobject_cast<zqv::CZQVsetupDlg*>(watched)) {
                m_done = true;
                std::printf("painted %lld\n", NowNs());
                std::fflush(stdout);
                QTimer::singleShot(0, window, [window] { window->reject(); });
            }
        }
        return false;
    }

private:
    bool m_done = false;
};

int RunChild(const char* programName)
{
    zqv::CZQVsetupApp app(programName);
    FirstPaint watch;
    qApp->installEventFilter(&watch);
    return app.InitInstance();
}

struct Sample {
    double ms;
    long peakKb;
};

// One child run; false when it did not report a paint.
bool RunOnce(const std::string& self, Sample& sample)
{
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char name[] = "ZQVsetup";  // the application's name, and so its profile's
    char flag[sizeof kChildFlag];
    std::copy(std::begin(kChildFlag), std::end(kChildFlag), flag);
    char* argv[] = {name, flag, nullptr};

    const long long started = NowNs();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);

    long long painted = 0;
    if (std::sscanf(text.c_str(), "painted %lld", &painted) != 1) return false;
    sample.ms = (painted - started) / 1e6;
    sample.peakKb = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == kChildFlag) return RunChild(argv[0]);

    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    const QDir config(home.filePath("config"));
    config.mkpath("ZQV");
    QFile profile(config.filePath("ZQV/ZQVsetup.conf"));
    if (!profile.open(QIODevice::WriteOnly)) return 1;
    profile.write("[Settings]\nCommPort=1\n");
    profile.close();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(config.path()), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(home.path()), 1);

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';

    std::vector<Sample> samples;
    for (int run = 0; run < runs; ++run) {
        Sample sample{};
        if (!RunOnce(self, sample)) {
            std::fprintf(stderr, "run %d: the main window did not show\n", run + 1);
            return 1;
        }
        samples.push_back(sample);
    }
    std::vector<double> times;
    std::vector<long> peaks;
    for (const Sample& s : samples) {
        times.push_back(s.ms);
        peaks.push_back(s.peakKb);
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    std::printf(
        "start-up to main window painted (offscreen), %d runs: median %.1f ms, min %.1f ms, max "
        "%.1f ms (target < 250 ms)\n",
        runs, times[times.size() / 2], times.front(), times.back());
    std::printf("peak resident memory: median %.1f MB, max %.1f MB (target < 80 MB)\n",
                peaks[peaks.size() / 2] / 1024.0, peaks.back() / 1024.0);
    return 0;
}
