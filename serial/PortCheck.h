#pragma once

#include <string>

#include "serial/OpenFailure.h"

namespace zqv {

// Whether a port's device would open now by the rules of CommPort's open, and if not, why
// (error None: it would). Nothing of the device is changed: where the answer can be had
// without opening it, it is not opened.
OpenFailure CheckPortDevice(const std::string& path);

}  // namespace zqv
