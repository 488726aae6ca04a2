#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zqv::cli {

// A port list as a plant keeps it: one port per line, written as --port takes it; blank lines
// and everything after a '#' are left out, as are the spaces around a port.
//
// `problemWith` says why a value is no port (empty when it is one), so that the list accepts
// exactly what --port does. The ports in the order listed; or the first bad line's problem,
// as "NAME:LINE: problem", NAME being how the list was named.
using PortProblem = std::function<std::string(const std::string& value)>;
std::variant<std::vector<std::string>, std::string> ParsePortList(std::string_view text,
                                                                  const std::string& name,
                                                                  const PortProblem& problemWith);

// The list in the file `name`, or standard input for "-"; the error as above, or one that
// says why the file could not be read.
std::variant<std::vector<std::string>, std::string> ReadPortList(const std::string& name,
                                                                 const PortProblem& problemWith);

}  // namespace zqv::cli
