// zqv's history: each apply, default and undo that wrote to a flowmeter leaves a record that
// says what the simulated flowmeter received and kept; zqv history lists them, and zqv undo
// puts a flowmeter's saved settings back as they were before its last change.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <set>
#include <thread>

#include "history/HistoryFile.h"
#include "settingsfile/SettingsFile.h"
#include "sim/PtyFlowmeter.h"
#include "tests/cli/TranscriptLines.h"
#include "tests/support/SettingCommands.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

using testing::ZqvRun;

ZqvRun Zqv(const QStringList& arguments)
{
    return testing::RunZqv(ZQV_CLI, arguments);
}

QString Port(const sim::PtyFlowmeter& flowmeter)
{
    return QString::fromStdString(flowmeter.devicePath());
}

using testing::SettingCommands;

// The setting commands after the read that each operation starts with (its 2 ms and the rate
// put back).
std::vector<std::string> AfterTheRead(const std::string& transcript)
{
    std::vector<std::string> commands = SettingCommands(transcript);
    EXPECT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.at(0), "SSR0002");
    commands.erase(commands.begin(), commands.begin() + 2);
    return commands;
}

// A field's result in the record; "(none)" when it has none.
std::string FieldResult(const HistoryRecord& record, const std::string& key)
{
    const auto it = record.fields.find(key);
    return it == record.fields.end() ? "(none)" : it->second;
}

constexpr char kRateAndGas[] =
    R"({"format": "zqvsetup/1", "settings": {"sample_rate": 100, "gas": "Nitrogen"}})";

class ZqvHistory : public ::testing::Test {
protected:
    ZqvHistory()
    {
        QFile::remove(HistoryPath());
        QFile::remove(HistoryPath() + ".1");
        QDir(HistoryPath()).removeRecursively();
    }

    QString Write(const QString& name, const std::string& text) const
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return file.fileName();
    }
    static std::vector<HistoryRecord> Records() { return ReadHistory(HistoryPath()).records; }

    QTemporaryDir dir;
    sim::PtyFlowmeter flowmeter;
};

TEST_F(ZqvHistory, ApplyRecordsWhatTheFlowmeterReceivedAndKeptAndUndoPutsItBack)
{
    const sim::Settings savedBefore = flowmeter.saved();
    const ZqvRun apply =
        Zqv({"apply", "--yes", "-p", Port(flowmeter), Write("f.json", kRateAndGas)});
    ASSERT_EQ(apply.status, 0) << apply.err;
    ASSERT_EQ(flowmeter.saved().sampleRate, 100);

    std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const HistoryRecord& applied = records[0];
    EXPECT_EQ(applied.program, "zqv");
    EXPECT_EQ(applied.operation, "apply");
    EXPECT_EQ(applied.port, Port(flowmeter).toStdString());
    EXPECT_EQ(applied.serialNumber, "59-315620");
    ASSERT_TRUE(applied.before);
    EXPECT_EQ(applied.before->at("sample_rate"), std::to_string(savedBefore.sampleRate));
    EXPECT_EQ(AfterTheRead(flowmeter.transcript()), applied.commands);
    EXPECT_EQ(applied.sent.at("sample_rate"), "100");
    EXPECT_EQ(applied.sent.at("gas"), "Nitrogen");
    EXPECT_EQ(applied.fields.at("gas"), "acknowledged");
    EXPECT_EQ(applied.saved, "saved");
    EXPECT_EQ(applied.outcome, "applied");

    // A dry run names the settings it would put back as what they are, not as a file's.
    const ZqvRun dryRun = Zqv({"undo", "--dry-run", "-p", Port(flowmeter)});
    EXPECT_EQ(dryRun.status, 1) << dryRun.err;
    EXPECT_NE(dryRun.out.find("gas: flowmeter \"Nitrogen\", before the change \""),
              std::string::npos)
        << dryRun.out;

    flowmeter.clearTranscript();
    const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "undone: sent and saved\n");
    EXPECT_EQ(flowmeter.saved(), savedBefore);

    records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].operation, "undo");
    EXPECT_EQ(records[1].before->at("sample_rate"), "100");
    EXPECT_EQ(records[1].sent.at("sample_rate"), std::to_string(savedBefore.sampleRate));
    EXPECT_EQ(AfterTheRead(flowmeter.transcript()), records[1].commands);

    // The undo is a change of its own: a second undo takes the first back.
    ASSERT_EQ(Zqv({"undo", "--yes", "-p", Port(flowmeter)}).status, 0);
    EXPECT_EQ(flowmeter.saved().sampleRate, 100);
}

