/*
 * Implements the main setup window: it moves texts between the controls and m_form, runs Read,
 * Send and Restore defaults, and handles settings files, history and closing. A button click goes
 * through RunOperation to m_form, which works back on the controls through the SetupWindow
 * overrides here, such as ShowForm, ShowMessage and ShowProgress. m_operationRunning, m_cancel and
 * m_closeAfterOperation tie an operation to the events that arrive while it runs. The last Read
 * held by m_form decides whether settings can be saved or loaded, and a change recorded by
 * SettingsOperationEnded is what the PDF command later saves.
 */
#include "CZQVsetupDlg.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "AppIcon.h"
#include "CAboutDlg.h"
#include "CSettings.h"
#include "history/HistoryChain.h"
#include "history/HistoryFile.h"
#include "HelpBox.h"
#include "HistoryDialog.h"
#include "ui/builder/Latin1.h"
#include "ui/builder/NumberKeyFilter.h"
#include "Tooltips.h"
#include "profile/StoredPort.h"
#include "res/DialogTemplate.h"
#include "res/StringTable.h"
#include "serial/PortAssignment.h"
#include "settingsfile/FileFit.h"
#include "settingsfile/SettingsFile.h"
#include "settingsfile/SettingsFileIo.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"
#include "setup/OperationFrame.h"

namespace zqv {
namespace {

using namespace control;

// The identity labels keep the form's text, carriage return included, in this property; what
// they display has the value on the line below the caption.
constexpr char kFormTextProperty[] = "formText";

// ConnectControls reports text changes in these boxes to the form. TakeForm and ShowForm name the
// same six one by one, so an edit box added here has to be added there too.
constexpr int kEdits[] = {kSampleRate, kDisplayUpdateRate, kAnalogSpan,
                          kAnalogZero, kO2Percent,         kScrollRate};

// How long the title says that a Read was cancelled.
constexpr int kCancelledShownMs = 3000;

constexpr char kClosePrompt[] =
    "Are you sure you want to close?\n\nThe changes have not been saved.";

// The captions that name each input, for screen readers and UI automation.
struct InputLabel {
    int control;
    const char* label;
};
// LabelInputs compares these texts whole with the labels of the dialog. A caption reworded in the
// template but not here leaves its label without a buddy, while the input keeps the old words as
// its accessible name.
constexpr InputLabel kInputLabels[] = {
    {kGasList, "Gas"},
    {kSampleRate, "Sample Rate (ms)"},
    {kUnitsList, "Flow Units"},
    {kAnalogSpan, "Analog Span (L/min)"},
    {kAnalogZero, "Analog Zero (mV)"},
    {kDisplayUpdateRate, "Display Update Rate (ms)"},
    {kScrollModeList, "Display Scroll Mode"},
    {kO2Percent, "% O2"},
    {kScrollRate, "updates"},
};

// Gives an empty text when nothing is selected. ShowListText ignores an empty text, so sending the
// result back does not disturb the selection.
std::string ListText(const QComboBox& list)
{
    return list.currentIndex() < 0 ? std::string() : ToLatin1(list.currentText());
}

// Selects the first item that begins with the text, ignoring case: "n2" selects the first item
// starting with "N2". When none matches, the selection stays as it was.
void ShowListText(QComboBox& list, const std::string& text)
{
    if (text.empty()) return;  // Qt's prefix search would find item 0
    const int index = list.findText(FromLatin1(text), Qt::MatchStartsWith);
    if (index >= 0) list.setCurrentIndex(index);
}

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
    }
    // Reached only by a value outside the four enumerators, since each of those returns from the
    // switch.
    return QMessageBox::NoIcon;
}

}  // namespace

