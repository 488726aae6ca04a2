#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "serial/CancelSignal.h"
#include "serial/OpenFailure.h"

namespace zqv {

class CommPort;
class PortSharing;

// The three exchanges with a flowmeter. Each returns true on failure (for the probe: no
// flowmeter answered) and never throws or shows anything.

// Opens its own port at the given number and baud, writes "?\r?\r" and judges the answer.
// `failure`, when given, receives why the port did not open (error None when it did). A
// raised cancel ends its wait: no flowmeter answered. The port belongs to `session` while it
// is open, when one is given (see CommPort::ShareWithin).
bool ProbeFlowmeter(int portNumber, std::uint32_t baud, OpenFailure* failure = nullptr,
                    CancelToken cancel = {}, std::weak_ptr<PortSharing> session = {});

// Time allowed for one whole exchange, from the moment its command has been written.
inline constexpr int kExchangeDeadlineMs = 10000;

// What the first reply line to a command said. Only an error line shows that the command did
// not take effect; a command whose reply was garbled, cut short or never came may have.
enum class CommandReply { Acknowledged, Refused, Unclear };

// Writes the command on an open port and judges the first reply line that comes within
// deadlineMs. A write that fails is Unclear: part of the command may have gone out.
// `errorLine`, when given, receives the error line of a refusal as it came (without its line
// end), and is emptied otherwise: the flowmeter's own word for why.
CommandReply ExchangeCommand(CommPort& port, std::string_view command,
                             int deadlineMs = kExchangeDeadlineMs,
                             std::string* errorLine = nullptr);

// The same, as the other exchanges answer: false only when the reply is "OK".
bool SendCommand(CommPort& port, std::string_view command, int deadlineMs = kExchangeDeadlineMs);

// Writes the command on an open port and hands back the value line that comes with the "OK".
// On failure the reply is empty. `errorLine`, when given, receives the error line of a refused
// query as ExchangeCommand's does, and is left as it was otherwise.
bool QueryCommand(CommPort& port, std::string_view command, std::string& reply,
                  std::string* errorLine = nullptr);

}  // namespace zqv
