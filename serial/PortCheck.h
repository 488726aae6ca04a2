#pragma once

#include <string>

#include "serial/OpenFailure.h"

namespace zqv {

// Whether a port's device would open now by the rules of CommPort's open, and if not, why
// (error None: it would). Nothing of the device is changed: where the answer can be had
// without opening it, it is not opened. A caller that opens the port next may leave out the
// look through every process for a program holding the device: that open makes it, before
// it opens anything.
enum class HolderLook { Made, LeftToTheOpen };
OpenFailure CheckPortDevice(const std::string& path, HolderLook look = HolderLook::Made);

}  // namespace zqv
