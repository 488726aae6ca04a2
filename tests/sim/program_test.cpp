/*
 * Runs the zqvsim executable as a child process and judges it from outside, by its exit status,
 * the symbolic link it makes, its standard error and the bytes that come back through the link. A
 * serving test starts the child, waits until the link is there, talks through it, then sends a
 * signal and collects the exit status. The waits poll every 10 ms up to a deadline, so a child
 * that hangs fails the test instead of blocking the run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramSide.h"

// POSIX leaves it to the program to declare this variable, which posix_spawn needs to hand the
// environment on.
extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it.
struct TemporaryFolder {
    TemporaryFolder()
    {
        // mkdtemp writes the final name over the X characters, so it needs a writable string. On
        // failure the path stays empty, which the tests assert against and the destructor skips.
        std::string pattern = (fs::temp_directory_path() / "zqvsim-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TemporaryFolder()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

// zqvsim started with its standard output thrown away and its standard error in a file.
pid_t StartSimulator(const std::vector<std::string>& options,
                     const std::string& errors = "/dev/null")
{
    std::vector<std::string> args = {ZQVSIM_PATH};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which therefore must not change or go away
    // before the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The redirections take place in the child, so the test's own output streams stay as they are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT,
                                     0600);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of -1, so any nonzero result is turned into the
    // -1 that callers check for.
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, or -1 if it did not exit normally within `timeout`.
int WaitForExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // With WNOHANG, waitpid returns 0 at once while the child is running, which leaves room to
    // check the deadline.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
    // A child ended by a signal also gives -1, so the tests that expect 0 after SIGTERM or SIGINT
    // prove that the signal was handled.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForLink(const fs::path& link, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Looks at the link itself without following it, so a link whose target is missing counts as
    // well.
    while (!fs::is_symlink(link)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(Zqvsim, ServesThroughItsLinkPrintsWhatItReceivesAndRemovesTheLinkOnSigterm)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path link = folder.path / "flowmeter";
    const fs::path errors = folder.path / "stderr";
    const pid_t pid =
        StartSimulator({"--model", "59", "--link", link.string(), "--transcript"}, errors.string());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLink(link, 5s));

    {
        zqv::sim::testing::ProgramSide line(link.string());
        ASSERT_TRUE(line.isOpen());
        ASSERT_TRUE(line.write("?\r?\rMN\r"));
        // 18 bytes: 4 for each of the two probe answers, then 4 for "OK" and 6 for "5910" with
        // their line endings.
        EXPECT_EQ(line.read(18, 3s), "OK\r\nOK\r\nOK\r\n5910\r\n");  // the short probe answer
    }

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(pid, 5s), 0);
    // symlink_status does not follow the link. A plain exists(link) would also be false for a link
    // left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    std::stringstream printed;
    printed << std::ifstream(errors).rdbuf();
    // Read after the child has exited, so the text is complete. An exact match also rules out
    // other messages on standard error.
    EXPECT_EQ(printed.str(), "> ?\n> ?\n> MN\n");
}

// Several simulators of one model tell themselves apart; tests plant odd identities.
TEST(Zqvsim, GivesTheIdentityTextsItWasStartedWith)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path link = folder.path / "flowmeter";
    const pid_t pid = StartSimulator({"--probe12", "--serial-number", "\x1b[31m59-000001",
                                      "--model-number=5976", "--link", link.string()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLink(link, 5s));
    {
        zqv::sim::testing::ProgramSide line(link.string());
        ASSERT_TRUE(line.isOpen());
        ASSERT_TRUE(line.write("SN\rMN\r"));
        // 30 bytes: 4 for "OK", 16 for the 14-character serial number and its ending, then 4 and 6
        // for the model number.
        EXPECT_EQ(line.read(30, 3s), "OK\r\n\x1b[31m59-000001\r\nOK\r\n5976\r\n");
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, 5s), 0);
}

TEST(Zqvsim, ReplacesAStaleLinkButLeavesAnyOtherFileAlone)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const fs::path stale = folder.path / "stale";
    fs::create_symlink("/nonexistent/device", stale);
    const pid_t pid = StartSimulator({"--link", stale.string()});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // WaitForLink would return at once here, because the stale link is already a link. The change
    // of target is what shows that the simulator took over.
    while (fs::read_symlink(stale) == "/nonexistent/device" &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(fs::read_symlink(stale).string().starts_with("/dev/pts/"));
    ::kill(pid, SIGINT);
    EXPECT_EQ(WaitForExit(pid, 5s), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stale)));

    const fs::path file = folder.path / "notes.txt";
    std::ofstream(file) << "keep me";
    EXPECT_EQ(WaitForExit(StartSimulator({"--link", file.string()}), 5s), 1);
    EXPECT_FALSE(fs::is_symlink(file));
    // The 7 bytes of "keep me" are still there.
    EXPECT_EQ(fs::file_size(file), 7u);
}

TEST(Zqvsim, ExitsWithStatusTwoOnABadOption)
{
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--model", "60"}, {"--delay"}, {"-x"}}) {
        EXPECT_EQ(WaitForExit(StartSimulator(args), 5s), 2) << args.front();
    }
}

}  // namespace
