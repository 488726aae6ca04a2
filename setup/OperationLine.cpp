/*
 * Counts an operation's exchanges for the window and remembers a cancel. Begin resets both, Probe,
 * Send and Query check the cancel before they count and forward, and End releases the line and
 * clears the progress display. Open, Close and SendAfterCancel are inherited unchanged, so they
 * are neither counted nor held back.
 */
#include "setup/OperationLine.h"

#include <algorithm>

namespace zqv {

void OperationLine::Begin(Activity activity, int steps)
{
    m_progress = {activity, 0, steps};
    m_cancelled = false;
}

void OperationLine::End()
{
    line().EndOperation();
    m_progress = {};
    m_window.ShowProgress(m_progress);
}

// A put-back after a refused rate can make one exchange more than the count: the last
// step stays shown.
void OperationLine::NextStep()
{
    m_progress.step = std::min(m_progress.step + 1, m_progress.steps);
    m_window.ShowProgress(m_progress);
}

Presence OperationLine::Probe(int portNumber, std::uint32_t baud, OpenFailure& failure)
{
    if (m_cancelled) return Presence::Cancelled;
    NextStep();
    const Presence presence = line().Probe(portNumber, baud, failure);
    // Plain assignment cannot lose an earlier cancel, because the check at the top has already
    // returned in that case.
    m_cancelled = presence == Presence::Cancelled;
    return presence;
}

CommandResult OperationLine::Send(CommPort& port, std::string_view command)
{
    if (m_cancelled) return CommandResult::Cancelled;
    NextStep();
    const CommandResult result = line().Send(port, command);
    m_cancelled = IsCancel(result);
    return result;
}

QueryResult OperationLine::Query(CommPort& port, std::string_view command, std::string& reply)
{
    if (m_cancelled) {
        // Clearing keeps a text left from an earlier query from passing for this one's answer.
        reply.clear();
        return QueryResult::Cancelled;
    }
    NextStep();
    const QueryResult result = line().Query(port, command, reply);
    m_cancelled = result == QueryResult::Cancelled;
    return result;
}

}  // namespace zqv
