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
// exactly what --port does; a NUL byte is never part of a port. The ports in the order listed,
// each with where it stands ("NAME:LINE", NAME being how the list was named); or every bad
// line's problem, one a line as "NAME:LINE: problem", the first kListedProblems of them and
// then how many more, so that one run shows what to mend.
using PortProblem = std::function<std::string(const std::string& value)>;
struct ListedPort {
    std::string value;
    std::string where;

    bool operator==(const ListedPort&) const = default;
};
inline constexpr int kListedProblems = 20;
std::variant<std::vector<ListedPort>, std::string> ParsePortList(std::string_view text,
                                                                 const std::string& name,
                                                                 const PortProblem& problemWith);

// The list in the file `name`, or standard input for "-"; the error as above, or one that
// says why the file could not be read.
std::variant<std::vector<ListedPort>, std::string> ReadPortList(const std::string& name,
                                                                const PortProblem& problemWith);

}  // namespace zqv::cli