// m_form gets this window as its SetupWindow and m_recording as its line, so m_recording has to be
// declared before m_form in the class. The body wires up the controls and actions; the form's
// texts are first shown in OnInitDialog.
CZQVsetupDlg::CZQVsetupDlg(QWidget* parent)
    : TemplateDialog(res::kMainDialog, parent), m_form(*this, m_recording)
{
    // Its own taskbar entry, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // A key has to pass each event filter on the box. A filter already there that drops the minus
    // sign would go on doing so, hence the old ones are deleted before the new one is installed.
    if (auto* zero = GetDlgItemAs<QLineEdit>(kAnalogZero)) {
        // Its range is -100 to 100: the keyboard may also put one minus sign in front.
        qDeleteAll(zero->findChildren<NumberKeyFilter*>(Qt::FindDirectChildrenOnly));
        zero->installEventFilter(new NumberKeyFilter(zero, NumberKeyFilter::kLeadingMinus));
    }
    // Kept because ShowProgress and RunOperation write over the window title and need the plain
    // one to build on and to go back to.
    m_title = windowTitle();
    LabelInputs();
    ConnectControls();

    // Added to the window as well as to its context menu, so that the shortcuts work
    // anywhere in it.
    m_saveAction = new QAction(tr("Save Settings As..."), this);
    m_saveAction->setShortcut(QKeySequence::Save);
    connect(m_saveAction, &QAction::triggered, this, &CZQVsetupDlg::OnSaveSettings);
    m_openAction = new QAction(tr("Open Settings..."), this);
    m_openAction->setShortcut(QKeySequence::Open);
    connect(m_openAction, &QAction::triggered, this, &CZQVsetupDlg::OnOpenSettings);
    addActions({m_saveAction, m_openAction});
    // The context menu's alone: it needs no Read.
    m_historyAction = new QAction(tr("History..."), this);
    connect(m_historyAction, &QAction::triggered, this, &CZQVsetupDlg::OnHistory);
    m_lastRecordAction = new QAction(tr("Save Record of the Last Change as PDF..."), this);
    // Stays disabled until SettingsOperationEnded has a record to offer. UpdateFileActions leaves
    // this action alone, as it does not depend on a Read.
    m_lastRecordAction->setEnabled(false);
    connect(m_lastRecordAction, &QAction::triggered, this, &CZQVsetupDlg::OnSaveLastRecord);
    UpdateFileActions();
}

// The override cursor belongs to the application, so a wait cursor still pushed here would outlast
// the window. One EndWaitCursor is run for each Begin that was not matched.
CZQVsetupDlg::~CZQVsetupDlg()
{
    while (m_waitCursorDepth > 0) EndWaitCursor();
}

bool CZQVsetupDlg::OnInitDialog()
{
    m_form.ShowForm();

    // The window manager's menu cannot be extended here: the About item lives in the
    // window's context menu (contextMenuEvent).
    setWindowIcon(AppIcon());

    m_form.m_serialNumber = text::kSerialNumberCaption;
    m_form.m_modelNumber = text::kModelNumberCaption;
    m_form.m_calDate = text::kCalDateCaption;
    m_form.ShowForm();

    ApplyTooltips(*this);

    // The outcome of the dialog is not looked at: the user may cancel it, which stores nothing,
    // and the window opens all the same. Code that uses the stored port must therefore expect a
    // value that is no port number.
    if (!IsPortNumber(StoredPort())) {
        CSettings settings;
        settings.DoModal();
    }

    // Send and the nine inputs start disabled, because no flowmeter has been read yet. The form
    // can turn them on later through EnableControl.
    for (int disabled : {kSend, kScrollRate, kO2Percent, kScrollModeList, kUnitsList, kGasList,
                         kAnalogSpan, kSampleRate, kDisplayUpdateRate, kAnalogZero}) {
        EnableControl(disabled, false);
    }
    return true;  // the focus goes to the first enabled tab stop, Default
}

