// Settings files where other users may have planted something: the folder zqv writes into,
// the file the window opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "settingsfile/SettingsFileIo.h"
#include "settingsfile/WholeFile.h"
#include "tests/support/FullDisk.h"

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
    fs::permissions(dir.path().toStdString(), fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(FsPath("victim.txt")) << "precious";
    fs::create_symlink(FsPath("victim.txt"), FsPath("COM2.json"));
    fs::create_symlink(FsPath("nowhere.txt"), FsPath("dangling.json"));

    for (const char* link : {"COM2.json", "dangling.json"}) {
        EXPECT_EQ(SaveSettingsFile(Path(link), kFile),
                  "a symbolic link; files are never written through one")
            << link;
        EXPECT_TRUE(fs::is_symlink(FsPath(link))) << link;
    }
    EXPECT_EQ(Content(FsPath("victim.txt")), "precious");
    EXPECT_FALSE(fs::exists(FsPath("nowhere.txt")));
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

// The folder's names, the temporaries a failed write might leave among them.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// A settings file as large as a read writes, to replace a good one.
const std::string kNewFile = std::string(R"({"format": "zqvsetup/1", "read_at": ")") +
                             std::string(400, '2') + R"(", "settings": {"sample_rate": 30}})";

// A disk that fills up after the temporary was made: the write or its flush fails, and the
// good file must stay as it was, with no temporary left beside it.
TEST(WholeFile, AFullDiskKeepsTheFileThatWasThereAndSaysWhy)
{
    testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const QString path = QString::fromStdString(disk.File("approved.json"));
    ASSERT_EQ(SaveSettingsFile(path, kFile), "");
    disk.Fill();
    EXPECT_EQ(SaveSettingsFile(path, kNewFile), "cannot write: No space left on device");
    EXPECT_EQ(Content(path.toStdString()), kFile);
    EXPECT_EQ(Names(QString::fromStdString(disk.path().string())),
              QStringList({".filler", "approved.json"}));
    disk.Empty();
    EXPECT_EQ(SaveSettingsFile(path, kNewFile), "");
    EXPECT_EQ(Content(path.toStdString()), kNewFile);
}

// The same where no disk can be mounted: every write past 100 bytes fails, before the flush
// (a write larger than Qt's buffer) and in it (one that fits the buffer).
TEST_F(OnDisk, AWriteThatFailsAfterNBytesKeepsTheFileThatWasThere)
{
    std::ofstream(FsPath("approved.json")) << kFile;
    for (const std::string& text : {kNewFile, std::string(64 * 1024, ' ') + kNewFile}) {
        {
            testing::FileSizeLimit limit(100);
            EXPECT_EQ(SaveSettingsFile(Path("approved.json"), text),
                      "cannot write: File too large");
        }
        EXPECT_EQ(Content(FsPath("approved.json")), kFile);
        EXPECT_EQ(Names(dir.path()), QStringList({"approved.json"}));
    }
}

// A rename over a device, a FIFO or a socket would take it away from whoever uses it (as root,
// -o /dev/null would remove the system's); each is refused and stays what it was.
TEST_F(OnDisk, WhatIsNotARegularFileIsNeverReplaced)
{
    ASSERT_EQ(::mkfifo(FsPath("fifo").c_str(), 0600), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, FsPath("socket").c_str(), sizeof address.sun_path - 1);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::vector<const char*> nodes{"fifo", "socket", "folder"};
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // The null device's numbers, 1 and 3; making one takes root.
    if (::mknod(FsPath("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        nodes.push_back("null");

    for (const char* node : nodes) {
        EXPECT_EQ(WriteWholeFile(Path(node), "{}"),
                  "not a regular file; only a regular file is ever replaced")
            << node;
        EXPECT_FALSE(fs::is_regular_file(FsPath(node))) << node;
    }
    if (nodes.back() == std::string("null")) {
        EXPECT_TRUE(fs::is_character_file(FsPath("null")));
    }
    EXPECT_EQ(Names(dir.path()).size(), qsizetype(nodes.size() - 1)) << "no temporary is left";
    ::close(listener);
}

}  // namespace
}  // namespace zqv
