#pragma once

#include <string>
#include <string_view>

namespace zqv {

// The per-user profile: sections of named entries, kept between runs under the organisation
// "ZQV" and the application's name (the executable's file name unless the application sets
// another). On Linux that is the INI file $XDG_CONFIG_HOME/ZQV/<name>.conf, on Windows the
// registry key Software\ZQV\<name>. Section and entry names match without regard to case.
//
// A missing, unreadable or malformed profile, or an entry that does not hold what is asked
// for, reads as the caller's default.

int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue);

// False when the profile could not be written (the entry then keeps its former value).
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);

std::string GetProfileString(std::string_view section, std::string_view entry,
                             std::string_view defaultValue);

// False when the profile could not be written (the entry then keeps its former value).
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

}  // namespace zqv
