#pragma once

#include <cstddef>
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

// The longest reply line the flowmeter's vocabulary gives is a few dozen bytes; a line that
// grows past this is noise or a device that is not a flowmeter, and ends its exchange at once.
inline constexpr std::size_t kLongestReplyLine = 256;

// Before each command and query is written, whatever has come in and not been read is
// dropped: a reply that came after its own exchange had ended must never be taken for the
// answer to the next command. Once the port's line is lost (CommPort::lineLost()), every
// exchange fails at once and writes nothing.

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

// Writes the command on an open port and hands back the value line that comes with the "OK",
// before it or after it. A reply of two "OK" lines or two value lines is no answer: it is not
// clear which line answers. On failure the reply is empty. `errorLine`, when given, receives the
// error line of a refused query as ExchangeCommand's does, and is left as it was otherwise.
bool QueryCommand(CommPort& port, std::string_view command, std::string& reply,
                  std::string* errorLine = nullptr);

}  // namespace zqv
