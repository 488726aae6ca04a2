// zqv's PDF records of changes, the links of its history and the calibration dates of check,
// against simulated flowmeters: each record is read back with poppler's tools and held
// against what the flowmeter received and kept.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <fstream>
#include <regex>

#include "history/HistoryChain.h"
#include "history/HistoryFile.h"
#include "tests/support/FileLines.h"
#include "sim/PtyFlowmeter.h"
#include "tests/cli/TranscriptLines.h"
#include "tests/support/PdfText.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

using testing::PdfInfo;
using testing::PdfText;
using testing::ZqvRun;

ZqvRun Zqv(const QStringList& arguments)
{
    return testing::RunZqv(ZQV_CLI, arguments);
}

QString Port(const sim::PtyFlowmeter& flowmeter)
{
    return QString::fromStdString(flowmeter.devicePath());
}

using testing::FileLines;
using testing::RewriteLines;

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The PDF without its creation time, the one part that may differ between two makings.
QByteArray WithoutCreationTime(QByteArray pdf)
{
    const qsizetype at = pdf.indexOf("/CreationDate");
    EXPECT_GE(at, 0);
    return pdf.remove(at, pdf.indexOf(')', at) - at);
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A row of the settings table: caption, as found, as left and result, in pdftotext's layout.
bool HasRow(const std::string& text, const std::string& row)
{
    return std::regex_search(text, std::regex("(^|\n) *" + row));
}

class ZqvRecord : public ::testing::Test {
protected:
    ZqvRecord()
    {
        QFile::remove(HistoryPath());
        QFile::remove(HistoryPath() + ".1");
    }
    QString File(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const std::string& text) const
    {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return file.fileName();
    }
    QTemporaryDir dir;
};

// One field refused, one that went unanswered as the line went, and the ones after it never
// sent: the record says each as the flowmeter kept it, never as the file asked.
TEST_F(ZqvRecord, ApplyWritesTheRecordOfWhatTheFlowmeterAcknowledgedAndKept)
{
    sim::PtyFlowmeter flowmeter;
    flowmeter.setIdentity({"59-315620", "5975", "2026-03-01"});
    const sim::Settings before = flowmeter.current();
    ASSERT_EQ(Zqv({"read", "-p", Port(flowmeter)}).status, 0);
    // After the read: the rate query, 2 ms, the update rate, the span (refused) and the zero
    // are answered; the line goes with the units command unanswered.
    flowmeter.refuse("SAS");
    sim::Faults faults;
    faults.hangUpAfterCommands = CommandLines(flowmeter.transcript()) + 5;
    flowmeter.setFaults(faults);
    const QString file = Write(
        "f.json",
        R"({"format": "zqvsetup/1", "settings": {"display_update_rate": 700, "analog_span": 30, "gas": "Nitrogen"}})");
    const QString pdf = File("r.pdf");
    const ZqvRun run = Zqv({"apply", "--yes", "-p", Port(flowmeter), file, "--record", pdf,
                            "--operator", "A. Tester"});
    EXPECT_EQ(run.status, 4) << run.err;

    // What the flowmeter kept: the update rate it acknowledged, its own span and gas.
    EXPECT_EQ(flowmeter.current().displayUpdateRate, 700);
    EXPECT_EQ(flowmeter.current().analogSpan, before.analogSpan);
    EXPECT_EQ(flowmeter.current().gas, before.gas);
    EXPECT_EQ(flowmeter.saved(), before);

    const std::vector<HistoryRecord> records = ReadHistory(HistoryPath()).records;
    ASSERT_EQ(records.size(), 1u);
    const HistoryRecord& record = records[0];
    const std::string text = PdfText(pdf);
    const std::string pages = PdfInfo(pdf, "Pages");
    ASSERT_FALSE(pages.empty()) << pdf.toStdString() << " is no PDF";
    for (const std::string& part : std::vector<std::string>{
             "Flowmeter configuration record", "Record " + record.link.hash.substr(0, 12),
             "SHA-256 " + record.link.hash, "SHA-256 " + record.link.previous, "Serial number",
             "59-315620", "5975", "2026-03-01", "Apply a settings file", "refused fields",
             record.time.substr(0, 10), "A. Tester (account " + record.user + ")",
             "zqv " + record.version, Port(flowmeter).toStdString(), "page 1 of " + pages})
        EXPECT_TRUE(Holds(text, part)) << part << " not in\n" << text;
    EXPECT_EQ(record.link.hash, LineHash(FileLines(HistoryPath()).back()));
    const std::string notSaved = "acknowledged; not saved";
    for (const std::string& row : std::vector<std::string>{
             R"(\* Display update \(ms\) +500 +700 +)" + notSaved,
             "Analog span +" + std::to_string(before.analogSpan) + " +" +
                 std::to_string(before.analogSpan) + " +refused: ERR05",
             std::string(R"(\* Flow units +Volumetric L/min +unknown +no answer)"),
             std::string(R"(Gas +Oxygen +Oxygen +not sent: the line was lost)"),
             std::string(R"(Analog zero +0 +0 +acknowledged; not saved)")})
        EXPECT_TRUE(HasRow(text, row)) << row << " not in\n" << text;
    EXPECT_EQ(PdfInfo(pdf, "Creator"), "zqv " + record.version);

    // The same record made again from the history: the same document.
    const QString again = File("again.pdf");
    ASSERT_EQ(Zqv({"record", "1", "-o", again, "--operator", "A. Tester"}).status, 0);
    EXPECT_EQ(WithoutCreationTime(Bytes(again)), WithoutCreationTime(Bytes(pdf)));
    const ZqvRun out = Zqv({"record", "1", "--serial", "59-315620", "-o", "-"});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out.starts_with("%PDF-")) << out.out.substr(0, 20);
}

