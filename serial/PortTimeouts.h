#pragma once

#include <cstdint>

namespace zqv {

// The time a port allows a read and a write, alike on every platform and on a network line:
// handed to the driver where there is one, kept as a deadline elsewhere.
// A read that waits for its whole count may take this long a byte on top of the read time-out.
inline constexpr std::uint32_t kReadMsPerByte = 10;
// A write may take this long a byte, plus a fixed part.
inline constexpr std::uint32_t kWriteMsPerByte = 100;
inline constexpr std::uint32_t kWriteFixedMs = 2000;

// Waiting for the count: the whole of it within its bytes' share plus the read time-out.
// Otherwise: what is waiting now, or else the first bytes within the read time-out.
constexpr std::uint64_t ReadAllowedMs(std::uint32_t readTimeout, bool waitForCount,
                                      std::uint32_t wanted)
{
    return waitForCount ? std::uint64_t{kReadMsPerByte} * wanted + readTimeout : readTimeout;
}

constexpr std::uint64_t WriteAllowedMs(std::uint32_t count)
{
    return std::uint64_t{kWriteMsPerByte} * count + kWriteFixedMs;
}

}  // namespace zqv
