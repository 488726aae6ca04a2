#pragma once

#include "setup/ForwardingLine.h"
#include "setup/SetupWindow.h"

namespace zqv {

// The line as one operation sees it. It numbers the exchanges for the window's progress, and
// once an exchange has been cancelled it lets nothing more out: every later exchange is
// Cancelled at once, so no path through an operation can send a further setting command
// after a cancel. Only SendAfterCancel still reaches the line.
class OperationLine final : public ForwardingLine {
public:
    OperationLine(FlowmeterLine& line, SetupWindow& window) : ForwardingLine(line), m_window(window)
    {
    }

    // An operation of at most `steps` exchanges begins: the count restarts, nothing is
    // cancelled.
    void Begin(Activity activity, int steps);
    // The window is told that nothing runs any more.
    void End();
    bool cancelled() const { return m_cancelled; }

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override;
    CommandResult Send(CommPort& port, std::string_view command) override;
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override;

private:
    void NextStep();

    SetupWindow& m_window;
    Progress m_progress;
    bool m_cancelled = false;
};

// One operation's progress, from its first exchange to its end on every path out.
class ProgressScope {
public:
    ProgressScope(OperationLine& line, Activity activity, int steps) : m_line(line)
    {
        m_line.Begin(activity, steps);
    }
    ~ProgressScope() { m_line.End(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    OperationLine& m_line;
};

}  // namespace zqv
