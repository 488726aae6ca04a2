// The window's history: a record of each Send and Restore defaults that wrote to the
// flowmeter, checked against what the simulated flowmeter received and kept, and the History
// dialog that lists them and loads the settings from before a change into the form.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <regex>
#include <QListWidget>
#include <QPlainTextEdit>

#include "MainWindowTesting.h"
#include "history/HistoryFile.h"
#include "history/OperationRecord.h"
#include "serial/PortAssignment.h"
#include "setup/FormMessages.h"
#include "tests/support/FileLines.h"
#include "tests/support/PdfText.h"
#include "tests/support/SettingCommands.h"
#include "tests/support/ZqvProgram.h"
#include "ui/HistoryDialog.h"

namespace zqv::e2e {
namespace {

using testing::SettingCommands;

// Opens the window with no history on disk, so the records a test finds are those it caused
// itself. Nothing is read from the flowmeter yet: a test does that itself or through SendChanges.
class History : public MainWindowTest {
public:
    History()
    {
        QFile::remove(HistoryPath());
        QFile::remove(HistoryPath() + ".1");
        StorePort(1);
        Show();
    }
    // Removes the whole folder, because some tests put a folder where the history file belongs and
    // QFile::remove does not delete folders. Everything beside the history goes too, so
    // HistoryPath() must lie in a folder used by the tests alone.
    ~History() override { QDir(QFileInfo(HistoryPath()).absolutePath()).removeRecursively(); }

    // Reads the file anew at each call, so it must be called after the operation whose record is
    // wanted.
    std::vector<HistoryRecord> Records() const { return ReadHistory(HistoryPath()).records; }

    // Reads, changes the sample rate and the gas, and sends: the flowmeter kept them.
    Settings SendChanges()
    {
        Read();
        // Taken between the Read and the edits: lastRead() needs a Read first, and the returned
        // settings are what the record should hold as `before`.
        const Settings before = SettingsOfForm(window->form().lastRead()->texts);
        Type(control::kSampleRate, "100");
        Pick(control::kGasList, "Nitrogen");
        // From here the transcript holds the Send alone, and callers compare it with the commands
        // in the record.
        flowmeter.clearTranscript();
        messages.Answer(QMessageBox::Yes);
        Click(control::kSend);
        return before;
    }

    // Gives the first action whose text matches exactly, dots included. With no match it records a
    // failure and returns null.
    QAction* Action(const QString& text) const
    {
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }

    // Opens the History dialog and runs `act` in it, then closes it.
    void InHistoryDialog(std::function<void(HistoryDialog&)> act)
    {
        bool shown = false;
        // Set up before the trigger below, which returns only once the dialog has closed. The
        // lambda can therefore use `shown` and `act` by reference.
        WhenModalOpens<HistoryDialog>([&](HistoryDialog& dialog) {
            shown = true;
            act(dialog);
            // Ends the dialog's event loop; without it the trigger would not return.
            dialog.reject();
        });
        Action("History...")->trigger();
        // If the dialog never opened, the checks inside `act` would be skipped in silence; this
        // makes that a failure.
        EXPECT_TRUE(shown);
    }

