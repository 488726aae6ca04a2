#pragma once

#include <string>

namespace zqv {

// Opens a serial device for reading and writing so that no other open of it, from this
// process or another, root's included, succeeds until it is closed. The descriptor is
// non-blocking and close-on-exec. Returns -1 when the device is missing, not accessible or
// held by someone else; nothing stays open then.
int OpenDeviceExclusively(const std::string& path);

// Closes a descriptor from OpenDeviceExclusively. The terminal's exclusive mode belongs to
// the device, not the descriptor: it outlives the close while anyone else (a pseudo-
// terminal's other side, say) keeps the device open, and would then refuse this user's next
// open. So it is switched off first.
void CloseExclusiveDevice(int fd);

}  // namespace zqv
