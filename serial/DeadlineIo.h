#pragma once

#include <chrono>
#include <cstdint>

#include "serial/CancelSignal.h"

namespace zqv {

// Reads and writes on a non-blocking descriptor, bounded by one point on the monotonic clock.

using Deadline = std::chrono::steady_clock::time_point;

struct ReadOutcome {
    bool failed = false;      // the device failed, hung up or disappeared
    bool cancelled = false;   // the cancel was raised before the read was done
    std::uint32_t count = 0;  // bytes stored in the buffer, on failure too
};

// One wait (poll) for `events` on the descriptor and, when there is one, on the cancel
// descriptor with it: the cancel wakes the wait instead of being looked for at intervals. The
// wait ends by the deadline, at once when it has passed.
struct Wait {
    int ready = 0;      // poll()'s result
    short revents = 0;  // the descriptor's events
    bool cancelled = false;
};
Wait WaitFor(int fd, short events, Deadline deadline, CancelToken cancel);

enum class ReadUntil {
    AllArrived,  // keep reading until `wanted` bytes are in or the deadline passes
    FirstBytes,  // return with the first bytes that come (those already waiting included)
};

// Looks at the device at least once, even when the deadline has already passed. A time-out is
// not a failure: it returns with the bytes that came, possibly none. A raised cancel ends the
// read at once, with the bytes that came, even while bytes keep coming (it is looked at before
// each read, not only while waiting).
ReadOutcome ReadBefore(int fd, unsigned char* buffer, std::uint32_t wanted, Deadline deadline,
                       ReadUntil until, CancelToken cancel = {});

enum class WriteOutcome { Done, Refused, Cancelled };

enum class Descriptor { Device, Socket };

// Writes all bytes unless the deadline cuts the write short, which is not a failure either
// (Done). Refused when the device refuses the write; Cancelled when a raised cancel ends the
// wait for room in the output queue. A socket whose peer has gone is Refused, never a signal.
WriteOutcome WriteBefore(int fd, const unsigned char* bytes, std::uint32_t count, Deadline deadline,
                         CancelToken cancel = {}, Descriptor kind = Descriptor::Device);

}  // namespace zqv