    // Holds the PDFs the tests write; QTemporaryDir deletes it with the fixture.
    QTemporaryDir dir;
};

TEST_F(History, ASendIsRecordedAsTheFlowmeterReceivedAndKeptIt)
{
    const Settings before = SendChanges();
    ASSERT_EQ(flowmeter.saved().sampleRate, 100);

    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    const HistoryRecord& record = records[0];
    EXPECT_EQ(record.program, "ZQVsetup");
    EXPECT_EQ(record.operation, "send");
    EXPECT_EQ(record.port, "COM1");
    EXPECT_EQ(record.device, DevicePathForPort(1));
    // The form's text has a caption and a carriage return before the number, so the expected value
    // is taken through RecordFromForm, which gives the bare number.
    EXPECT_EQ(record.serialNumber, RecordFromForm(Taken(), {}).Identity("serial_number"));
    // The comparison above would also hold if both sides were empty.
    EXPECT_FALSE(record.serialNumber.empty());
    EXPECT_EQ(record.before, before);
    // The record's own list is held against what the simulated flowmeter received, so a command
    // recorded but not sent, or sent but not recorded, fails.
    EXPECT_EQ(record.commands, SettingCommands(flowmeter.transcript()));
    EXPECT_EQ(record.sent.at("sample_rate"), "100");
    EXPECT_EQ(record.sent.at("gas"), "Nitrogen");
    EXPECT_EQ(record.fields.at("sample_rate"), "acknowledged");
    EXPECT_EQ(record.saved, "saved");
    EXPECT_EQ(record.outcome, "saved");
    const std::vector<ChangedField> changed = ChangedFields(record);
    // Only the two settings that differ are listed, as key, old value and new value, with gas
    // ahead of sample_rate. The settings sent unchanged do not appear.
    EXPECT_EQ(changed,
              (std::vector<ChangedField>{{"gas", before.at("gas"), "Nitrogen"},
                                         {"sample_rate", before.at("sample_rate"), "100"}}));
}

TEST_F(History, ARefusedSaveIsRecordedAsNotConfirmed)
{
    flowmeter.refuse("SAVE");
    Read();
    const sim::Settings savedBefore = flowmeter.saved();
    Type(control::kSampleRate, "100");
    flowmeter.clearTranscript();
    messages.Answer(QMessageBox::Yes);
    messages.Answer(QMessageBox::Ok);
    Click(control::kSend);
    ASSERT_EQ(messages.TakeSeen().back().text, QString::fromLatin1(text::kSaveNotConfirmed));

    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].saved, "not confirmed");
    EXPECT_EQ(records[0].commands, SettingCommands(flowmeter.transcript()));
    // `commands` lists what was sent, so the refused SAVE is in it; that it failed is told by
    // `saved` alone.
    EXPECT_EQ(records[0].commands.back(), "SAVE");
    EXPECT_EQ(flowmeter.saved(), savedBefore);
}

TEST_F(History, RestoreDefaultsRecordsWhatItReadBack)
{
    // Leaves a first record, so the restore is records[1], and gives the restore a starting point
    // that differs from the first Read.
    SendChanges();
    flowmeter.clearTranscript();
    messages.Answer(QMessageBox::Yes);
    Click(control::kDefault);

    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const HistoryRecord& restore = records[1];
    EXPECT_EQ(restore.operation, "default");
    EXPECT_EQ(restore.commands, SettingCommands(flowmeter.transcript()));
    // Restore defaults takes no values from the form, so there is nothing to list as sent; what
    // the flowmeter holds afterwards is in `after`.
    EXPECT_TRUE(restore.sent.empty());
    ASSERT_TRUE(restore.after);
    EXPECT_EQ(*restore.after, SettingsOfForm(window->form().lastRead()->texts));
    // It started from what the Send left, not from the Read before the Send.
    ASSERT_TRUE(restore.before);
    EXPECT_EQ(restore.before->at("sample_rate"), "100");
    EXPECT_EQ(restore.before->at("gas"), "Nitrogen");
}

// A field the flowmeter refused is no change: not in the record's changes, not in what the
// window takes the flowmeter to hold for the next Send's record, and not listed as changed.
TEST_F(History, ARefusedFieldIsNoChangeInTheRecordsOrTheDialog)
{
    // SAS is the command that sets the analog span. The other commands still succeed, so one Send
    // has both accepted and refused fields.
    flowmeter.refuse("SAS");
    Read();
    // Kept before 150 is typed over it: this is the span that the flowmeter and the second record
    // must still show.
    const std::string span = Edit(control::kAnalogSpan)->text().toStdString();
    Type(control::kAnalogSpan, "150");
    Type(control::kSampleRate, "100");
    messages.Answer(QMessageBox::Yes);
    Click(control::kSend);
    ASSERT_EQ(flowmeter.saved().analogSpan, std::stoi(span));
    Type(control::kSampleRate, "120");
    messages.Answer(QMessageBox::Yes);
    Click(control::kSend);

    const std::vector<HistoryRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields.at("analog_span"), "refused: ERR05");
    // The rate went from 250 to 100 and is listed. The span was sent as 150 but refused, so it is
    // left out.
    EXPECT_EQ(ChangedFields(records[0]),
              (std::vector<ChangedField>{{"sample_rate", "250", "100"}}));
    ASSERT_TRUE(records[1].before);
    // The second record starts from the accepted part of the first Send: the old span, not 150,
    // but the new rate, 100.
    EXPECT_EQ(records[1].before->at("analog_span"), span);
    EXPECT_EQ(records[1].before->at("sample_rate"), "100");

    const QString details = HistoryDetails(records[0]);
    EXPECT_TRUE(details.contains("Changed:\n  sample_rate 250 -> 100\n")) << details.toStdString();
    // The span may appear in the details with its refusal, but not as a change to 150.
    EXPECT_FALSE(details.contains("analog_span " + QString::fromStdString(span) + " -> 150"));
    EXPECT_TRUE(details.contains("analog_span: refused: ERR05"));
}

