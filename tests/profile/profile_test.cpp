/*
 * Runs the profile functions against real .conf files under XDG_CONFIG_HOME and checks both the
 * values read back and the text left on disk. The application name selects the file, so the
 * fixture sets it before each test, and a test that changes the name moves to another profile.
 * Some tests write through the functions, while others put hand-made text in the file first and
 * then read it through them. The last tests carry entries of the Ports section on into the port
 * assignments, which outlive a single test and are therefore cleared by the tests that set them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "profile/Profile.h"
#include "profile/StoredPort.h"
#include "serial/PortAssignment.h"
#include "tests/support/FakeDeviceTree.h"

namespace zqv {
namespace {

// Each test has a profile of its own, named after the test.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        application_ = QString("%1_%2").arg(info->test_suite_name(), info->name());
        // Parameterized tests have slashes in both names, which would turn the file name into
        // folders. Contents/MalformedProfileTest with the case Binary becomes
        // Contents_MalformedProfileTest_ReadsTheDefaultAndCanBeWrittenAgain_Binary.
        application_.replace(u'/', u'_');
        QCoreApplication::setApplicationName(application_);
    }

    // Empty when the variable is unset; the temporary-folder check in the first test then fails.
    static QString ConfigHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    QString ProfilePath() const { return ConfigHome() + "/ZQV/" + application_ + ".conf"; }

    // Replaces the whole file, so entries written earlier in the test are gone unless the content
    // repeats them. A failed assertion in here returns from this helper only, and the calling test
    // runs on.
    void WriteProfileFile(const QByteArray& content) const
    {
        ASSERT_TRUE(QDir().mkpath(ConfigHome() + "/ZQV"));
        QFile file(ProfilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        ASSERT_TRUE(file.flush());  // written now, not at the close after the time is set
        // An edit by hand comes seconds after the program's own write, not within the same
        // millisecond: QSettings sees a change of the file by its time and size, and an edit of
        // the same size in the same millisecond would go unseen.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(2),
                                     QFileDevice::FileModificationTime));
    }

    // A file that can't be opened reads as empty, just like an empty one.
    QByteArray ReadProfileFile() const
    {
        QFile file(ProfilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString application_;
};

TEST_F(ProfileTest, LivesInTheConfigFolderUnderZqvAndTheApplicationName)
{
    ASSERT_TRUE(ConfigHome().startsWith(QDir::tempPath()));  // never the user's own profile
    // Needs a fresh config folder: a file left by an earlier run under this test's name fails
    // here.
    EXPECT_FALSE(QFile::exists(ProfilePath()));

    EXPECT_TRUE(WriteProfileInt("Settings", "CommPort", 3));

    const QByteArray text = ReadProfileFile();
    EXPECT_TRUE(text.contains("[Settings]")) << text.toStdString();
    EXPECT_TRUE(text.contains("CommPort=3")) << text.toStdString();
}

TEST_F(ProfileTest, NamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", 3));
    EXPECT_EQ(GetProfileInt("Settings", "Commport", 0), 3);
    EXPECT_EQ(GetProfileInt("SETTINGS", "commPORT", 0), 3);

    // Writing under another spelling changes the one stored entry.
    ASSERT_TRUE(WriteProfileInt("settings", "COMMPORT", 5));
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 0), 5);
    const QByteArray text = ReadProfileFile();
    // The text is lowercased so that an entry under any spelling is counted: CommPort=3 left
    // beside COMMPORT=5 would give 2.
    EXPECT_EQ(text.toLower().count("commport="), 1) << text.toStdString();
    EXPECT_EQ(text.toLower().count("[settings]"), 1) << text.toStdString();
}

TEST_F(ProfileTest, HandEditedDuplicateSpellingsCollapseOnWrite)
{
    WriteProfileFile("[Settings]\nCOMMPORT=2\nCommPort=4\n");
    // Uses a third spelling, so neither stored line matches exactly and both 2 and 4 must give way
    // to the one new value.
    ASSERT_TRUE(WriteProfileInt("Settings", "Commport", 6));
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 0), 6);
    EXPECT_EQ(GetProfileInt("Settings", "COMMPORT", 0), 6);
    EXPECT_EQ(ReadProfileFile().toLower().count("commport="), 1);
}

TEST_F(ProfileTest, OtherEntriesSurviveAWrite)
{
    WriteProfileFile("[Ports]\nCOM1=/dev/ttyUSB0\n\n[Settings]\nOther=12\n");
    ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", 2));
    EXPECT_EQ(GetProfileInt("Settings", "Other", 0), 12);
    EXPECT_EQ(GetProfileString("Ports", "COM1", ""), "/dev/ttyUSB0");
}

TEST_F(ProfileTest, TwoApplicationNamesKeepTwoProfiles)
{
    const QString first = application_ + "_one";
    const QString second = application_ + "_two";

    QCoreApplication::setApplicationName(first);
    ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", 3));

    QCoreApplication::setApplicationName(second);
    // Reading 0 rather than 3 shows that a new application name takes effect at the next call,
    // without any reopening.
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 0), 0);
    ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", 7));

    QCoreApplication::setApplicationName(first);
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 0), 3);
    EXPECT_TRUE(QFile::exists(ConfigHome() + "/ZQV/" + first + ".conf"));
    EXPECT_TRUE(QFile::exists(ConfigHome() + "/ZQV/" + second + ".conf"));
}

TEST_F(ProfileTest, MissingSectionOrEntryReadsTheDefault)
{
    // No file exists yet at this point; the write below creates one, so the later reads miss only
    // an entry or a section. Their differing defaults show that the caller's value comes back, not
    // a fixed 0.
    EXPECT_EQ(GetProfileInt("Settings", "Commport", 0), 0);
    ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", 3));
    EXPECT_EQ(GetProfileInt("Settings", "Other", -5), -5);
    EXPECT_EQ(GetProfileInt("Elsewhere", "CommPort", 42), 42);
    EXPECT_EQ(GetProfileString("Ports", "COM1", "none"), "none");
}

TEST_F(ProfileTest, NegativeValuesRoundTrip)
{
    ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", -1019));
    EXPECT_EQ(GetProfileInt("Settings", "Commport", 0), -1019);
}

struct MalformedCase {
    const char* name;
    QByteArray content;
};

class MalformedProfileTest : public ProfileTest,
                             public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedProfileTest, ReadsTheDefaultAndCanBeWrittenAgain)
{
    WriteProfileFile(GetParam().content);
    // The default 7 occurs in none of the contents, so a partial parse is noticed: 3x must not
    // read as 3, nor may the 3 outside the section be found.
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 7), 7);

    EXPECT_TRUE(WriteProfileInt("Settings", "CommPort", 4));
    EXPECT_EQ(GetProfileInt("Settings", "Commport", 0), 4);
}

// The binary content needs its length of 20 spelled out because it holds a zero byte, where a
// plain C string would end. TooLarge is above 2147483647, the largest 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    Contents, MalformedProfileTest,
    ::testing::Values(MalformedCase{"Binary",
                                    QByteArray("\x01\xff\xfe[\x00\x80garbage\n=\n\n[[[", 20)},
                      MalformedCase{"NotANumber", "[Settings]\nCommPort=abc\n"},
                      MalformedCase{"Empty", "[Settings]\nCommPort=\n"},
                      MalformedCase{"TooLarge", "[Settings]\nCommPort=99999999999\n"},
                      MalformedCase{"TrailingText", "[Settings]\nCommPort=3x\n"},
                      MalformedCase{"OutsideTheSection", "CommPort=3\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, UnusableProfileFileReadsTheDefaultAndRefusesWrites)
{
    // A folder where the file should be: neither readable nor replaceable, even for root.
    ASSERT_TRUE(QDir().mkpath(ProfilePath()));
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 7), 7);
    EXPECT_FALSE(WriteProfileInt("Settings", "CommPort", 3));
    // Still 7, not 3: a refused write must not linger in memory and answer later reads.
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 7), 7);
}

TEST_F(ProfileTest, PortsSectionPointsComPortsAtDevices)
{
    // An empty device tree keeps devices of the machine running the test from turning up as ports.
    testing::FakeDeviceTree nothingPresent;
    SetSystemRoot(nothingPresent.root().string());
    ClearPortDevices();
    SetPortDevice(2, "/dev/stale");  // not in the profile: stands for what is present, nothing
    WriteProfileFile("[Ports]\nCOM1=/dev/ttyUSB0\ncom3=/tmp/flowmeter\nCOM9=/dev/ignored\n");

    // Rebuilds the assignments instead of adding to them: port 2 loses its stale path, com3 counts
    // as COM3 despite its case, and COM9 is passed over.
    ApplyProfilePortDevices();

    EXPECT_EQ(DevicePathForPort(1), "/dev/ttyUSB0");
    EXPECT_EQ(DevicePathForPort(2), "");
    EXPECT_EQ(DevicePathForPort(3), "/tmp/flowmeter");
    EXPECT_EQ(DevicePathForPort(9), "");
    // The assignments and the system root are shared by the whole process, so both are put back
    // for the tests that follow.
    ClearPortDevices();
    SetSystemRoot("/");
}

TEST_F(ProfileTest, TheStoredPortIsOneEntryWhateverItsSpelling)
{
    EXPECT_EQ(StoredPort(), 0);
    StorePort(5);
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 0), 5);
    EXPECT_TRUE(ReadProfileFile().contains("CommPort=5"));
    // Changes the file behind the functions after 5 was stored, so reading 7 takes both noticing
    // the edit and matching the lowercase name.
    WriteProfileFile("[Settings]\ncommport=7\n");
    EXPECT_EQ(StoredPort(), 7);
}

TEST_F(ProfileTest, AStoredPortDeviceIsKeptAndUsedAtOnce)
{
    ClearPortDevices();
    EXPECT_TRUE(StorePortDevice(2, "/dev/serial/by-id/usb-A-if00-port0"));
    EXPECT_EQ(GetProfileString("Ports", "COM2", ""), "/dev/serial/by-id/usb-A-if00-port0");
    // Nothing applies the profile in between: storing the device also assigns it.
    EXPECT_EQ(DevicePathForPort(2), "/dev/serial/by-id/usb-A-if00-port0");
    // Port 9 and an empty path are both refused, and the refusal leaves no COM3 entry behind, so
    // the default comes back below.
    EXPECT_FALSE(StorePortDevice(9, "/dev/ttyUSB0"));
    EXPECT_FALSE(StorePortDevice(3, ""));
    EXPECT_EQ(GetProfileString("Ports", "COM3", "none"), "none");
    ClearPortDevices();
}

}  // namespace
}  // namespace zqv
