/*
 * Works the main window with real key presses over a simulated flowmeter to check that settings
 * can be saved to a file and opened from one. A test reads the flowmeter, queues its answers for
 * the file dialog and for message boxes, and only then presses Ctrl+S or Ctrl+O. Afterwards it
 * compares the boxes seen, the inputs, the files on disk and the transcript of commands the
 * flowmeter received. The last test runs the command-line program against a second simulator and
 * expects the same bytes the window sent to the first.
 */
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include "MainWindowTesting.h"
#include "setup/FormMessages.h"
#include "settingsfile/SettingsFile.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ZqvProgram.h"

namespace zqv::e2e {
namespace {

// Answers the next file dialog with a path, as the user would pick it; a file there is
// replaced as if the user said yes to the dialog's question.
void AnswerFileDialog(const QString& path)
{
    // Call this before the key press that opens the dialog: the tests check the outcome as soon as
    // that press returns, so nothing could answer later.
    WhenModalOpens<QFileDialog>(
        [path](QFileDialog& dialog) {
            // selectFile leaves the file name box alone while that box has the focus, as it
            // has once the shown dialog is active: a fast build gets there before the answer.
            if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
            // Without this option, accepting the name of an existing file in a save dialog would
            // open a second question on top of this one.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.selectFile(path);
            // QFileDialog declares accept protected while QDialog has it public, so the cast makes
            // the call legal and virtual dispatch still runs the file dialog's own version.
            static_cast<QDialog&>(dialog).accept();  // QFileDialog::accept, as its button does
        },
        Answer::UntilItCloses);
}

// A file that cannot be opened is recorded as a failure and read as empty text. ASSERT_TRUE is not
// possible here, as it needs a function that returns void.
std::string ReadText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

// Returns the full path for use in a file dialog. The text is on disk by the time the caller has
// the path, because the QFile closes when it goes out of scope. An existing file of that name is
// replaced.
QString WriteText(const QTemporaryDir& dir, const QString& name, const std::string& text)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
    return file.fileName();
}

class SettingsFiles : public MainWindowTest {
public:
    // The default model lets TEST_F build the fixture without arguments, while a derived fixture
    // can pass another one. Each test starts with a shown window that has read nothing yet.
    explicit SettingsFiles(sim::Model model = sim::Model::Series597)
        : MainWindowTest(ModelOptions(model))
    {
        StorePort(1);
        Show();
    }
    // The shortcuts act in the active window, as the user's keys do.
    void Shortcut(Qt::Key key)
    {
        QApplication::setActiveWindow(window.get());
        // A failed assertion leaves only this function: the key is not sent, but the calling test
        // carries on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), key, Qt::ControlModifier);
    }

    // Save Settings over a good file while writes fail: a box says why, and the file is as
    // it was, with no temporary beside it.
    void ExpectTheSaveToFailAndKeepTheFile(const QString& path, const std::string& cause,
                                           const std::function<void()>& spoil)
    {
        // Save is disabled until a Read has succeeded, so without this the shortcut would do
        // nothing.
        Read();
        // Written in the temporary folder first, then moved, since `path` may be on the small
        // disk. QFile::rename falls back to copy and remove when the two are on different file
        // systems.
        const QString older = WriteText(dir, "older.json", "a file saved before");
        ASSERT_TRUE(QFile::rename(older, path));
        // Listed once the good file is in place and before writes begin to fail. Hidden files
        // count too, so a leftover temporary with a leading dot would be noticed.
        const QStringList before =
            QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
        AnswerFileDialog(path);
        messages.Answer(QMessageBox::Ok);
        // `spoil` both makes the writes fail and presses Ctrl+S, which is why the dialog's and the
        // box's answers are queued above it.
        spoil();
        const std::vector<SeenMessage> seen = messages.TakeSeen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.toStdString(), "The settings could not be saved.\n" +
                                                  path.toStdString() + ": cannot write: " + cause);
        EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(ReadText(path), "a file saved before");
        QStringList after = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
        after.removeAll(".filler");  // what fills the small disk
        EXPECT_EQ(after.join(" ").toStdString(), before.join(" ").toStdString());
    }

    QTemporaryDir dir;
};

