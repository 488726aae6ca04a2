#pragma once

#include <string>
#include <vector>

#include "setup/ForwardingLine.h"

namespace zqv {

// A setting command as the operation sent it, and how it ended.
struct WrittenCommand {
    std::string command;  // without the carriage return
    CommandResult result = CommandResult::Cancelled;
    std::string errorLine;     // a refusal's
    bool afterCancel = false;  // the sample rate put back once the operation was cancelled
    bool lineLost = false;     // the line was gone before it: it was never written
};

// The line that keeps every setting command of an operation, so that the history can say what
// went out. Queries and the probe pass untouched.
class RecordingLine final : public ForwardingLine {
public:
    explicit RecordingLine(FlowmeterLine& line) : ForwardingLine(line) {}

    // An operation begins: the commands of the one before are forgotten.
    void Clear() { m_commands.clear(); }
    const std::vector<WrittenCommand>& commands() const { return m_commands; }

    CommandResult Send(CommPort& port, std::string_view command) override;
    CommandResult SendAfterCancel(CommPort& port, std::string_view command) override;

private:
    CommandResult Keep(CommPort& port, std::string_view command, bool afterCancel);

    std::vector<WrittenCommand> m_commands;
};

}  // namespace zqv