TEST_F(History, NothingIsRecordedOfAReadOrASendDeclined)
{
    Read();
    Type(control::kSampleRate, "100");
    messages.Answer(QMessageBox::No);
    Click(control::kSend);
    // The fixture removed the file, so its absence shows that neither the Read nor the declined
    // Send wrote even an empty history.
    EXPECT_FALSE(QFile::exists(HistoryPath()));
}

TEST_F(History, AHistoryThatCannotBeWrittenStopsNothingAndIsToldOnce)
{
    ASSERT_TRUE(QDir().mkpath(HistoryPath()));  // a folder where the file should be
    Read();
    Type(control::kSampleRate, "100");
    messages.Answer(QMessageBox::Yes);
    messages.Answer(QMessageBox::Ok);
    Click(control::kSend);

    // The Send went through to the flowmeter although its record could not be written.
    EXPECT_EQ(flowmeter.saved().sampleRate, 100);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    // One box is the confirmation and the other the warning, so the failed write is told a single
    // time.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, QString(kNotRecorded));
    EXPECT_EQ(seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[1].informativeText, HistoryPath() + ": cannot open: Is a directory");
}

TEST_F(History, TheRecordIsWrittenBeforeTheOperationTellsItsOutcome)
{
    ASSERT_TRUE(QDir().mkpath(HistoryPath()));
    flowmeter.refuse("SAVE");
    Read();
    Type(control::kSampleRate, "100");
    // Three boxes are expected: the confirmation gets Yes, then the two warnings get Ok.
    for (int box = 0; box < 3; ++box)
        messages.Answer(box == 0 ? QMessageBox::Yes : QMessageBox::Ok);
    Click(control::kSend);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 3u);
    // The order is the point: the failed write is told at seen[1], ahead of the outcome at
    // seen[2], so the record is attempted before the user is kept waiting by the outcome's box.
    EXPECT_EQ(seen[1].text, QString(kNotRecorded));
    EXPECT_EQ(seen[2].text, QString::fromLatin1(text::kSaveNotConfirmed));
}

TEST_F(History, TheDialogLoadsTheSettingsFromBeforeAChangeIntoTheForm)
{
    const Settings before = SendChanges();
    ASSERT_FALSE(window->form().m_modified);

    QAction* history = nullptr;
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == "History...") history = action;
    ASSERT_NE(history, nullptr);
    bool shown = false;
    WhenModalOpens<HistoryDialog>([&](HistoryDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.list()->count(), 1);
        EXPECT_TRUE(dialog.details()->toPlainText().contains(
            QString::fromStdString("sample_rate " + before.at("sample_rate") + " -> 100")));
        EXPECT_TRUE(dialog.loadButton()->isEnabled());
        // Return on the list must load the record and close the dialog by itself. If it does not,
        // the reject() below ends the modal loop so that the test fails instead of hanging.
        QTest::keyClick(dialog.list(), Qt::Key_Return);  // the list's row activated
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.reject();
        }
    });
    history->trigger();
    ASSERT_TRUE(shown);

    EXPECT_EQ(Edit(control::kSampleRate)->text().toStdString(), before.at("sample_rate"));
    EXPECT_EQ(List(control::kGasList)->currentText().toStdString(), before.at("gas"));
    // Loading counts as an edit: the form now differs from what the flowmeter holds, and Send must
    // be enabled to write it back.
    EXPECT_TRUE(window->form().m_modified);
    EXPECT_TRUE(Enabled(control::kSend));
    EXPECT_EQ(flowmeter.saved().sampleRate, 100);  // nothing is sent until Send
}

