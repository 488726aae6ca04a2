#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zqv {

// The calls by which an append puts its bytes on the disk. A test swaps them to make a write
// stop after some bytes or a flush fail, as a full disk or a failing device does, where it
// cannot fill a real disk.
struct AppendCalls {
    ssize_t (*write)(int fd, const void* bytes, std::size_t size);
    int (*fsync)(int fd);
};

// Appends make these calls from now on; nullptr puts the system's back.
void UseAppendCalls(const AppendCalls* calls);

}  // namespace zqv
