// Flowmeters behind ser2net on loopback, against the same flowmeters on their own
// pseudo-terminals, all paced at 38400 baud and answering the presence probe as a real
// instrument does (so that each open waits out the probe's read, as in use):
//  - Read over rfc2217:// as a ratio to Read on the pseudo-terminal (target at most 1.05), and
//    the same with the 12-byte probe answer, where the connection's set-up is not hidden in
//    the probe's wait (target at most 1.3);
//  - that Read through a second, independent server, pyserial's example RFC 2217 server from
//    Debian's python3-serial documentation (rfc2217_server_on_pty.py), against ser2net
//    (target at most 1.5);
//  - zqv read on 32 flowmeters behind one ser2net (four zqv runs of eight ports at once, eight
//    being the most one run takes) against zqv read on one (target at most 1.5 times).
#include <signal.h>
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
#include <thread>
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

// pyserial's example RFC 2217 server on a device, from when it listens until this ends.
class PyserialServer {
public:
    explicit PyserialServer(const std::string& device) : m_port(testing::FreeLoopbackPort())
    {
        int said[2];
        if (::pipe(said) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(said[1], 2);  // it logs to standard error
            ::close(said[0]);
            const std::string port = std::to_string(m_port);
            ::execl("/usr/bin/python3", "python3", ZQV_PYSERIAL_SERVER, device.c_str(),
                    port.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(said[1]);
        // It says when it listens; a connection to find out would be a client of its own.
        std::string log;
        char chunk[256];
        for (ssize_t got; log.find("TCP/IP port") == std::string::npos &&
                          (got = ::read(said[0], chunk, sizeof chunk)) > 0;)
            log.append(chunk, std::size_t(got));
        m_listening = log.find("TCP/IP port") != std::string::npos;
        m_log = said[0];  // kept open, so that its logging never blocks on a full pipe
        m_drain = std::thread([fd = m_log] {
            char ignored[256];
            while (::read(fd, ignored, sizeof ignored) > 0) {}
        });
    }
    ~PyserialServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_drain.joinable()) m_drain.join();
        if (m_log >= 0) ::close(m_log);
    }
    PyserialServer(const PyserialServer&) = delete;
    PyserialServer& operator=(const PyserialServer&) = delete;

    bool listening() const { return m_listening; }
    std::string rfc2217() const { return "rfc2217://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_port;
    pid_t m_pid = -1;
    int m_log = -1;
    bool m_listening = false;
    std::thread m_drain;
};

enum class Path { Pty, Ser2net, Pyserial };

// One Read of the window's operation, on the pseudo-terminal or over RFC 2217.
double ReadOnce(Path path, bool realProbeAnswer)
{
    testing::SetupOnSimulator setup(Paced(realProbeAnswer));
    std::optional<testing::Ser2net> server;
    std::optional<PyserialServer> pyserial;
    std::optional<testing::PortOverride> mapping;
    if (path == Path::Ser2net) {
        server.emplace(std::vector{setup.flowmeter.devicePath()});
        if (!server->problem().empty()) return -1;
        mapping.emplace(1, server->rfc2217(0));
    } else if (path == Path::Pyserial) {
        pyserial.emplace(setup.flowmeter.devicePath());
        if (!pyserial->listening()) return -1;
        mapping.emplace(1, pyserial->rfc2217());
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
        std::vector<double> local, remote, pyserial;
        for (int run = 0; run < 5; ++run) {
            local.push_back(ReadOnce(Path::Pty, realProbeAnswer));
            remote.push_back(ReadOnce(Path::Ser2net, realProbeAnswer));
            if (!realProbeAnswer) pyserial.push_back(ReadOnce(Path::Pyserial, realProbeAnswer));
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
            std::printf("  ratio           : %.3f (target at most 1.3) %s\n", ratio,
                        ratio <= 1.3 ? "met" : "NOT MET");
        if (pyserial.empty()) continue;
        if (*std::min_element(pyserial.begin(), pyserial.end()) <= 0) {
            std::printf(
                "  pyserial's RFC 2217 server: a Read failed (python3-serial installed?)\n");
            continue;
        }
        const double againstSer2net = Median(pyserial) / Median(remote);
        std::printf("  rfc2217, pyserial's example server: %.3f s\n", Median(pyserial));
        std::printf("  ratio to ser2net: %.3f (target at most 1.5) %s\n", againstSer2net,
                    againstSer2net <= 1.5 ? "met" : "NOT MET");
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