// A record's settings before come from a file anyone can edit, and may be of any flowmeter:
// Load into form checks them as Open Settings checks a file, with the same boxes.
TEST_F(History, LoadIntoFormChecksARecordAsOpenSettingsChecksAFile)
{
    Read();
    const FormTexts read = Taken();
    // A complete set of settings from this flowmeter. Each case alters only a few of them, so that
    // only the intended check can object.
    const Settings asRead = SettingsOfForm(window->form().lastRead()->texts);
    const QString anotherMeter = QString::fromStdString(
        "These settings are of flowmeter ZQ-5970-0042 (model 5970), and the flowmeter last read "
        "is " +
        RecordFromForm(read, {}).Identity("serial_number") +
        " (model 5975).\nLoad them into the form anyway?");
    struct Case {
        const char* serial;
        const char* model;
        // Applied over the settings as read: an empty value takes the key out of the record, any
        // other value replaces it.
        Settings changed;
        QMessageBox::StandardButton answer;
        QString told;
        bool loaded;
    };
    // The first two rows are one record answered No and then Yes, since a different serial number
    // only asks. The last two carry the serial number of the flowmeter read, so that question does
    // not come up; they are refused outright, one for its 58xx model, the other because 99999 is
    // above 1000.
    const Case cases[] = {
        {"ZQ-5970-0042", "5970", {{"analog_span", "150"}}, QMessageBox::No, anotherMeter, false},
        {"ZQ-5970-0042", "5970", {{"analog_span", "150"}}, QMessageBox::Yes, anotherMeter, true},
        {"59-315620",
         "5812",
         {{"gas", "Air/Oxygen Mixture"}, {"o2_percent", "40"}, {"scroll_mode", ""}},
         QMessageBox::Ok,
         "The settings were not loaded.\nit was read from a 58xx flowmeter (model 5812), and this "
         "one is a 5975",
         false},
        {"59-315620",
         "5975",
         {{"sample_rate", "99999"}},
         QMessageBox::Ok,
         "The settings were not loaded.\nsettings.sample_rate: 99999 is not an integer from 1 to "
         "1000",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        window->form().TakeForm();
        // Puts back the texts of the Read, so that the 150 loaded by the second case does not
        // reach the third. The cast assigns only the FormTexts part, which is why m_modified is
        // cleared separately.
        static_cast<FormTexts&>(window->form()) = read;
        window->form().ShowForm();
        window->form().m_modified = false;
        // Leaves the new record as the only one, so the load button acts on it without a row being
        // picked.
        QFile::remove(HistoryPath());
        HistoryRecord record = NewRecord("zqv", "apply");
        record.serialNumber = c.serial;
        record.modelNumber = c.model;
        record.before = asRead;
        for (const auto& [key, value] : c.changed) {
            if (value.empty())
                record.before->erase(key);
            else
                (*record.before)[key] = value;
        }
        record.saved = "saved";
        // AppendRecord gives the error as text; an empty string means the record was written.
        ASSERT_EQ(AppendRecord(HistoryPath(), record), "");

        messages.Answer(c.answer);
        WhenModalOpens<HistoryDialog>([&](HistoryDialog& dialog) {
            QTest::mouseClick(dialog.loadButton(), Qt::LeftButton);
            // The click returns after the message box has been answered. By then a load has closed
            // the dialog, while a refusal or a No leaves it open.
            EXPECT_EQ(dialog.isVisible(), !c.loaded);
            if (dialog.isVisible()) dialog.reject();
        });
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == "History...") action->trigger();
        const std::vector<SeenMessage> seen = messages.TakeSeen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.told);
        EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
        // Compares two truth values: the box must show 150 when the record was loaded and must not
        // when it was refused or declined.
        EXPECT_EQ(Edit(control::kAnalogSpan)->text() == "150", c.loaded);
        EXPECT_EQ(window->form().m_modified, c.loaded);
    }
}

