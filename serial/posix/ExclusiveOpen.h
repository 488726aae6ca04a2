#pragma once

#include <filesystem>
#include <string>

#include "serial/OpenFailure.h"

namespace zqv {

// Opens a serial device for reading and writing so that no other open of it, from this
// process or another, root's included, succeeds until it is closed. The descriptor is
// non-blocking and close-on-exec. Returns -1 when the device is missing, not accessible or
// held by someone else; nothing stays open then, and `failure` (when given) says why.
// A live UUCP lock file on the device below `lockRoot`, and another process that has the
// device open, count as held: they are looked at before the open, since merely opening some
// devices changes their modem lines under the holder, and a terminal program that takes
// neither lock nor exclusive mode would otherwise share the line with us.
// `lookForHolders` false leaves out the look for processes that have the device open, for an
// open that follows one that looked (the costly part: every descriptor of every process);
// an open that fails still names the holder it can find.
int OpenDeviceExclusively(const std::string& path, OpenFailure* failure = nullptr,
                          const std::filesystem::path& lockRoot = "/", bool lookForHolders = true);

// Whether OpenDeviceExclusively would take the device now, by the same rules, without opening
// it: the reason it would not (error None when it would). What only the open itself can tell,
// such as another program's exclusive mode, is not seen.
OpenFailure CheckDeviceOpens(const std::string& path, const std::filesystem::path& lockRoot = "/",
                             bool lookForHolders = true);

// Closes a descriptor from OpenDeviceExclusively. The terminal's exclusive mode belongs to
// the device, not the descriptor: it outlives the close while anyone else (a pseudo-
// terminal's other side, say) keeps the device open, and would then refuse this user's next
// open. So it is switched off first.
void CloseExclusiveDevice(int fd);

}  // namespace zqv
