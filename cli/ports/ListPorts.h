#pragma once

#include <array>
#include <string_view>

#include "cli/Options.h"

namespace zqv::cli {

// The keys of each port's object in zqv ports --json, in the order written; its help lists
// them from here.
inline constexpr std::array<std::string_view, 6> kPortRowJsonKeys = {
    "port", "device", "description", "present", "can_open", "why_not"};

// zqv ports: the table of COM1 to COM8, as text or JSON.
int ListPorts(const Options& options);

}  // namespace zqv::cli
