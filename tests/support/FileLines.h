#pragma once

#include <QString>

#include <fstream>
#include <string>
#include <vector>

namespace zqv::testing {

// A text file's lines, without their line feeds, as a hand edit sees them.
inline std::vector<std::string> FileLines(const QString& path)
{
    std::ifstream in(path.toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Writes the lines back, each ending in a line feed, as an editor saves them.
inline void RewriteLines(const QString& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path.toStdString(), std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
}

}  // namespace zqv::testing