// A serial number is the flowmeter's bytes, not text in any encoding: undo finds the record
// of one that is not ASCII as it finds any other, and the terminal is shown them in UTF-8.
TEST_F(ZqvHistory, UndoFindsAFlowmeterWhoseSerialNumberIsNotAscii)
{
    flowmeter.setIdentity({"59-\xE9\xFF", "5975", "01/01/2026"});
    const sim::Settings savedBefore = flowmeter.saved();
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), Write("f.json", kRateAndGas)}).status,
              0);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].serialNumber, "59-\xE9\xFF");
    // The listing shows the bytes as the Latin-1 characters they are, in UTF-8, as identify does.
    const ZqvRun listing = Zqv({"history"});
    EXPECT_NE(listing.out.find("  59-\xC3\xA9\xC3\xBF  5975  apply  "), std::string::npos)
        << listing.out;
    const ZqvRun identify = Zqv({"identify", "-p", Port(flowmeter)});
    EXPECT_NE(identify.out.find("Serial number: 59-\xC3\xA9\xC3\xBF\n"), std::string::npos)
        << identify.out;
    const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(flowmeter.saved(), savedBefore);
}

TEST_F(ZqvHistory, DefaultRecordsWhatItReadBeforeAndAfter)
{
    const ZqvRun apply =
        Zqv({"apply", "--yes", "-p", Port(flowmeter), Write("f.json", kRateAndGas)});
    ASSERT_EQ(apply.status, 0) << apply.err;
    flowmeter.clearTranscript();
    const ZqvRun restore = Zqv({"default", "--yes", "-p", Port(flowmeter)});
    ASSERT_EQ(restore.status, 0) << restore.err;

    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const HistoryRecord& record = records[1];
    EXPECT_EQ(record.operation, "default");
    EXPECT_EQ(record.before->at("gas"), "Nitrogen");
    ASSERT_TRUE(record.after);
    EXPECT_EQ(*record.after, std::get<SettingsRecord>(ReadSettingsFile(restore.out)).settings);
    EXPECT_EQ(AfterTheRead(flowmeter.transcript()), record.commands);
    EXPECT_EQ(record.outcome, "defaults restored");
}

// What went wrong is recorded as zqv reported it, and the exit status stays zqv's.
TEST_F(ZqvHistory, ARefusedSaveAndAHangUpMidSendAreRecordedAsTheyEnded)
{
    flowmeter.refuse("SAVE");
    const QString file = Write("f.json", kRateAndGas);
    EXPECT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), file}).status, 7);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].saved, "not confirmed");
    EXPECT_EQ(Records()[0].outcome, "save not confirmed");
    EXPECT_EQ(Records()[0].commands.back(), "SAVE");

    // After the read, the rate query, 2 ms and three settings are answered; the line goes
    // with the units command unanswered.
    sim::PtyFlowmeter lost;
    ASSERT_EQ(Zqv({"read", "-p", Port(lost)}).status, 0);
    sim::Faults faults;
    faults.hangUpAfterCommands = CommandLines(lost.transcript()) + 5;
    lost.setFaults(faults);
    lost.clearTranscript();
    EXPECT_NE(Zqv({"apply", "--yes", "-p", Port(lost), file}).status, 0);
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const HistoryRecord& record = records[1];
    EXPECT_EQ(AfterTheRead(lost.transcript()), record.commands);
    EXPECT_EQ(record.commands.back(), "SUV");
    EXPECT_EQ(FieldResult(record, "flow_units"), "no answer");
    // Nothing more was tried once the line was lost.
    EXPECT_EQ(FieldResult(record, "gas"), "not sent: the line was lost");
    EXPECT_FALSE(record.sent.contains("gas"));
    EXPECT_EQ(record.saved, "not changed");
}