TEST_F(SettingsFiles, SaveAndOpenAreInTheWindowsActionsAndWaitForARead)
{
    QStringList names;
    for (QAction* action : window->actions()) {
        names << action->text() + " " + action->shortcut().toString();
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    // The list comparison fixes the order and the number of actions as well, so adding another
    // action to the window fails here.
    EXPECT_EQ(names, (QStringList{"Save Settings As... Ctrl+S", "Open Settings... Ctrl+O"}));
    Read();
    for (QAction* action : window->actions()) EXPECT_TRUE(action->isEnabled());
}

TEST_F(SettingsFiles, SaveWritesTheFormAsTheLastReadLeftIt)
{
    sim::Settings settings = flowmeter.current();
    // 77 is set in the flowmeter before the Read and 12 is typed after it, so the file shows which
    // of the two was saved.
    settings.analogSpan = 77;
    flowmeter.setCurrent(settings);
    Read();
    Type(control::kAnalogSpan, "12");  // an edit not sent is not what the Read found
    ASSERT_TRUE(window->form().lastRead());
    const FormTexts afterRead = window->form().lastRead()->texts;

    const QString path = dir.filePath("saved.json");
    AnswerFileDialog(path);
    Shortcut(Qt::Key_S);
    const auto saved = ReadSettingsFile(ReadText(path));
    // Checked first because std::get throws when the variant holds the other alternative.
    ASSERT_TRUE(std::holds_alternative<SettingsRecord>(saved)) << ReadText(path);
    const SettingsRecord& record = std::get<SettingsRecord>(saved);
    EXPECT_EQ(record.settings.at("analog_span"), "77");
    EXPECT_EQ(record.flowmeter, RecordFromForm(afterRead, "").flowmeter);
    EXPECT_FALSE(record.readAt.empty());
}

// A link left where the user saves, by someone who may write to that folder, would make us
// write a file of their choosing.
TEST_F(SettingsFiles, SaveNeverWritesThroughALink)
{
    Read();
    const QString target = dir.filePath("chosen-by-another.txt");
    const QString link = dir.filePath("saved.json");
    // The target does not exist, so the link dangles. If the save followed it, the target would
    // appear.
    ASSERT_TRUE(QFile::link(target, link));
    AnswerFileDialog(link);
    messages.Answer(QMessageBox::Ok);
    Shortcut(Qt::Key_S);

    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "The settings could not be saved.\n" + link +
                                ": a symbolic link; files are never written through one");
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(QFile::exists(target));
    // The link must also survive: a save that renamed a new file over it would leave the target
    // alone yet fail here.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST_F(SettingsFiles, ASaveOntoAFullDiskShowsWhyAndKeepsTheFileThatWasThere)
{
    testing::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ExpectTheSaveToFailAndKeepTheFile(QString::fromStdString(disk.File("saved.json")),
                                      "No space left on device", [&] {
                                          // Filled only now, because the older file has to fit on
                                          // the disk first.
                                          disk.Fill();
                                          Shortcut(Qt::Key_S);
                                      });
}

TEST_F(SettingsFiles, ASaveWhoseWritesFailAfterAFewBytesShowsWhyAndKeepsTheFileThatWasThere)
{
    ExpectTheSaveToFailAndKeepTheFile(dir.filePath("saved.json"), "File too large", [&] {
        // Needs a name: an unnamed temporary would be destroyed before the key press. The limit of
        // 10 bytes is shorter than even the 19 bytes of the older file.
        const testing::FileSizeLimit limit(10);
        Shortcut(Qt::Key_S);
    });
}

TEST_F(SettingsFiles, OpenPutsTheSettingsIntoTheInputsAndSendsNothingUntilSend)
{
    Read();
    const QString path = WriteText(dir, "open.json", R"({"format": "zqvsetup/1", "settings": {
        "gas": "Nitrogen", "sample_rate": 40, "flow_units": "Standard cm3/min",
        "scroll_mode": "Pressure Only"}})");
    // Drops the Read's commands, so that an empty transcript below means that opening the file
    // sent nothing.
    flowmeter.clearTranscript();
    AnswerFileDialog(path);
    Shortcut(Qt::Key_O);

    EXPECT_EQ(flowmeter.transcript(), "");
    EXPECT_EQ(List(control::kGasList)->currentText(), "Nitrogen");
    EXPECT_EQ(Edit(control::kSampleRate)->text(), "40");
    EXPECT_EQ(List(control::kUnitsList)->currentText(), "Standard cm3/min");
    EXPECT_EQ(List(control::kScrollModeList)->currentText(), "Pressure Only");
    EXPECT_FALSE(Enabled(control::kScrollRate));  // the pick's own reaction
    EXPECT_TRUE(Enabled(control::kSend));
    EXPECT_TRUE(window->form().m_modified);

    messages.Answer(QMessageBox::Yes);
    Click(control::kSend);
    EXPECT_EQ(flowmeter.saved().sampleRate, 40);
    // Names from the file reach the flowmeter as its own codes: "Nitrogen" is saved as "6" and
    // "Pressure Only" as "P".
    EXPECT_EQ(flowmeter.saved().gas, "6");
    EXPECT_EQ(flowmeter.saved().scrollMode, "P");
}