void CZQVsetupDlg::ConnectControls()
{
    // A button that the template does not have is passed over, so its slot is simply not
    // connected.
    const auto onClick = [this](int id, auto slot) {
        if (auto* button = GetDlgItemAs<QPushButton>(id))
            connect(button, &QPushButton::clicked, this, slot);
    };
    // Each operation ends with the warnings its report calls for.
    const auto warnAfter = [this](Activity operation) {
        // Reads the report at the moment of the call, so it has to follow the operation. It is
        // called inside RunOperation, which means a close asked for while the warnings are up
        // waits until they are answered.
        ShowOperationWarnings(*this, m_form.lastReport(), operation);
    };
    onClick(kDefault, [this, warnAfter] {
        RunOperation([&] {
            m_form.RestoreDefaults();
            warnAfter(Activity::RestoringDefaults);
        });
        // Save and Open depend on whether the form holds a last Read, so they are brought up to
        // date after the operation, whether it finished or was cancelled.
        UpdateFileActions();
    });
    onClick(kRead, [this, warnAfter] {
        RunOperation([&] {
            m_form.ReadSettings();
            warnAfter(Activity::Reading);
        });
        UpdateFileActions();
    });
    onClick(kComPort, [this] { CSettings(this).DoModal(); });
    onClick(kSend, [this, warnAfter] {
        RunOperation([&] {
            m_form.SendSettings();
            warnAfter(Activity::Sending);
        });
    });
    onClick(kAbout, [this] { OnAbout(); });
    onClick(kHelp, [this] { HelpBox(this).DoModal(); });
    onClick(kClose, [this] { OnCloseButton(); });

    // activated: the user's own picks only, never the program's.
    connect(List(kGasList), &QComboBox::activated, this, [this] { m_form.OnGasPicked(); });
    connect(List(kScrollModeList), &QComboBox::activated, this,
            [this] { m_form.OnScrollModePicked(); });
    connect(List(kUnitsList), &QComboBox::activated, this, [this] { m_form.OnUnitsPicked(); });
    // Unlike activated, textChanged also fires when the program sets the text. ShowForm therefore
    // blocks the boxes' signals while it fills them, or its own texts would count as edits.
    for (int id : kEdits) {
        connect(GetDlgItemAs<QLineEdit>(id), &QLineEdit::textChanged, this,
                [this] { m_form.OnEditChanged(); });
    }
}