// Runs apply and presses Ctrl+C once the flowmeter has received `awaited`, while its answer
// is awaited (the flowmeter has fallen silent there).
int InterruptedApply(const sim::PtyFlowmeter& flowmeter, const QString& file,
                     const std::string& awaited)
{
    QProcess zqv;
    zqv.setStandardInputFile(QProcess::nullDevice());
    zqv.start(ZQV_CLI, {"apply", "--yes", "-p", Port(flowmeter), file});
    if (!zqv.waitForStarted()) return -1;
    for (int i = 0; i < 2000 && !flowmeter.transcript().ends_with(awaited); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(flowmeter.transcript().ends_with(awaited)) << flowmeter.transcript();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid_t(zqv.processId()), SIGINT);
    return zqv.waitForFinished(30000) ? zqv.exitCode() : -1;
}

TEST_F(ZqvHistory, ADryRunAndACancelBeforeTheFirstSettingAreNotRecorded)
{
    const QString file = Write("f.json", kRateAndGas);
    EXPECT_EQ(Zqv({"apply", "--dry-run", "-p", Port(flowmeter), file}).status, 1);
    EXPECT_FALSE(QFile::exists(HistoryPath()));

    // The read that apply starts with, counted, so that the flowmeter falls silent where
    // the cancel is to come.
    flowmeter.clearTranscript();
    ASSERT_EQ(Zqv({"read", "-p", Port(flowmeter)}).status, 0);
    const int readLines = CommandLines(flowmeter.transcript());
    sim::Faults faults;
    faults.silentAfterCommands = readLines + 1;  // RSR answered, 2 ms not
    flowmeter.setFaults(faults);
    flowmeter.clearTranscript();
    EXPECT_EQ(InterruptedApply(flowmeter, file, "SSR0002\r"), 6);
    EXPECT_FALSE(QFile::exists(HistoryPath()));
}

TEST_F(ZqvHistory, ACancelledApplyIsRecordedAsFarAsItWent)
{
    flowmeter.clearTranscript();
    ASSERT_EQ(Zqv({"read", "-p", Port(flowmeter)}).status, 0);
    sim::Faults faults;
    faults.silentAfterCommands = CommandLines(flowmeter.transcript()) + 2;  // RSR and 2 ms
    flowmeter.setFaults(faults);
    flowmeter.clearTranscript();
    EXPECT_EQ(InterruptedApply(flowmeter, Write("f.json", kRateAndGas), "SSR0002\rSUR0500\r"), 6);

    // The first setting command went out; the cancel came while its answer was awaited.
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields.at("display_update_rate"), "no answer: cancelled while awaited");
    EXPECT_FALSE(records[0].fields.contains("gas"));
    EXPECT_EQ(records[0].saved, "not changed");
    EXPECT_EQ(records[0].outcome, "cancelled");
    EXPECT_EQ(flowmeter.saved(), sim::Flowmeter(sim::Model::Series597).saved);
}

TEST_F(ZqvHistory, AHistoryThatCannotBeWrittenIsToldOnceAndChangesNoStatus)
{
    ASSERT_TRUE(QDir().mkpath(HistoryPath()));
    const ZqvRun apply =
        Zqv({"apply", "--yes", "-p", Port(flowmeter), Write("f.json", kRateAndGas)});
    EXPECT_EQ(apply.status, 0);
    EXPECT_EQ(apply.out, "applied: sent and saved\n");
    EXPECT_EQ(apply.err, std::string(kNotRecorded) + "\n  " + HistoryPath().toStdString() +
                             ": cannot open: Is a directory\n");
    EXPECT_EQ(flowmeter.saved().sampleRate, 100);
}

// An append cut short by a killed writer leaves a fragment with no line feed: the next apply's
// record starts on a line of its own, and history and undo both find it.
TEST_F(ZqvHistory, ATornLastLineTakesNoRecordWithIt)
{
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), Write("f.json", kRateAndGas)}).status,
              0);
    {
        std::ofstream torn(HistoryPath().toStdString(), std::ios::app);
        torn << R"({"time":"2026-12-16T08:00:00Z","program":"zqv","commands":["SSR0002)";
    }
    const QString rate200 =
        Write("g.json", R"({"format": "zqvsetup/1", "settings": {"sample_rate": 200}})");
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), rate200}).status, 0);

    const ZqvRun list = Zqv({"history"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "zqv: warning: " + HistoryPath().toStdString() +
                            ":2: not a history record; skipped\n");
    EXPECT_TRUE(list.out.starts_with("1  ")) << list.out;
    EXPECT_NE(list.out.find("sample_rate 100 -> 200"), std::string::npos) << list.out;

    const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "undone: sent and saved\n");
    EXPECT_EQ(flowmeter.saved().sampleRate, 100);
}