TEST_F(ZqvRecord, RestoringDefaultsOnTwoPortsWritesOneRecordPerSerialNumberIntoAFolder)
{
    sim::PtyFlowmeter first;
    sim::PtyFlowmeter second;
    second.setIdentity({"59-000002", "5910", "04/11/2024"});
    const QString folder = File("records");
    const ZqvRun run = Zqv({"default", "--yes", "-q", "-p", Port(first), "-p", Port(second),
                            "--record", folder, "--paper", "letter"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"59-000002.pdf", "59-315620.pdf"}));
    const std::string text = PdfText(QDir(folder).filePath("59-000002.pdf"));
    EXPECT_TRUE(Holds(text, "Restore defaults")) << text;
    EXPECT_TRUE(Holds(text, "04/11/2024")) << text;
    EXPECT_TRUE(Holds(text, "restored and read back")) << text;
    EXPECT_TRUE(Holds(PdfInfo(QDir(folder).filePath("59-315620.pdf"), "Page size"), "letter"));
}

TEST_F(ZqvRecord, WhatRecordAndRecordFileAreNotGivenIsAUsageError)
{
    sim::PtyFlowmeter flowmeter;
    ASSERT_EQ(Zqv({"default", "--yes", "-q", "-p", Port(flowmeter)}).status, 0);
    const struct {
        QStringList arguments;
        std::string error;
    } cases[] = {
        {{"record", "2"}, "zqv: record 2: there are 1 records\n"},
        {{"record", "0"},
         "zqv: record 0: give N as zqv history numbers the changes, 1 the newest\n"},
        {{"record", "1", "--serial", "59-999999"}, "zqv: record 1: there are 0 records\n"},
        {{"record", "1", "--paper", "a5"},
         "zqv: record: --paper takes a4 or letter\nTry 'zqv --help'.\n"},
        {{"apply", "--yes", "-p", Port(flowmeter), "f.json", "--operator", "X"},
         "zqv: apply: --operator and --paper go with --record\nTry 'zqv --help'.\n"},
        {{"history", "--verify", "-n", "2"},
         "zqv: history: --verify checks the whole history: give it alone\nTry 'zqv --help'.\n"},
    };
    for (const auto& c : cases) {
        const ZqvRun run = Zqv(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, c.error);
    }
}

// Where the disk is full, the record that was there stays whole and the run fails; the change
// itself is made and in the history.
TEST_F(ZqvRecord, ARecordThatDoesNotFitLeavesTheOldFileAndFails)
{
    const QString disk = File("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    if (::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{disk};
    const QString pdf = QDir(disk).filePath("r.pdf");
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old record");
    }
    {
        std::ofstream filler((disk + "/filler").toStdString());
        filler << std::string(60 * 1024, 'x');
    }
    ASSERT_EQ(Bytes(pdf), "old record");

    sim::PtyFlowmeter flowmeter;
    const ZqvRun run = Zqv({"default", "--yes", "-q", "-p", Port(flowmeter), "--record", pdf});
    EXPECT_EQ(run.status, 8);
    EXPECT_TRUE(Holds(run.err, pdf.toStdString() + ": cannot write")) << run.err;
    EXPECT_EQ(Bytes(pdf), "old record");
    EXPECT_EQ(ReadHistory(HistoryPath()).records.size(), 1u);

    const ZqvRun again = Zqv({"record", "1", "-o", pdf});
    EXPECT_EQ(again.status, 8);
    EXPECT_EQ(Bytes(pdf), "old record");
    EXPECT_EQ(QDir(disk).entryList(QDir::Files), (QStringList{"filler", "r.pdf"}));
}

