/*
 * Holds the steps that the setup operations share: asking and telling the user, saving, closing
 * the port and keeping the units list. Save turns a command's result into a SavedSettings, which
 * ShowSaveOutcome then puts into words; ShowOperationWarnings works from the finished operation's
 * report instead. The exchanges go through the line passed in, so its cancel handling applies to
 * them as well.
 */
#include "setup/OperationFrame.h"

#include <string>

#include "protocol/SettingCommands.h"
#include "protocol/Vocabulary.h"
#include "serial/CommPort.h"
#include "setup/Controls.h"
#include "setup/FormMessages.h"

namespace zqv {

void ShowFlowmeterNotFound(SetupWindow& window, std::string_view cause)
{
    window.ShowMessage(text::kFlowmeterNotFound, MessageIcon::Error, MessageButtons::Ok, cause);
}

bool Confirm(SetupWindow& window, std::string_view question)
{
    // Any answer other than Yes counts as a no.
    return window.ShowMessage(question, MessageIcon::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

SavedSettings Save(OperationLine& line, CommPort& port)
{
    switch (line.Send(port, command::kSave)) {
    case CommandResult::Acknowledged: return SavedSettings::Saved;
    case CommandResult::Cancelled: return SavedSettings::NotChanged;  // it never went out
    // Refused, unanswered and cancelled while waiting all end here: SAVE was written, but no OK
    // came back.
    default: return SavedSettings::NotConfirmed;
    }
}

void ShowSaveOutcome(SetupWindow& window, SavedSettings saved, bool cancelled)
{
    // Saved shows no box, and neither does NotChanged without a cancel.
    if (saved == SavedSettings::NotConfirmed)
        window.ShowMessage(text::kSaveNotConfirmed, MessageIcon::Warning, MessageButtons::Ok);
    else if (saved == SavedSettings::NotChanged && cancelled)
        window.ShowMessage(text::kCancelledNothingSaved, MessageIcon::Information,
                           MessageButtons::Ok);
}

namespace {

std::string WithRate(std::string_view text, int rate)
{
    std::string filled(text);
    // The text must contain the placeholder: if find came back with npos, replace would throw
    // std::out_of_range. With a rate of 250, "{rate} ms" becomes "250 ms".
    filled.replace(filled.find(text::kRatePlaceholder), text::kRatePlaceholder.size(),
                   std::to_string(rate));
    return filled;
}

}  // namespace

void ShowOperationWarnings(SetupWindow& window, const OperationReport& report, Activity operation)
{
    const auto warn = [&](std::string_view text) {
        window.ShowMessage(text, MessageIcon::Warning, MessageButtons::Ok);
    };
    if (operation == Activity::Sending && report.lineLost) {
        warn(text::kLineLost);
        return;
    }
    // A withheld save has two possible reasons, told apart by rateNotPutBack: nonzero is the rate
    // that could not be restored, zero means the flowmeter was found at 2 ms.
    if (report.saveWithheld)
        warn(report.rateNotPutBack != 0
                 ? WithRate(text::kRateNotPutBackNotSaved, report.rateNotPutBack)
                 : std::string(text::kFoundFastNotSaved));
    else if (report.rateNotPutBack != 0)
        warn(WithRate(text::kRateNotPutBack, report.rateNotPutBack));
    if (report.defaultsRefused) warn(text::kDefaultsRefused);
}

PortCloser::~PortCloser()
{
    // The check lets an operation return before its open, or close the port early, without a
    // second Close.
    if (m_port.isOpen()) m_line.Close(m_port);
}

void RemoveListItem(SetupWindow& window, int list, std::string_view text)
{
    window.RemoveListItem(list, window.FindListItem(list, text));
}

void AddListItemOnce(SetupWindow& window, int list, std::string_view text)
{
    // A negative index means that the text is not in the list, so repeated calls add no
    // duplicates.
    if (window.FindListItem(list, text) < 0) window.AddListItem(list, text);
}

void RemoveCm3Units(SetupWindow& window)
{
    RemoveListItem(window, control::kUnitsList, kStandardCm3);
    RemoveListItem(window, control::kUnitsList, kVolumetricCm3);
}

void OfferCm3Units(SetupWindow& window)
{
    AddListItemOnce(window, control::kUnitsList, kStandardCm3);
    AddListItemOnce(window, control::kUnitsList, kVolumetricCm3);
}

}  // namespace zqv