TEST_F(ZqvHistory, UndoWithoutARecordOrWithOneThatDoesNotFitSendsNothing)
{
    ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
    EXPECT_EQ(undo.status, 2);
    EXPECT_EQ(undo.err, "no recorded change of flowmeter 59-315620 to undo; nothing was sent\n");

    // A record of this serial number from a 58xx: its settings are the other series'.
    HistoryRecord record = NewRecord("zqv", "apply");
    record.serialNumber = "59-315620";
    record.modelNumber = "5812";
    record.before = Settings{{"gas", "Air/Oxygen Mixture"}, {"o2_percent", "40"}};
    record.saved = "saved";
    ASSERT_EQ(AppendRecord(HistoryPath(), record), "");
    flowmeter.clearTranscript();
    undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find("nothing was sent"), std::string::npos) << undo.err;
    // Only the read's 2 ms and the rate put back went out.
    for (const std::string& command : SettingCommands(flowmeter.transcript()))
        EXPECT_TRUE(command.starts_with("SSR")) << flowmeter.transcript();
    EXPECT_EQ(Records().size(), 1u);
}

// Two flowmeters may share a serial number: undo takes the newest change of the one on the
// port, by serial and model number as the settings files tell them apart, and never one of
// another serial number.
TEST_F(ZqvHistory, UndoTakesTheChangeOfThisSerialAndModelNumberAlone)
{
    sim::PtyFlowmeter a(sim::Options{.model = sim::Model::Series59});
    sim::PtyFlowmeter b(sim::Options{.model = sim::Model::Series59});
    a.setIdentity({"59-777", "5950", "01/01/2026"});
    b.setIdentity({"59-777", "5910", "01/01/2026"});
    const sim::Settings bBefore = b.saved();
    const QString span =
        Write("span.json", R"({"format": "zqvsetup/1", "settings": {"analog_span": 180}})");
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(b), span}).status, 0);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(a),
                   Write("a.json", R"({"format": "zqvsetup/1", "settings": {"analog_span": 120,
                                        "gas": "Nitrogen"}})")})
                  .status,
              0);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), span}).status, 0);  // 59-315620

    const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(b)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(b.saved(), bBefore);
    EXPECT_EQ(a.saved().analogSpan, 120);

    // A third 59-777 has no change of its own: it is told whose the last one was. A serial
    // number without any record has nothing to undo.
    sim::PtyFlowmeter c(sim::Options{.model = sim::Model::Series59});
    c.setIdentity({"59-777", "5930", "01/01/2026"});
    const ZqvRun other = Zqv({"undo", "--yes", "-p", Port(c)});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err, "the last recorded change of serial number 59-777 (" +
                             Records().back().time + ") was made to a model 5910, and " +
                             Port(c).toStdString() +
                             " has a model 5930: it is another flowmeter; nothing was sent\n");
    sim::PtyFlowmeter d(sim::Options{.model = sim::Model::Series59});
    d.setIdentity({"59-778", "5950", "01/01/2026"});
    const ZqvRun none = Zqv({"undo", "--yes", "-p", Port(d)});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "no recorded change of flowmeter 59-778 to undo; nothing was sent\n");
    for (const sim::PtyFlowmeter* meter : {&c, &d})
        for (const std::string& command : SettingCommands(meter->transcript()))
            EXPECT_TRUE(command.starts_with("SSR")) << meter->transcript();
}

// Undo takes the newest change that made the flowmeter keep something new: not the same file
// applied again, and not a save the flowmeter never confirmed.
TEST_F(ZqvHistory, UndoPassesOverAChangeThatChangedNothingOrWasNotConfirmed)
{
    const sim::Settings savedBefore = flowmeter.saved();
    const QString file = Write("f.json", kRateAndGas);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), file}).status, 0);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), file}).status, 0);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Zqv({"history", "-n", "1"}).out.find(": "), std::string::npos)
        << "the second apply changed no field";

    HistoryRecord unconfirmed = Records()[1];
    unconfirmed.before->at("analog_span") = "100";
    unconfirmed.sent = {{"analog_span", "200"}};
    unconfirmed.fields = {{"analog_span", "acknowledged"}};
    unconfirmed.saved = "not confirmed";
    ASSERT_EQ(AppendRecord(HistoryPath(), unconfirmed), "");

    const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(flowmeter.saved(), savedBefore);
}

