// Settings files where other users may have planted something: the folder zqv writes into,
// the file the window opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settingsfile/SettingsFileIo.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;

// Valid and small, so that a refusal comes from what lies at the path and not from the text.
const std::string kFile = R"({"format": "zqvsetup/1", "settings": {"sample_rate": 20}})";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Content(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Gives the error's message, or "read" when the file was accepted, so that one string comparison
// covers both outcomes.
std::string Refusal(const QString& path)
{
    const auto read = LoadSettingsFile(path);
    const auto* error = std::get_if<SettingsFileError>(&read);
    return error ? error->message : "read";
}

// Each test gets a fresh folder, which QTemporaryDir removes with its contents at the end.
class OnDisk : public ::testing::Test {
protected:
    QString Path(const char* name) const { return QDir(dir.path()).filePath(name); }
    fs::path FsPath(const char* name) const { return Path(name).toStdString(); }

    QTemporaryDir dir;
};

TEST_F(OnDisk, OnlyASmallRegularFileIsRead)
{
    std::ofstream(FsPath("fine.json")) << kFile;
    // Shows first that a plain file in this folder is accepted; otherwise the refusals below could
    // have another cause.
    ASSERT_EQ(Refusal(Path("fine.json")), "read");

    // Each would block, exhaust memory or echo megabytes if it were read whole.
    ASSERT_EQ(::mkfifo(FsPath("fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", FsPath("zero.json"));
    // The text is well-formed JSON of just over 2 MiB, twice the limit, so the message has to come
    // from the size and not from the parser.
    std::ofstream(FsPath("huge.json"))
        << R"({"format": "zqvsetup/1", "read_at": ")" << std::string(2 * 1024 * 1024, 'x') << "\"}";
    const std::string notRegular = "not a regular file; settings files are read only from one";
    EXPECT_EQ(Refusal(Path("fifo.json")), notRegular);
    EXPECT_EQ(Refusal(Path("zero.json")), notRegular);
    EXPECT_EQ(Refusal(dir.path()), notRegular);
    EXPECT_EQ(Refusal(Path("huge.json")), "larger than 1 MiB: not a settings file");
    // Only the refusal is checked here, not its wording.
    EXPECT_NE(Refusal(Path("missing.json")), "read");
}

// Another user made shared/COM2.json a link to a file of the victim's choosing, in a folder
// every user may write to.
TEST_F(OnDisk, ASymbolicLinkIsNeverWrittenThrough)
{
    // The rights of a shared folder such as /tmp: everyone may create files, but the sticky bit
    // keeps users from removing or renaming those of others.
    fs::permissions(dir.path().toStdString(), fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(FsPath("victim.txt")) << "precious";
    fs::create_symlink(FsPath("victim.txt"), FsPath("COM2.json"));
    // The target does not exist, so a check that follows the link would find no file there, and
    // opening it for writing would create nowhere.txt.
    fs::create_symlink(FsPath("nowhere.txt"), FsPath("dangling.json"));

    for (const char* link : {"COM2.json", "dangling.json"}) {
        EXPECT_EQ(SaveSettingsFile(Path(link), kFile),
                  "a symbolic link; settings files are never written through one")
            << link;
        EXPECT_TRUE(fs::is_symlink(FsPath(link))) << link;
    }
    EXPECT_EQ(Content(FsPath("victim.txt")), "precious");
    EXPECT_FALSE(fs::exists(FsPath("nowhere.txt")));
    // The three are victim.txt and the two links. System is needed for the dangling link, which
    // Files alone would leave out.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 3)
        << "nothing else was written";
}

TEST_F(OnDisk, TheUsersOwnFileIsReplacedWhole)
{
    std::ofstream(FsPath("mine.json")) << "an older, longer file of the user's own";
    // A save that succeeded returns an empty string, a refused one its message.
    EXPECT_EQ(SaveSettingsFile(Path("mine.json"), kFile), "");
    EXPECT_EQ(Content(FsPath("mine.json")), kFile);
    EXPECT_FALSE(fs::is_symlink(FsPath("mine.json")));
}

}  // namespace
}  // namespace zqv
