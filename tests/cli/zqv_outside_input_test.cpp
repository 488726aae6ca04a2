// What another local user, a file or a device plants for zqv: it must not hang, crash, write
// where the user did not mean, or let a device's texts drive the terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "settingsfile/SettingsFile.h"
#include "sim/PtyFlowmeter.h"
#include "tests/cli/PortsInProfile.h"
#include "tests/support/Minicom.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

namespace fs = std::filesystem;
using testing::ZqvRun;

ZqvRun Zqv(const QStringList& arguments)
{
    return testing::RunZqv(ZQV_CLI, arguments);
}

QString Port(const sim::PtyFlowmeter& flowmeter)
{
    return QString::fromStdString(flowmeter.devicePath());
}

std::string Content(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(ZqvOutsideInput, TheInstrumentsTextsReachTheTerminalEscaped)
{
    sim::PtyFlowmeter retitling;
    retitling.setIdentity(
        {"\x1b]0;owned\x07"
         "59\x1b[31m01",
         "5975", "2026-01-15"});
    sim::PtyFlowmeter plain;

    const ZqvRun text = Zqv({"identify", "--port", Port(retitling)});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              "Serial number: \\x1b]0;owned\\x0759\\x1b[31m01\nModel number: 5975\n"
              "Calibration date: 2026-01-15\n");

    const ZqvRun json = Zqv({"identify", "--json", "--port", Port(retitling)});
    EXPECT_NE(json.out.find(R"("serial_number": "\u001b]0;owned\u000759\u001b[31m01")"),
              std::string::npos)
        << "JSON stays exact JSON: " << json.out;

    const ZqvRun table = Zqv({"identify", "--port", Port(retitling), "--port", Port(plain)});
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(" \\x1b]0;owned\\x0759\\x1b[31m01 identified"), std::string::npos)
        << table.out;

    for (const ZqvRun& run : {text, table})
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
}

