#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace zqv::cli {

// One line on a terminal that counts the ports done, rewritten in place ("read 37 of 256
// ..."), so that a long run shows it is moving without a screenful of lines. The line is
// wiped when the count ends, and the results print where it stood.
class CountLine {
public:
    CountLine(std::FILE* terminal, std::string verb, std::size_t total);
    ~CountLine();
    CountLine(const CountLine&) = delete;
    CountLine& operator=(const CountLine&) = delete;

    void Show(std::size_t done);

private:
    std::FILE* m_terminal;
    std::string m_verb;
    std::size_t m_total;
};

}  // namespace zqv::cli