// Open checks what zqv apply checks: another series is turned away, and another flowmeter's
// file goes into the form only once the user says so.
TEST_F(SettingsFiles, OpenTurnsAwayAnotherSeriesAndAsksBeforeAnotherFlowmetersFile)
{
    Read();
    const FormTexts before = Taken();
    // The 58xx file carries the connected flowmeter's own serial number, so only the model number
    // can be the cause of the refusal.
    const std::string serial = RecordFromForm(before, {}).Identity("serial_number");
    const QString series58 = WriteText(dir, "58.json", R"({"format": "zqvsetup/1",
        "flowmeter": {"serial_number": ")" + serial + R"(", "model_number": "5812"},
        "settings": {"sample_rate": 40}})");
    AnswerFileDialog(series58);
    messages.Answer(QMessageBox::Ok);
    Shortcut(Qt::Key_O);
    std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.toStdString(),
              "The settings were not opened.\n" + series58.toStdString() +
                  ": it was read from a 58xx flowmeter (model 5812), and this one is a 5975");

    const QString other = WriteText(dir, "other.json", R"({"format": "zqvsetup/1",
        "flowmeter": {"serial_number": "ZQ-5970-0042", "model_number": "5970"},
        "settings": {"sample_rate": 40}})");
    // No has to come before Yes. After No the rate must not be 40, and once Yes has loaded the
    // file it would be 40 whatever a later No did.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        AnswerFileDialog(other);
        messages.Answer(answer);
        Shortcut(Qt::Key_O);
        seen = messages.TakeSeen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.toStdString(),
                  "These settings are of flowmeter ZQ-5970-0042 (model 5970), and the flowmeter "
                  "last read is " +
                      serial + " (model 5975).\nLoad them into the form anyway?");
        EXPECT_EQ(Edit(control::kSampleRate)->text() == "40", answer == QMessageBox::Yes);
    }
    // The transcript still holds the Read, so this looks for the command that would set rate 40
    // instead of expecting no traffic.
    EXPECT_EQ(flowmeter.transcript().find("SSR0040"), std::string::npos);
}

class SettingsFilesOn58xx : public SettingsFiles {
public:
    SettingsFilesOn58xx() : SettingsFiles(sim::Model::Series58) {}
};