// Five changes, then the file edited as someone might: zqv names the first line whose link
// no longer holds, and exits 1.
TEST_F(ZqvRecord, HistoryVerifyNamesTheFirstChangedOrMissingLine)
{
    sim::PtyFlowmeter flowmeter;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Zqv({"default", "--yes", "-q", "-p", Port(flowmeter)}).status, 0);
    const std::vector<std::string> lines = FileLines(HistoryPath());
    ASSERT_EQ(lines.size(), 5u);
    const std::string name = HistoryPath().toStdString();

    ZqvRun run = Zqv({"history", "--verify"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, name + ": every link holds (5 linked records)\n");

    std::vector<std::string> edited = lines;
    edited[2][edited[2].find("\"default\"") + 1] = 'D';  // one byte of line 3
    RewriteLines(HistoryPath(), edited);
    run = Zqv({"history", "--verify"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              name + ":4: does not follow line 3: the history was changed after it was written\n");

    edited = lines;
    edited.erase(edited.begin() + 1);
    RewriteLines(HistoryPath(), edited);
    run = Zqv({"history", "--verify"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              name + ":2: does not follow line 1: the history was changed after it was written\n");
}

// Four simulators, each with its own calibration date: exactly the ones more than a year old
// are due, and the one that is no date is said so and never due.
TEST_F(ZqvRecord, CheckSaysWhichCalibrationsAreDueAndWhichDateItCannotRead)
{
    const QDate today = QDate::currentDate();
    const auto iso = [](QDate date) { return date.toString(Qt::ISODate).toStdString(); };
    sim::PtyFlowmeter old;
    old.setIdentity({"59-000001", "5975", iso(today.addDays(-400))});
    sim::PtyFlowmeter recent;
    recent.setIdentity({"59-000002", "5975", iso(today.addDays(-30))});
    sim::PtyFlowmeter dayFirst;
    dayFirst.setIdentity(
        {"59-000003", "5975", today.addDays(-366).toString("dd/MM/yyyy").toStdString()});
    sim::PtyFlowmeter noDate;
    noDate.setIdentity({"59-000004", "5975", "N/A"});
    const std::vector<const sim::PtyFlowmeter*> meters{&old, &recent, &dayFirst, &noDate};
    QStringList ports;
    for (const sim::PtyFlowmeter* meter : meters) ports << "-p" << Port(*meter);
    const QString approved = File("approved");
    ASSERT_EQ(Zqv(QStringList{"read", "-q", "-o", approved} + ports).status, 0);

    ZqvRun run = Zqv(QStringList{"check", approved, "-q"} + ports);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, Port(noDate).toStdString() + ": same\n  calibration date N/A\n"))
        << run.out;

    run = Zqv(QStringList{"check", approved, "-q", "--calibration-older-than", "365",
                          "--date-order", "dmy"} +
              ports);
    EXPECT_EQ(run.status, 1) << run.err;
    const auto due = [&](const sim::PtyFlowmeter& meter, int days) {
        return Port(meter).toStdString() + ": calibration due: calibrated " +
               iso(today.addDays(-days)) + ", " + std::to_string(days) + " days ago\n";
    };
    EXPECT_TRUE(Holds(run.out, due(old, 400))) << run.out;
    EXPECT_TRUE(Holds(run.out, due(dayFirst, 366))) << run.out;
    EXPECT_FALSE(Holds(run.out, Port(recent).toStdString() + ": calibration due")) << run.out;
    EXPECT_TRUE(Holds(run.out, Port(noDate).toStdString() +
                                   ": calibration date N/A: not a date this program reads\n"))
        << run.out;
    EXPECT_EQ(QString::fromStdString(run.out).count("calibration due"), 2) << run.out;

    // Without the order, a date with slashes is not read at all: never a guess.
    run = Zqv(QStringList{"check", approved, "-q", "--calibration-older-than", "365"} + ports);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Holds(run.out, Port(dayFirst).toStdString() + ": calibration date " +
                                   today.addDays(-366).toString("dd/MM/yyyy").toStdString() +
                                   ": not a date this program reads\n"))
        << run.out;
    EXPECT_FALSE(Holds(run.out, Port(dayFirst).toStdString() + ": calibration due")) << run.out;
}

}  // namespace
}  // namespace zqv
