/*
 * Runs the program against profiles it cannot read or make sense of, and expects it to start
 * regardless. Each case puts something unusable at a given path. One test does this under the
 * test's own application name and drives the window in-process; the other does it in a temporary
 * home and launches the built program. In both, the profile has to be in place before the code
 * that would read it runs.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>

#include "MainWindowTesting.h"
#include "profile/StoredPort.h"
#include "serial/PortAssignment.h"
#include "ui/CSettings.h"

namespace zqv::e2e {
namespace {

// A profile that cannot be used, made at the path where the profile should be.
struct BrokenProfile {
    const char* name;
    // Expects the parent folder to exist already; both tests create it first.
    std::function<void(const QString& path)> make;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in failure messages
// instead of raw bytes.
void PrintTo(const BrokenProfile& c, std::ostream* os)
{
    *os << c.name;
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

const BrokenProfile kBrokenProfiles[] = {
    {"GarbageBytes",
     [](const QString& path) {
         // The length is explicit because the first byte is zero, where a plain C string would end
         // and leave the file empty. 35 is the 34 bytes written out plus the literal's closing
         // zero.
         WriteFile(path, QByteArray("\x00\xff\xfe[Settings\x00]\n\x80=\x01\n[[[]]]\nCommPort", 35));
     }},
    {"FolderInPlaceOfTheFile", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    {"ValuesOfTheWrongType",
     [](const QString& path) {
         WriteFile(path,
                   "[Settings]\nCommPort=@Rect(1 2 3 4)\nCommport=1, 2, 3\n"
                   "[Ports]\nCOM1=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5QFont)\n"
                   "COM2=@ByteArray(\\xff\\0)\n");
     }},
    {"AbsurdSizes",
     [](const QString& path) {
         WriteFile(path, "[Settings]\nCommPort=999999999999999999999999999999\n[Ports]\nCOM1=" +
                             QByteArray(1 << 20, 'x') + "\n");
     }},
    // Unreadable whoever runs the test, root included: a link that points at itself.
    {"UnreadableFile",
     [](const QString& path) {
         // Opening such a link fails with a loop error, which no privilege overrides. symlink()
         // itself fails if the path is already taken.
         ASSERT_EQ(
             ::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()),
             0);
     }},
};

class BrokenProfileStart : public ::testing::TestWithParam<BrokenProfile> {
protected:
    BrokenProfileStart() { UseFreshProfile(); }
    ~BrokenProfileStart() override { ClearPortDevices(); }

    static QString ProfilePath(const QString& configHome)
    {
        return configHome + "/ZQV/" + QCoreApplication::applicationName() + ".conf";
    }
};

// The window starts as it does without a profile: it asks for the port before it shows.
TEST_P(BrokenProfileStart, AsksForThePortAsWithoutAProfile)
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(configHome + "/ZQV"));
    GetParam().make(ProfilePath(configHome));

    ApplyProfilePortDevices();
    CZQVsetupDlg window;
    bool asked = false;
    // Set up before DoModal(), which blocks until the window closes; the poll timer fires inside
    // that nested loop.
    WhenModalOpens<CSettings>([&](CSettings& settings) {
        asked = true;
        settings.reject();
        // Queued, because the settings dialog's own loop can only unwind after this callback
        // returns; Escape then reaches the main window and ends DoModal().
        QTimer::singleShot(0, &window, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    });
    EXPECT_EQ(window.DoModal(), QDialog::Rejected);
    EXPECT_TRUE(asked);
}

// The program itself, with the broken profile as its own: still running after a second.
TEST_P(BrokenProfileStart, TheProgramStartsAndKeepsRunning)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString configHome = home.filePath("config");
    ASSERT_TRUE(QDir().mkpath(configHome + "/ZQV"));
    GetParam().make(configHome + "/ZQV/ZQVsetup.conf");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("XDG_RUNTIME_DIR", home.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ZQV_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    // False after 1.5 s means the program is still running, which is the passing result.
    const bool ended = program.waitForFinished(1500);
    const QString output = QString::fromLocal8Bit(program.readAll());
    EXPECT_FALSE(ended) << "exit " << program.exitCode() << ": " << output.toStdString();
    program.kill();
    program.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(E2e, BrokenProfileStart, ::testing::ValuesIn(kBrokenProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zqv::e2e
