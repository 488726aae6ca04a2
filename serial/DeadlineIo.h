#pragma once

#include <chrono>
#include <cstdint>

namespace zqv {

// Reads and writes on a non-blocking descriptor, bounded by one point on the monotonic clock.

using Deadline = std::chrono::steady_clock::time_point;

struct ReadOutcome {
    bool failed = false;      // the device failed, hung up or disappeared
    std::uint32_t count = 0;  // bytes stored in the buffer, on failure too
};

enum class ReadUntil {
    AllArrived,  // keep reading until `wanted` bytes are in or the deadline passes
    FirstBytes,  // return with the first bytes that come (those already waiting included)
};

// Looks at the device at least once, even when the deadline has already passed. A time-out is
// not a failure: it returns with the bytes that came, possibly none.
ReadOutcome ReadBefore(int fd, unsigned char* buffer, std::uint32_t wanted, Deadline deadline,
                       ReadUntil until);

// Writes all bytes unless the deadline cuts the write short, which is not a failure either.
// False only when the device refuses the write.
bool WriteBefore(int fd, const unsigned char* bytes, std::uint32_t count, Deadline deadline);

}  // namespace zqv
