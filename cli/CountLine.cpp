#include "cli/CountLine.h"

#include <utility>

namespace zqv::cli {

CountLine::CountLine(std::FILE* terminal, std::string verb, std::size_t total)
    : m_terminal(terminal), m_verb(std::move(verb)), m_total(total)
{
    Show(0);
}

CountLine::~CountLine()
{
    // Back to the line's start, and the rest of the line cleared.
    std::fputs("\r\x1b[K", m_terminal);
    std::fflush(m_terminal);
}

void CountLine::Show(std::size_t done)
{
    std::fprintf(m_terminal, "\r%s %zu of %zu ...", m_verb.c_str(), done, m_total);
    std::fflush(m_terminal);
}

}  // namespace zqv::cli
