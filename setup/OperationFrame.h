#pragma once

#include <string>
#include <string_view>

#include "serial/PortAssignment.h"
#include "setup/FlowmeterLine.h"
#include "setup/OperationLine.h"
#include "setup/SetupForm.h"
#include "setup/SetupWindow.h"

namespace zqv {

// Pieces that Read, Send and Restore defaults share. Each operation fits them together in
// its own order.

// The not-found message, with what went wrong under it.
void ShowFlowmeterNotFound(SetupWindow& window, std::string_view cause);

// Asks a Yes/No question; true on Yes.
bool Confirm(SetupWindow& window, std::string_view question);

// Sends SAVE unless the operation has been cancelled, and says what became of the saved
// settings.
SavedSettings Save(OperationLine& line, CommPort& port);

// Tells the user, once, what a Send or Restore defaults did to the saved settings when it is
// not what was asked: nothing, after a cancel, or nothing certain.
void ShowSaveOutcome(SetupWindow& window, SavedSettings saved, bool cancelled);

// The warnings the window shows once an operation has ended, each in a box of its own, from
// the operation's report: after a Send, a lost line (which then says all, in place of the
// save's box); the flowmeter's own sample rate that may not be back; the factory settings
// that the flowmeter refused.
void ShowOperationWarnings(SetupWindow& window, const OperationReport& report, Activity operation);

// The wait cursor for one operation; ends it on every path out.
class WaitCursorScope {
public:
    explicit WaitCursorScope(SetupWindow& window) : m_window(window) { m_window.BeginWaitCursor(); }
    ~WaitCursorScope() { m_window.EndWaitCursor(); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    SetupWindow& m_window;
};

// Closes the form's port, if it is open, on every path out, so no port stays open between
// operations.
class PortCloser {
public:
    PortCloser(FlowmeterLine& line, CommPort& port) : m_line(line), m_port(port) {}
    ~PortCloser();
    PortCloser(const PortCloser&) = delete;
    PortCloser& operator=(const PortCloser&) = delete;

private:
    FlowmeterLine& m_line;
    CommPort& m_port;
};

// Raises a flag for as long as it lives.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

// List upkeep: every text searched for is the whole text of at most one item.
void RemoveListItem(SetupWindow& window, int list, std::string_view text);
void AddListItemOnce(SetupWindow& window, int list, std::string_view text);

// The cm3/min units are offered only by flowmeters that have them.
void RemoveCm3Units(SetupWindow& window);
void OfferCm3Units(SetupWindow& window);

}  // namespace zqv
