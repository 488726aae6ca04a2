#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqv {

// A key that one object of a JSON text holds twice. A JSON reader keeps only the last of
// them, so a file could say one thing to a person reading it and another to us.
struct DuplicateKey {
    std::string object;  // the key of the object it is in; empty for the outermost one
    std::string key;
};

// The first key held twice by an object of `json`, which must be valid JSON; keys are
// compared after their escapes are read, as a JSON reader compares them.
std::optional<DuplicateKey> FindDuplicateKey(std::string_view json);

}  // namespace zqv