// A refusal is told in the flowmeter's own words: escaped, and cut short when it runs long.
TEST(ZqvOutsideInput, ARefusalsErrorLineIsQuotedEscapedAndCut)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("f.json");
    std::ofstream(file.toStdString())
        << R"({"format": "zqvsetup/1", "settings": {"gas": "Oxygen"}})";
    sim::PtyFlowmeter flowmeter;
    flowmeter.refuse("SG");
    flowmeter.setRefusalLine("ERR\x1b]0;owned\x07" + std::string(100, 'x'));
    const std::string gasBefore = flowmeter.saved().gas;

    const ZqvRun run = Zqv({"apply", "--yes", "-v", "--port", Port(flowmeter), file});
    EXPECT_EQ(run.status, 4);
    const std::string shown =
        "ERR\\x1b]0;owned\\x07" + std::string(27, 'x') + "...";  // 40 characters
    EXPECT_NE(run.err.find("refused: gas: the flowmeter answered " + shown + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(": SG"), std::string::npos) << "-v shows each exchange: " << run.err;
    EXPECT_NE(run.err.find(": refused (" + shown + ")\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(flowmeter.saved().gas, gasBefore) << "the refused gas was not taken";
}

TEST(ZqvOutsideInput, ASettingsFilesValuesInItsErrorAreEscaped)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("colour.json");
    std::ofstream(file.toStdString())
        << R"({"format": "zqvsetup/1", "settings": {"gas": "\u001b[31mred"}})";
    sim::PtyFlowmeter flowmeter;
    const ZqvRun run = Zqv({"diff", "--port", Port(flowmeter), file});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(R"(settings.gas: "\x1b[31mred" is not one of)"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(flowmeter.transcript(), "") << "nothing was sent";
}

// With one device behind --all, -o still names a folder: it is made, and the file goes in it.
TEST(ZqvOutsideInput, AllWithOneDeviceWritesIntoTheFolder)
{
    QTemporaryDir scratch;
    sim::PtyFlowmeter flowmeter;
    flowmeter.setIdentity({"59000007", "5975", "2026-01-15"});
    PortsInProfile ports({{3, flowmeter.devicePath()}});

    const fs::path folder = scratch.filePath("new/readings").toStdString();
    const ZqvRun run = Zqv({"read", "--all", "-o", QString::fromStdString(folder.string())});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::holds_alternative<SettingsRecord>(
        ReadSettingsFile(Content(folder / "59000007.json"))));

    // A plain file of that name is no folder: refused before any port is read.
    const fs::path plainFile = scratch.filePath("plain").toStdString();
    std::ofstream(plainFile) << "keep";
    flowmeter.clearTranscript();
    const ZqvRun refused = Zqv({"read", "--all", "-o", QString::fromStdString(plainFile.string())});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "zqv: " + plainFile.string() + ": not a folder, and none could be made there\n");
    EXPECT_EQ(Content(plainFile), "keep");
    EXPECT_EQ(flowmeter.transcript(), "");
}

TEST(ZqvOutsideInput, AVeryLongSerialNumberGivesAShortFileName)
{
    QTemporaryDir folder;
    sim::PtyFlowmeter longName;
    // Longer than a file name takes, short of the longest reply line an exchange reads.
    longName.setIdentity({std::string(250, '7'), "5975", "2026-01-15"});
    sim::PtyFlowmeter other;
    const ZqvRun run =
        Zqv({"read", "--port", Port(longName), "--port", Port(other), "-o", folder.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(QFile::exists(folder.filePath(QString(64, '7') + ".json")))
        << QDir(folder.path()).entryList().join(" ").toStdString();
}

// Another user made COM2's file a link to a file of their choosing, in a folder that every
// user may write to; the file names are serial numbers, easy to guess.
TEST(ZqvOutsideInput, ALinkPlantedInTheOutputFolderIsRefusedAndNothingIsWrittenThroughIt)
{
    QTemporaryDir scratch;
    const fs::path folder = scratch.path().toStdString();
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(folder / "victim.txt") << "precious";
    fs::create_symlink(folder / "victim.txt", folder / "S-2.json");
    sim::PtyFlowmeter first;
    first.setIdentity({"S-1", "5975", "2026-01-15"});
    sim::PtyFlowmeter second;
    second.setIdentity({"S-2", "5975", "2026-01-15"});

    const ZqvRun run =
        Zqv({"read", "--port", Port(first), "--port", Port(second), "-o", scratch.path()});
    EXPECT_EQ(run.status, 8);
    EXPECT_NE(run.err.find((folder / "S-2.json").string() +
                           ": a symbolic link; files are never written through one"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Content(folder / "victim.txt"), "precious");
    EXPECT_TRUE(fs::is_symlink(folder / "S-2.json"));
    EXPECT_TRUE(
        std::holds_alternative<SettingsRecord>(ReadSettingsFile(Content(folder / "S-1.json"))));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
        << "nothing else was written";
}

TEST(ZqvOutsideInput, OneDeviceNamedTwiceIsAUsageError)
{
    QTemporaryDir scratch;
    sim::PtyFlowmeter flowmeter;
    const std::string device = flowmeter.devicePath();
    const std::string link = scratch.filePath("flowmeter").toStdString();
    fs::create_symlink(device, link);
    PortsInProfile ports({{1, link}});

    const std::pair<std::string, std::string> spellings[] = {{"COM1", device}, {link, device}};
    for (const auto& [first, second] : spellings) {
        const ZqvRun run = Zqv({"identify", "--port", QString::fromStdString(first), "--port",
                                QString::fromStdString(second)});
        EXPECT_EQ(run.status, 2) << first;
        EXPECT_EQ(run.err, "zqv: --port: " + first + " and " + second + " are the same device\n");
    }
    EXPECT_EQ(flowmeter.transcript(), "") << "no job ran";
}

// The process id in the CAN OPEN column of a port, or 0.
int HolderIn(const std::string& table, const std::string& port, const std::string& program)
{
    std::smatch match;
    const std::regex row("(^|\n)" + port + " [^\n]* no: in use by " + program +
                         ", process ([0-9]+)");
    return std::regex_search(table, match, row) ? std::stoi(match[2]) : 0;
}

TEST(ZqvOutsideInput, PortsSaysWhyAPortCannotBeOpened)
{
    QTemporaryDir scratch;
    const std::string notes = scratch.filePath("notes.txt").toStdString();
    std::ofstream(notes) << "not a terminal";
    sim::PtyFlowmeter held;
    sim::PtyFlowmeter free;
    QProcess holder;  // has the device open as its input, as a program that takes no lock
    holder.setStandardInputFile(Port(held));
    holder.start("sleep", {"60"});
    ASSERT_TRUE(holder.waitForStarted());
    PortsInProfile ports({{1, held.devicePath()}, {2, notes}, {3, free.devicePath()}});

    const ZqvRun run = Zqv({"ports"});
    const int holderPid = int(holder.processId());
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(HolderIn(run.out, "COM1", "sleep"), holderPid) << run.out;
    EXPECT_NE(run.out.find("COM2   " + notes), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("yes      no: not a serial device"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("COM3   " + free.devicePath()), std::string::npos);
    EXPECT_NE(run.out.find("yes      yes"), std::string::npos) << run.out;
}

// Debian's minicom takes neither a lock file nor the exclusive mode: without a look at who has
// the device open, both programs would read the one line.
TEST(ZqvOutsideInput, AMinicomOnTheDeviceMakesItBusyAndNothingIsSent)
{
    if (!testing::Minicom::Installed()) GTEST_SKIP() << "minicom and script come with ./test";
    sim::PtyFlowmeter flowmeter;
    PortsInProfile ports({{1, flowmeter.devicePath()}});
    testing::Minicom minicom(flowmeter.devicePath());
    ASSERT_NE(minicom.pid(), 0) << "minicom did not open the device";

    EXPECT_EQ(HolderIn(Zqv({"ports"}).out, "COM1", "minicom"), minicom.pid());
    const ZqvRun run = Zqv({"identify", "--port", "COM1"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(flowmeter.devicePath() + " is in use by another program (minicom, " +
                           "process " + std::to_string(minicom.pid()) + ")."),
              std::string::npos)
        << run.err;
    // minicom may send a byte of its own; every command of ours ends with a carriage return.
    EXPECT_EQ(flowmeter.transcript().find('\r'), std::string::npos)
        << "no command reached the instrument";
}

}  // namespace
}  // namespace zqv
