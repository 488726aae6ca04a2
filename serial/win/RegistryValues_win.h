#pragma once

#include <string>
#include <vector>

namespace zqv {

struct RegistryValue {
    std::string name;  // UTF-8
    std::string text;  // UTF-8; only string values are listed
};

// The string values of a key under HKEY_LOCAL_MACHINE, in the registry's order. A key that
// is missing or cannot be read gives none.
std::vector<RegistryValue> MachineStringValues(const wchar_t* keyPath);

}  // namespace zqv