TEST_F(SettingsFilesOn58xx, OpenRefusesWhatTheFlowmeterCannotTakeAndBadFiles)
{
    Read();
    const FormTexts before = Taken();
    struct Case {
        std::string text;
        std::string why;
    };
    // Each case is refused for one reason, and `why` is what follows the path in the box. The last
    // file holds 2 << 20, or 2,097,152, zeros, twice the 1 MiB limit.
    const Case cases[] = {
        {R"({"format": "zqvsetup/1", "settings": {"scroll_mode": "Flow Only"}})",
         "scroll_mode: this flowmeter has no display scroll modes"},
        {R"({"format": "zqvsetup/1", "settings": {"flow_units": "Volumetric cm3/min"}})",
         "flow_units: this flowmeter does not offer \"Volumetric cm3/min\""},
        {R"({"format": "zqvsetup/9"})",
         "format: \"zqvsetup/9\" is not a format this program reads; this program reads settings "
         "files of format \"zqvsetup/1\""},
        {R"({"format": "zqvsetup/1", "settings": {"sample_rate": 900, "sample_rate": 10}})",
         "settings: the key \"sample_rate\" is given twice"},
        {R"({"format": "zqvsetup/1", "read_at": ")" + std::string(2 << 20, '0') + "\"}",
         "larger than 1 MiB: not a settings file"},
    };
    for (const Case& c : cases) {
        const QString path = WriteText(dir, "refused.json", c.text);
        AnswerFileDialog(path);
        messages.Answer(QMessageBox::Ok);
        Shortcut(Qt::Key_O);
        const std::vector<SeenMessage> seen = messages.TakeSeen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.toStdString(),
                  "The settings were not opened.\n" + path.toStdString() + ": " + c.why);
        EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
    }
    // Compared after all the refusals, so a file that was partly loaded before its fault was found
    // would show up here.
    EXPECT_EQ(Taken(), before);
    EXPECT_FALSE(Enabled(control::kSend));
}

// The command line drives the same operations through its own window: its wire traffic is
// the window's, byte for byte.
struct TranscriptCase {
    // Becomes the end of the test's name, where GoogleTest accepts letters and digits but no
    // spaces or dashes.
    const char* name;
    sim::Model model;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; otherwise it
// would print the struct's raw bytes.
void PrintTo(const TranscriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class SameWire : public MainWindowTest, public ::testing::WithParamInterface<TranscriptCase> {
public:
    // GetParam is static and the parameter is set before the fixture is built, so it can be used
    // while the first base is still being constructed.
    SameWire() : MainWindowTest(ModelOptions(GetParam().model)) {}
};

TEST_P(SameWire, ZqvReadAndApplyWriteWhatTheWindowsReadAndSendWrite)
{
    QTemporaryDir dir;
    // The 58xx has no display scroll modes and would refuse the first file, so each series gets
    // settings that it can take.
    const std::string settings =
        GetParam().model == sim::Model::Series597
            ? R"({"format": "zqvsetup/1", "settings": {"gas": "Oxygen", "sample_rate": 40, "analog_zero": 0, "scroll_mode": "Flow - Pressure", "scroll_rate": 3}})"
            : R"({"format": "zqvsetup/1", "settings": {"gas": "Nitrogen", "sample_rate": 40, "analog_zero": 0, "display_update_rate": 900}})";
    const QString file = WriteText(dir, "f.json", settings);

    StorePort(1);
    Show();
    Read();
    const std::string windowRead = flowmeter.transcript();
    AnswerFileDialog(file);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    messages.Answer(QMessageBox::Yes);
    // Cleared after the file is opened, so that `windowSend` holds the Send alone.
    flowmeter.clearTranscript();
    Click(control::kSend);
    const std::string windowSend = flowmeter.transcript();
    // Guards the comparison below: a Send that stopped early could otherwise match an apply that
    // stopped at the same point.
    ASSERT_NE(windowSend.find("SAVE\r"), std::string::npos);

    // A second simulator of the same model, untouched by the window's Send, so the program meets
    // the state that the window met.
    sim::PtyFlowmeter other(ModelOptions(GetParam().model));
    const QString port = QString::fromStdString(other.devicePath());
    ASSERT_EQ(testing::RunZqv(ZQV_CLI, {"read", "--port", port}).status, 0);
    EXPECT_EQ(other.takeTranscript(), windowRead);
    const testing::ZqvRun apply =
        testing::RunZqv(ZQV_CLI, {"apply", "--yes", "--port", port, file});
    ASSERT_EQ(apply.status, 0) << apply.err;
    // Apply reads the flowmeter before it sends, hence the sum. The earlier read is not in it,
    // because takeTranscript above emptied the transcript.
    EXPECT_EQ(other.takeTranscript(), windowRead + windowSend);
}

// The last argument names the runs after the case, as in E2e/SameWire with the ending /Series58,
// instead of by index.
INSTANTIATE_TEST_SUITE_P(E2e, SameWire,
                         ::testing::Values(TranscriptCase{"Series58", sim::Model::Series58},
                                           TranscriptCase{"Series597", sim::Model::Series597}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zqv::e2e
