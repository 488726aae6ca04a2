#pragma once

#include <filesystem>
#include <string>

namespace zqv {

// The UUCP lock files that terminal programs leave while they use a serial device
// (LCK..ttyUSB0 in /var/lock or /run/lock, holding the owner's process id). We only read
// them: a lock whose process is alive means the device is taken; a stale one is ignored and
// left where it is, since it is not ours to remove.
//
// The process id of a live lock on the device, below the given root ("/" for this
// computer); 0 when there is none.
int LiveLockHolder(const std::string& devicePath, const std::filesystem::path& root);

// The lock file's name for a device: the path below /dev with "/" turned into "_", after
// following links, so that a by-id name finds the lock on the node it points at.
std::string LockFileName(const std::string& devicePath);

}  // namespace zqv