void CZQVsetupDlg::LabelInputs()
{
    const auto labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (const InputLabel& input : kInputLabels) {
        QWidget* control = GetDlgItem(input.control);
        if (!control) continue;
        control->setAccessibleName(QString::fromLatin1(input.label));
        for (QLabel* label : labels) {
            if (label->text() == QLatin1String(input.label)) label->setBuddy(control);
        }
    }
    // The name is copied once. A button whose text is changed later would need its accessible name
    // set again.
    for (auto* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAccessibleName(button->text());
}

QComboBox* CZQVsetupDlg::List(int control) const
{
    return GetDlgItemAs<QComboBox>(control);
}

// --- transfers --------------------------------------------------------------------------

void CZQVsetupDlg::TakeForm(FormTexts& form)
{
    // The controls used here are dereferenced without a check, so the template has to contain each
    // one that this method and ShowForm name.
    const auto edit = [this](int id) { return ToLatin1(GetDlgItemAs<QLineEdit>(id)->text()); };
    // Takes the stored form text rather than the displayed one, in which ShowForm has turned
    // carriage returns into line feeds. A label that was never filled has no such property and
    // gives an empty text.
    const auto label = [this](int id) {
        return GetDlgItem(id)->property(kFormTextProperty).toByteArray().toStdString();
    };
    form.m_gas = ListText(*List(kGasList));
    form.m_calDate = label(kCalDate);
    form.m_flowUnits = ListText(*List(kUnitsList));
    form.m_analogSpan = edit(kAnalogSpan);
    form.m_sampleRate = edit(kSampleRate);
    form.m_displayUpdateRate = edit(kDisplayUpdateRate);
    form.m_analogZero = edit(kAnalogZero);
    form.m_modelNumber = label(kModelNumber);
    form.m_serialNumber = label(kSerialNumber);
    form.m_o2Percent = edit(kO2Percent);
    form.m_scrollMode = ListText(*List(kScrollModeList));
    form.m_scrollRate = edit(kScrollRate);
}

// The reverse of TakeForm. Edit boxes and lists are filled with their signals blocked, so showing
// a form does not by itself mark it as modified; a caller that wants the reactions calls them
// itself, as LoadIntoForm does.
void CZQVsetupDlg::ShowForm(const FormTexts& form)
{
    const auto edit = [this](int id, const std::string& text) {
        auto* box = GetDlgItemAs<QLineEdit>(id);
        const QString shown = FromLatin1(text);
        // Setting even the same text would move the cursor to the end and clear the undo history,
        // which would disturb a user in the middle of typing.
        if (box->text() != shown) {
            const QSignalBlocker quiet(box);
            box->setText(shown);
        }
    };
    const auto label = [this](int id, const std::string& text) {
        auto* caption = GetDlgItemAs<QLabel>(id);
        // The property gets the text untouched and the label a display copy: "A\rB" is stored as
        // it is and shown as "A" above "B". TakeForm then returns exactly what was put in.
        caption->setProperty(kFormTextProperty, QByteArray::fromStdString(text));
        QString shown = FromLatin1(text);
        shown.replace(u'\r', u'\n');
        caption->setText(shown);
    };
    // An empty text leaves the list's selection alone; clearing it takes SelectNoListItem.
    const auto list = [this](int id, const std::string& text) {
        QComboBox* box = List(id);
        const QSignalBlocker quiet(box);
        ShowListText(*box, text);
    };
    list(kGasList, form.m_gas);
    label(kCalDate, form.m_calDate);
    list(kUnitsList, form.m_flowUnits);
    edit(kAnalogSpan, form.m_analogSpan);
    edit(kSampleRate, form.m_sampleRate);
    edit(kDisplayUpdateRate, form.m_displayUpdateRate);
    edit(kAnalogZero, form.m_analogZero);
    label(kModelNumber, form.m_modelNumber);
    label(kSerialNumber, form.m_serialNumber);
    edit(kO2Percent, form.m_o2Percent);
    list(kScrollModeList, form.m_scrollMode);
    edit(kScrollRate, form.m_scrollRate);
}

// --- controls and lists -----------------------------------------------------------------

void CZQVsetupDlg::EnableControl(int control, bool enable)
{
    if (QWidget* widget = GetDlgItem(control)) widget->setEnabled(enable);
}

// Matches by prefix, ignoring case, and returns the first hit or -1. The result can go straight to
// RemoveListItem, which ignores -1. An empty text finds item 0 of a list that has items.
int CZQVsetupDlg::FindListItem(int list, std::string_view text)
{
    return List(list)->findText(FromLatin1(text), Qt::MatchStartsWith);
}

// Qt selects the first item added to an empty list. SelectNoListItem undoes that where no value
// has been read or picked.
void CZQVsetupDlg::AddListItem(int list, std::string_view text)
{
    List(list)->addItem(FromLatin1(text));
}

void CZQVsetupDlg::RemoveListItem(int list, int index)
{
    QComboBox* box = List(list);
    if (index < 0 || index >= box->count()) return;
    const QSignalBlocker quiet(box);
    // Has to be noted before the removal, because Qt then moves the selection to a neighbour. With
    // item 1 of three selected, removing 1 ends with no selection; with item 2 selected, removing
    // 0 keeps the same item selected, now at index 1.
    const bool wasSelected = box->currentIndex() == index;
    box->removeItem(index);
    // A removed selection leaves nothing selected, rather than a neighbour that was never
    // read or picked.
    if (wasSelected) box->setCurrentIndex(-1);
}

// Afterwards ListText gives an empty text for this list. The signals are blocked so that observers
// do not take the change for a pick.
void CZQVsetupDlg::SelectNoListItem(int list)
{
    QComboBox* box = List(list);
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(-1);
}

// --- messages, cursor, profile ----------------------------------------------------------

MessageAnswer CZQVsetupDlg::ShowMessage(std::string_view text, MessageIcon icon,
                                        MessageButtons buttons, std::string_view detail)
{
    // The wait cursor is the application's: over a box that waits for the user it would lie.
    const bool arrow = m_waitCursorDepth > 0;
    // Pushed on top of the wait cursors and popped after the box closes. The decision is held in a
    // constant, so push and pop match even if the wait depth changes while the box is open.
    if (arrow) QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(
        ToQtIcon(icon), QString(), FromLatin1(text),
        buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
        this);
    // Messages can contain file paths, as those of OnSaveSettings do, and Qt would otherwise
    // render text that looks like markup.
    box.setTextFormat(Qt::PlainText);
    // Enter alone must never restore the factory settings.
    if (text == text::kConfirmDefaults) box.setDefaultButton(QMessageBox::No);
    // The detail is UTF-8 while the main text is Latin-1, so the two need different conversions.
    // The label that shows the detail is created by setInformativeText and is looked up by Qt's
    // internal object name, so the lookup has to come after that call.
    if (!detail.empty()) {
        box.setInformativeText(
            QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size())));
        // Device paths and program names are not ours: never read them as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    const int answer = box.exec();
    if (arrow) QApplication::restoreOverrideCursor();
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    // Whatever ends the box other than Yes, Escape included, counts as No.
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

// Calls may nest. The depth counts the cursors this window has pushed on the application's shared
// stack, so that EndWaitCursor, which does nothing at zero, cannot pop one that other code pushed.
void CZQVsetupDlg::BeginWaitCursor()
{
    ++m_waitCursorDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CZQVsetupDlg::EndWaitCursor()
{
    if (m_waitCursorDepth == 0) return;
    --m_waitCursorDepth;
    QApplication::restoreOverrideCursor();
}

int CZQVsetupDlg::StoredPort()
{
    // The qualification picks the free function; without it the method would call itself without
    // end.
    return zqv::StoredPort();
}

// --- operations: progress and cancel -------------------------------------------------------

void CZQVsetupDlg::ShowProgress(const Progress& progress)
{
    const auto doing = [](Activity activity) {
        switch (activity) {
        case Activity::Reading: return "Reading";
        case Activity::Sending: return "Sending";
        case Activity::RestoringDefaults: return "Restoring defaults";
        case Activity::None: break;
        }
        return "";
    };
    // None marks the end of the progress and brings back the plain title. m_lastActivity is left
    // as it was, because RunOperation still has to know afterwards whether the operation was a
    // Read.
    if (progress.activity == Activity::None) {
        setWindowTitle(m_title);
        return;
    }
    m_lastActivity = progress.activity;
    // With the title "T", step 3 of 12 of a Read shows as "T - Reading (3 of 12)".
    setWindowTitle(QString("%1 - %2 (%3 of %4)")
                       .arg(m_title, doing(progress.activity))
                       .arg(progress.step)
                       .arg(progress.steps));
}

// Runs the operation to its end before returning. The window still handles events meanwhile, so a
// second request can arrive; it is dropped, not queued.
void CZQVsetupDlg::RunOperation(const std::function<void()>& operation)
{
    if (m_operationRunning) return;
    m_operationRunning = true;
    // What the previous operation left behind goes first: a cancel still raised would carry over
    // to this one, and old recorded commands would end up in this one's history record.
    m_cancel.Clear();
    m_recording.Clear();
    // Has to come before the operation, which may replace the last Read. The history record needs
    // the values from before the change.
    m_known.Refresh(m_form.lastRead());
    qApp->installEventFilter(&m_busyInput);
    m_lastActivity = Activity::None;
    operation();
    qApp->removeEventFilter(&m_busyInput);
    // Has to be false before the close() below, or closeEvent would take the operation for still
    // running and put the close off again.
    m_operationRunning = false;
    // A cancelled Read asks nothing and shows no box: the title says so for a moment.
    if (m_cancel.raised() && m_lastActivity == Activity::Reading) {
        setWindowTitle(m_title + " - Read cancelled.");
        // An operation started within the 3000 ms owns the title by then, so the timer leaves it
        // alone. With this window as its context, the timer is dropped if the window is destroyed
        // first.
        QTimer::singleShot(kCancelledShownMs, this, [this] {
            if (!m_operationRunning) setWindowTitle(m_title);
        });
    }
    // The flag is reset before closing. If the user answers No to the closing prompt, the window
    // stays open and the next operation does not end by closing it.
    if (std::exchange(m_closeAfterOperation, false)) close();
}

// Raises the signal and returns at once; the operation ends later, when it notices, and
// RunOperation then tidies up.
void CZQVsetupDlg::CancelOperation()
{
    if (m_operationRunning) m_cancel.Raise();
}

void CZQVsetupDlg::SettingsOperationEnded(Activity activity, const FormTexts& asked,
                                          SavedSettings saved)
{
    const int port = StoredPort();
    const std::optional<HistoryRecord> record =
        WindowRecord({activity, &asked, saved, m_recording.commands(), m_known, m_form.lastRead(),
                      port, DevicePathForPort(port)});
    // No record means there is nothing to enter in the history, and the previous change stays
    // available for the PDF.
    if (!record) return;
    m_known.Recorded(*record);
    // Has to be set before AppendRecord, which gets a pointer to the link inside it. The change is
    // kept even when the append fails, so it can still be saved as a PDF.
    m_lastChange = record;
    m_lastRecordAction->setEnabled(true);
    // Before the operation's own box: the user learns of the change and of its record alike.
    if (const std::string error =
            AppendRecord(HistoryPath(), *record, kHistoryRotateBytes, &m_lastChange->link);
        !error.empty())
        ShowMessage(kNotRecorded, MessageIcon::Warning, MessageButtons::Ok, error);
}

// --- closing and About --------------------------------------------------------------------

bool CZQVsetupDlg::ConfirmClose()
{
    if (!m_form.m_modified) return true;
    return ShowMessage(kClosePrompt, MessageIcon::Warning, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

// Asks here because QDialog's accept does not pass through closeEvent, where the close box gets
// its prompt.
void CZQVsetupDlg::OnCloseButton()
{
    if (ConfirmClose()) accept();
}

void CZQVsetupDlg::closeEvent(QCloseEvent* event)
{
    // The close is put off, not refused: the operation is cancelled, and RunOperation calls
    // close() once it has ended. That second event finds no operation running and goes on to the
    // prompt about unsaved changes.
    if (m_operationRunning) {
        CancelOperation();
        m_closeAfterOperation = true;
        event->ignore();
        return;
    }
    if (!ConfirmClose()) {
        event->ignore();
        return;
    }
    TemplateDialog::closeEvent(event);  // a dialog's close is its Cancel
}

void CZQVsetupDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const QString item = FromLatin1(res::StringResource(res::kAboutMenuString));
    // Without a text for the About item there is no menu at all; Save and Open can then still be
    // reached by their shortcuts.
    if (item.isEmpty()) return;
    QMenu menu(this);
    connect(menu.addAction(item), &QAction::triggered, this, &CZQVsetupDlg::OnAbout);
    menu.addSeparator();
    // The actions belong to the window, not to this menu, so they outlive it when it is destroyed
    // on return.
    menu.addAction(m_saveAction);
    menu.addAction(m_openAction);
    menu.addAction(m_historyAction);
    menu.addAction(m_lastRecordAction);
    menu.exec(event->globalPos());
}

// --- settings files -----------------------------------------------------------------------

namespace {
constexpr char kSettingsFilter[] = "Settings files (*.json);;All files (*)";
}  // namespace

// Uses both actions unchecked, so the constructor calls it only after creating them.
void CZQVsetupDlg::UpdateFileActions()
{
    const bool read = m_form.lastRead().has_value();
    m_saveAction->setEnabled(read);
    m_openAction->setEnabled(read);
}

void CZQVsetupDlg::OnSaveSettings()
{
    const auto& read = m_form.lastRead();
    // The actions stay enabled during an operation, so that case is turned away here.
    if (!read || m_operationRunning) return;
    QFileDialog dialog(this, tr("Save Settings As"), QString(), kSettingsFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "lab" becomes "lab.json".
    dialog.setDefaultSuffix("json");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

    const QString path = dialog.selectedFiles().constFirst();
    // Writes the texts kept from the last Read, with the time of that Read in UTC. Edits made in
    // the boxes since then are not included.
    const std::string text = WriteSettingsFile(RecordFromForm(read->texts, UtcTime(read->at)));
    if (const std::string error = SaveSettingsFile(path, text); !error.empty()) {
        ShowMessage(ToLatin1(tr("The settings could not be saved.\n%1: %2")
                                 .arg(path, QString::fromStdString(error))),
                    MessageIcon::Error, MessageButtons::Ok);
    }
}

void CZQVsetupDlg::OnOpenSettings()
{
    const auto& read = m_form.lastRead();
    if (!read || m_operationRunning) return;
    QFileDialog dialog(this, tr("Open Settings"), QString(), kSettingsFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

    const QString path = dialog.selectedFiles().constFirst();
    const auto refuse = [&](const QString& why) {
        ShowMessage(ToLatin1(tr("The settings were not opened.\n%1: %2").arg(path, why)),
                    MessageIcon::Warning, MessageButtons::Ok);
    };
    const auto parsed = LoadSettingsFile(path);
    // The result holds either an error or a record. The error has to be ruled out first, because
    // std::get throws when the other one is held.
    if (const auto* error = std::get_if<SettingsFileError>(&parsed))
        return refuse(QString::fromStdString(error->message));
    // Only a refusal is reported. When the load was declined, the user has just answered the
    // question and needs no second box.
    if (const FormLoad load = LoadIntoForm(std::get<SettingsRecord>(parsed));
        load.end == FormLoad::End::Refused)
        refuse(QString::fromStdString(load.refusal));
}

// Serves both Open and the history dialog. The checks and the question come before the first
// change to the form, so a refused or declined load leaves the inputs as they were.
FormLoad CZQVsetupDlg::LoadIntoForm(const SettingsRecord& record)
{
    const auto refused = [](std::string why) { return FormLoad{FormLoad::End::Refused, why}; };
    const auto& read = m_form.lastRead();
    if (!read) return refused("no flowmeter has been read");
    // Settings that come from a history record were never read as a file.
    if (std::string error = CheckSettings(record.settings); !error.empty())
        return refused(std::move(error));
    // Puts the last Read into the same shape as the record, so that the two can be compared. The
    // time is left empty.
    const SettingsRecord found = RecordFromForm(read->texts, {});
    if (std::string mismatch =
            FileMismatch(record, found, read->hasScrollModes, read->offersCm3Units);
        !mismatch.empty())
        return refused(std::move(mismatch));
    const std::string serial = record.Identity("serial_number");
    const std::string model = record.Identity("model_number");
    const std::string serialRead = found.Identity("serial_number");
    const std::string modelRead = found.Identity("model_number");
    // An identity missing from the record is not compared. An empty serial number with a matching
    // model loads without a question, while serial "12" against "13" asks even if the models
    // agree.
    if ((!serial.empty() && serial != serialRead) || (!model.empty() && model != modelRead)) {
        const std::string question = "These settings are of flowmeter " + serial + " (model " +
                                     model + "), and the flowmeter last read is " + serialRead +
                                     " (model " + modelRead + ").\nLoad them into the form anyway?";
        if (ShowMessage(question, MessageIcon::Warning, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            return {FormLoad::End::Declined, {}};
    }

    // As if the user had typed and picked each value: the picks run their reactions (the O2
    // and scroll-rate boxes follow), and the edit marks the form modified and enables Send.
    m_form.TakeForm();
    // The record goes on top of what the form has just taken from the controls, so settings it
    // does not contain keep the values in the boxes.
    PutSettingsIntoForm(record, m_form);
    m_form.ShowForm();
    // ShowForm fills the lists with signals blocked, and activated does not fire for the program's
    // changes, so the reactions are called by hand. A setting absent from the record was not
    // picked and gets none.
    if (record.settings.contains("gas")) m_form.OnGasPicked();
    if (record.settings.contains("scroll_mode")) m_form.OnScrollModePicked();
    m_form.OnEditChanged();
    return {};
}

void CZQVsetupDlg::OnHistory()
{
    if (m_operationRunning) return;
    const HistoryContents history = ReadHistory(HistoryPath());
    const auto& read = m_form.lastRead();
    // The history can be opened without a Read; the serial number handed to the dialog is then
    // empty.
    const std::string serial =
        read ? RecordFromForm(read->texts, {}).Identity("serial_number") : std::string();
    // The dialog loads a chosen record through the callback, so it passes the same checks as a
    // settings file.
    HistoryDialog dialog(
        history.records, history.warnings, serial,
        [this](const SettingsRecord& record) { return LoadIntoForm(record); }, this,
        VerifyChain(HistoryPath()).broken);
    dialog.exec();
}

void CZQVsetupDlg::OnSaveLastRecord()
{
    // Works from the copy kept in memory and does not read the history file again.
    if (m_operationRunning || !m_lastChange) return;
    SaveRecordAsPdf(this, *m_lastChange, m_lastChange->user);
}

void CZQVsetupDlg::OnAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

}  // namespace zqv
