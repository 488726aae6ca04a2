#include "history/RecordingLine.h"

namespace zqv {

CommandResult RecordingLine::Send(CommPort& port, std::string_view command)
{
    return Keep(command, ForwardingLine::Send(port, command), false);
}

CommandResult RecordingLine::SendAfterCancel(CommPort& port, std::string_view command)
{
    return Keep(command, ForwardingLine::SendAfterCancel(port, command), true);
}

CommandResult RecordingLine::Keep(std::string_view command, CommandResult result, bool afterCancel)
{
    if (command.ends_with('\r')) command.remove_suffix(1);
    m_commands.push_back({std::string(command), result,
                          result == CommandResult::Refused ? LastErrorLine() : std::string(),
                          afterCancel});
    return result;
}

}  // namespace zqv
