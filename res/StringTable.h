#pragma once

#include <string_view>

namespace zqv::res {

inline constexpr int kAboutMenuString = 101;  // the system-menu item of the main window

// The program's string resources by number: 101 and 103 to 133. The texts are byte strings,
// carriage returns, line feeds, tabs and double spaces included. An unknown number gives the
// empty text.
std::string_view StringResource(int id);

}  // namespace zqv::res
