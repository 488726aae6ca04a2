#pragma once

#include <map>
#include <string>

namespace zqv {

// The devices set for ports with SetPortDevice (PortAssignment.h), one store for every platform:
// a copy, taken under the store's lock, so that a port's lookup sees one consistent set.
std::map<int, std::string> DevicesSetForPorts();

}  // namespace zqv