// The History dialog's record of a Send is the record zqv writes of the same change: the same
// pages, with the operator the dialog's field names.
TEST_F(History, TheDialogSavesTheRecordOfTheSelectedChangeAsZqvWritesIt)
{
    const Settings before = SendChanges();
    const QString path = dir.filePath("window.pdf");
    QString proposed;
    InHistoryDialog([&](HistoryDialog& dialog) {
        EXPECT_TRUE(dialog.recordButton()->isEnabled());
        // isVisibleTo asks whether the warning would show along with the dialog, so the answer
        // does not depend on the dialog being on screen.
        EXPECT_FALSE(dialog.chainWarning()->isVisibleTo(&dialog));
        // The field starts with the account name in the record; the test types another name over
        // it so that the PDF must show both.
        EXPECT_EQ(dialog.operatorField()->text().toStdString(), Records().at(0).user);
        dialog.operatorField()->setText("B. Operator");
        // Queued before the click that opens the file dialog. It also stores the file name the
        // dialog proposed, which is checked afterwards.
        AnswerFileDialog(path, &proposed);
        dialog.recordButton()->click();
    });
    const HistoryRecord record = Records().at(0);
    EXPECT_EQ(proposed.toStdString(), "59-315620_" + record.time.substr(0, 10) + ".pdf");
    const std::string text = testing::PdfText(path);
    EXPECT_NE(text.find("Send"), std::string::npos) << text;
    EXPECT_NE(text.find("B. Operator (account " + record.user + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("Record " + record.link.hash.substr(0, 12)), std::string::npos) << text;
    EXPECT_EQ(testing::PdfInfo(path, "Creator"), "ZQVsetup " + record.version);

    const QString byZqv = dir.filePath("zqv.pdf");
    // The history holds one record, so the 1 picks the change the dialog saved; the same operator
    // is given because the name is printed on the pages.
    const testing::ZqvRun run =
        testing::RunZqv(ZQV_CLI, {"record", "1", "--operator", "B. Operator", "-o", byZqv});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::PdfText(byZqv), text);
    // The spaces between columns may vary, so the pattern takes one or more. It wants the row
    // marked with an asterisk, with the old rate before the new one, 100.
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\* Sample rate \(ms\) +)" + before.at("sample_rate") + " +100 ")))
        << text;
}

TEST_F(History, TheDialogWarnsOfALinkThatDoesNotHold)
{
    SendChanges();
    Type(control::kSampleRate, "120");
    messages.Answer(QMessageBox::Yes);
    Click(control::kSend);
    ASSERT_EQ(Records().size(), 2u);
    std::vector<std::string> lines = testing::FileLines(HistoryPath());
    // Turns "send" into "Send" inside the first record. The line keeps its length and can still be
    // read, but it no longer matches the hash that the second record holds of it.
    lines[0][lines[0].find("\"send\"") + 1] = 'S';
    testing::RewriteLines(HistoryPath(), lines);
    InHistoryDialog([&](HistoryDialog& dialog) {
        EXPECT_TRUE(dialog.chainWarning()->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.chainWarning()->text().toStdString(),
                  "Warning: " + HistoryPath().toStdString() +
                      ":2: does not follow line 1: the history was changed after it was written");
    });
}

// After a change, the context menu offers its record, under the name the dialog proposes.
TEST_F(History, TheLastChangesRecordIsOfferedAfterIt)
{
    // The pointer is kept for the whole test: the same action is disabled at first and becomes
    // enabled after the change.
    QAction* last = Action("Save Record of the Last Change as PDF...");
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->isEnabled());
    Read();
    EXPECT_FALSE(last->isEnabled()) << "a Read changes nothing";
    SendChanges();
    EXPECT_TRUE(last->isEnabled());
    const QString path = dir.filePath("last.pdf");
    QString proposed;
    // This action opens the file dialog directly, without the History dialog, so the answer must
    // be waiting before the trigger.
    AnswerFileDialog(path, &proposed);
    last->trigger();
    const HistoryRecord record = Records().at(0);
    EXPECT_EQ(proposed.toStdString(), "59-315620_" + record.time.substr(0, 10) + ".pdf");
    const std::string text = testing::PdfText(path);
    EXPECT_NE(text.find("Record " + record.link.hash.substr(0, 12)), std::string::npos) << text;
    // The page also prints the link to the record before, which ties the PDF to its place in the
    // history.
    EXPECT_NE(text.find("SHA-256 " + record.link.previous), std::string::npos) << text;
}

}  // namespace
}  // namespace zqv::e2e
