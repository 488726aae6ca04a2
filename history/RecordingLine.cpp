/*
 * Notes each setting command with its outcome while passing it on to the forwarded line. Whether
 * the line was lost is asked before forwarding, so a loss during a command does not mark that
 * command as unsent.
 */
#include "history/RecordingLine.h"

#include "serial/CommPort.h"

namespace zqv {

CommandResult RecordingLine::Send(CommPort& port, std::string_view command)
{
    return Keep(port, command, false);
}

CommandResult RecordingLine::SendAfterCancel(CommPort& port, std::string_view command)
{
    return Keep(port, command, true);
}

CommandResult RecordingLine::Keep(CommPort& port, std::string_view command, bool afterCancel)
{
    // A command after the line was lost fails without a byte written.
    const bool lost = port.lineLost();
    const CommandResult result = afterCancel ? ForwardingLine::SendAfterCancel(port, command)
                                             : ForwardingLine::Send(port, command);
    if (command.ends_with('\r')) command.remove_suffix(1);
    // The error line is fetched straight after its own command, and only for a refusal.
    m_commands.push_back({std::string(command), result,
                          result == CommandResult::Refused ? LastErrorLine() : std::string(),
                          afterCancel, lost});
    return result;
}

}  // namespace zqv