// The settings before a change come from a file anyone can edit: they pass the checks of a
// settings file, and every field the change may have set must be among them, or nothing is
// sent.
TEST_F(ZqvHistory, UndoSendsNothingThatASettingsFileCouldNotHoldOrThatItCannotPutBack)
{
    const ZqvRun read = Zqv({"read", "-p", Port(flowmeter)});
    ASSERT_EQ(read.status, 0) << read.err;
    const Settings asRead = std::get<SettingsRecord>(ReadSettingsFile(read.out)).settings;
    struct Case {
        const char* key;
        const char* before;  // nullptr: left out
        const char* told;
    };
    const Case cases[] = {
        {"sample_rate", "99999999999",
         "settings.sample_rate: 1e+11 is not an integer from 1 to 1000"},
        {"sample_rate", "abc", "settings.sample_rate: \"abc\" is not an integer"},
        {"gas", "NotAGas", "settings.gas: \"NotAGas\" is not one of"},
        {"analog_zero", nullptr, "not put back: analog_zero: the settings from before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        QFile::remove(HistoryPath());
        HistoryRecord record = NewRecord("zqv", "apply");
        record.serialNumber = "59-315620";
        record.modelNumber = "5975";
        record.before = asRead;
        if (c.before)
            (*record.before)[c.key] = c.before;
        else
            record.before->erase(c.key);
        record.sent = {{"analog_zero", "5"}};
        record.fields = {{"analog_zero", "acknowledged"}};
        record.saved = "saved";
        ASSERT_EQ(AppendRecord(HistoryPath(), record), "");
        flowmeter.clearTranscript();
        const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(flowmeter)});
        EXPECT_EQ(undo.status, 2);
        EXPECT_NE(undo.err.find(c.told), std::string::npos) << undo.err;
        EXPECT_TRUE(undo.err.ends_with("; nothing was sent\n")) << undo.err;
        for (const std::string& command : SettingCommands(flowmeter.transcript()))
            EXPECT_TRUE(command.starts_with("SSR")) << flowmeter.transcript();
        EXPECT_EQ(Records().size(), 1u);
    }
}

