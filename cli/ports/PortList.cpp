/*
 * Reads a port list from a file or standard input and yields its ports, or one text with what is
 * wrong. ReadPortList bounds the size and passes the text to ParsePortList, which has the caller's
 * check judge each value. In the returned variant the string is the error; a single bad line means
 * no ports are returned.
 */
#include "cli/ports/PortList.h"

#include <QFile>

#include <iostream>

namespace zqv::cli {
namespace {

// Far more than a plant's ports take; a list this long is the wrong file.
constexpr std::size_t kMostListBytes = 1 << 20;

// The carriage return counts as a blank, so lines ending in CR LF work. For "  COM3 " first is 2
// and the last kept index 5, giving a length of 4.
std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::variant<std::vector<ListedPort>, std::string> ParsePortList(std::string_view text,
                                                                 const std::string& name,
                                                                 const PortProblem& problemWith)
{
    std::vector<ListedPort> ports;
    std::string problems;
    int bad = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed takes all that is left, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Cut at the '#' before trimming, so that the blanks in front of a comment go too: "COM3
        // # pump" gives "COM3".
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::string value(line);
        const std::string where = name + ":" + std::to_string(lineNumber);
        // The NUL test comes first, so problemWith is not called with such a value.
        std::string problem = value.find('\0') != std::string::npos
                                  ? "a NUL byte is no part of a port"
                                  : problemWith(value);
        if (problem.empty()) {
            ports.push_back({value, where});
        } else if (++bad <= kListedProblems) {
            problems += (problems.empty() ? "" : "\n") + where + ": " + problem;
        }
    }
    // bad counts the unlisted lines too: 25 of them give 20 problems and "and 5 more lines".
    if (bad > kListedProblems)
        problems += "\n" + name + ": and " + std::to_string(bad - kListedProblems) +
                    " more lines that are no port";
    if (!problems.empty()) return problems;
    if (ports.empty()) return name + ": lists no port";
    return ports;
}

std::variant<std::vector<ListedPort>, std::string> ReadPortList(const std::string& name,
                                                                const PortProblem& problemWith)
{
    // One byte more than allowed, so that a full buffer proves the list too long, while exactly
    // kMostListBytes still passes and endless input stops here.
    std::string text(kMostListBytes + 1, '\0');
    if (name == "-") {
        std::cin.read(text.data(), std::streamsize(text.size()));
        text.resize(std::size_t(std::cin.gcount()));
    } else {
        QFile file(QString::fromStdString(name));
        if (!file.open(QIODevice::ReadOnly)) return name + ": " + file.errorString().toStdString();
        const qint64 got = file.read(text.data(), qint64(text.size()));
        if (got < 0) return name + ": " + file.errorString().toStdString();
        text.resize(std::size_t(got));
    }
    if (text.size() > kMostListBytes) return name + ": too long for a port list";
    return ParsePortList(text, name, problemWith);
}

}  // namespace zqv::cli