// A percentage has no place in the settings before a change from Oxygen to a mixture: the gas
// puts it back, and undo takes the flowmeter back whole.
TEST_F(ZqvHistory, UndoPutsBackAGasThatHadNoPercentage)
{
    sim::PtyFlowmeter series58(sim::Options{.model = sim::Model::Series58});
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(series58),
                   Write("air.json", R"({"format": "zqvsetup/1", "settings": {"gas": "Air"}})")})
                  .status,
              0);
    const sim::Settings savedBefore = series58.saved();
    ASSERT_EQ(savedBefore.gas.front(), '0') << "a gas without a percentage";
    const ZqvRun apply =
        Zqv({"apply", "--yes", "-p", Port(series58),
             Write("mix.json", R"({"format": "zqvsetup/1", "settings": {"gas": "Air/Oxygen Mixture",
                                   "o2_percent": 40}})")});
    ASSERT_EQ(apply.status, 0) << apply.err;
    ASSERT_EQ(series58.saved().gas, "M40");
    const ZqvRun undo = Zqv({"undo", "--yes", "-p", Port(series58)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(series58.saved(), savedBefore);
}

// "changed" is what the flowmeter acknowledged: a refused field is listed as refused.
TEST_F(ZqvHistory, TheListingCallsARefusedFieldRefused)
{
    flowmeter.refuse("SAS");
    const ZqvRun apply = Zqv(
        {"apply", "--yes", "-p", Port(flowmeter),
         Write(
             "f.json",
             R"({"format": "zqvsetup/1", "settings": {"analog_span": 150, "gas": "Nitrogen"}})")});
    EXPECT_EQ(apply.status, 4);
    EXPECT_EQ(flowmeter.saved().analogSpan, 200);
    const ZqvRun list = Zqv({"history"});
    EXPECT_TRUE(
        list.out.ends_with("  apply  refused fields: gas Oxygen -> Nitrogen; analog_span "
                           "refused: ERR05\n"))
        << list.out;
}

TEST_F(ZqvHistory, HistoryListsNewestFirstFiltersAndWritesTheSettingsBefore)
{
    ZqvRun list = Zqv({"history"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(Zqv({"history", "--json"}).out, "[\n]\n");

    sim::PtyFlowmeter other;
    other.setIdentity({"59-000002", "5975", "01/01/2026"});
    const QString file = Write("f.json", kRateAndGas);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), file}).status, 0);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(other), file}).status, 0);
    {
        std::ofstream damaged(HistoryPath().toStdString(), std::ios::app);
        damaged << "{\"time\": \"2026-\n";
    }

    list = Zqv({"history"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.err, "zqv: warning: " + HistoryPath().toStdString() +
                            ":3: not a history record; skipped\n");
    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const std::string second = "2  " + records[0].time + "  " + Port(flowmeter).toStdString() +
                               "  59-315620  5975  apply  applied: gas Oxygen -> Nitrogen, "
                               "sample_rate 250 -> 100\n";
    EXPECT_TRUE(list.out.starts_with("1  " + records[1].time + "  " + Port(other).toStdString() +
                                     "  59-000002  "))
        << list.out;
    EXPECT_TRUE(list.out.ends_with(second)) << list.out;

    EXPECT_EQ(Zqv({"history", "--serial", "59-315620"}).out, "1" + second.substr(1));
    EXPECT_EQ(Zqv({"history", "--port", Port(flowmeter)}).out, "1" + second.substr(1));
    const ZqvRun json = Zqv({"history", "-n", "1", "--json"});
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    ASSERT_EQ(array.size(), 1);
    HistoryRecord listed = records[1];
    listed.link.hash.clear();  // the line's own hash is no part of it
    EXPECT_EQ(RecordFromJson(array[0].toObject()), listed);

    // The settings before a change, as a file that apply takes: the flowmeter back as it was.
    const QString before = dir.filePath("before.json");
    ASSERT_EQ(Zqv({"history", "--show", "2", "-o", before}).status, 0);
    ASSERT_EQ(Zqv({"apply", "--yes", "-p", Port(flowmeter), before}).status, 0);
    EXPECT_EQ(flowmeter.saved().sampleRate, 250);
    EXPECT_EQ(flowmeter.saved().gas, sim::Flowmeter(sim::Model::Series597).saved.gas);
    EXPECT_EQ(Zqv({"history", "--show", "9"}).status, 2);
}

// Eight zqv processes, each changing its own flowmeter again and again, append at once. A few
// runs each: the history's own test appends 50 times from each of eight processes, where a
// run costs a millisecond and not half a second.
TEST_F(ZqvHistory, EightAppliesAtOnceLoseAndMixNoRecord)
{
    constexpr int kMeters = 8;
    constexpr int kRuns = 5;
    std::vector<std::unique_ptr<sim::PtyFlowmeter>> meters;
    for (int i = 0; i < kMeters; ++i) {
        meters.push_back(std::make_unique<sim::PtyFlowmeter>());
        meters.back()->setIdentity({"SN-" + std::to_string(i), "5975", "01/01/2026"});
    }
    const QString file = Write("f.json", kRateAndGas);
    std::vector<std::jthread> loops;
    std::vector<std::string> failures(kMeters);
    for (int i = 0; i < kMeters; ++i) {
        loops.emplace_back([&, i] {
            for (int run = 0; run < kRuns; ++run) {
                const ZqvRun apply = Zqv({"apply", "--yes", "-v", "-p", Port(*meters[i]), file});
                if (apply.status != 0)
                    failures[i] += "status " + std::to_string(apply.status) + ": " + apply.err;
            }
        });
    }
    loops.clear();
    EXPECT_EQ(failures, std::vector<std::string>(kMeters));

    const HistoryContents history = ReadHistory(HistoryPath());
    EXPECT_TRUE(history.warnings.empty());
    ASSERT_EQ(history.records.size(), std::size_t(kMeters * kRuns));
    std::map<std::string, int> perMeter;
    for (const HistoryRecord& record : history.records) ++perMeter[record.serialNumber];
    for (int i = 0; i < kMeters; ++i) EXPECT_EQ(perMeter["SN-" + std::to_string(i)], kRuns);
}

}  // namespace
}  // namespace zqv
