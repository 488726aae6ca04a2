// The port list: which lines name ports, and how a bad one is pointed out.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/ports/PortList.h"

namespace zqv::cli {
namespace {

using Ports = std::vector<ListedPort>;

// Stands in for --port's own check, which its tests cover: here any value with a space is no
// port, so that the list's own work (lines, comments, numbering) is what is tested.
std::string NoSpaces(const std::string& value)
{
    return value.find(' ') == std::string::npos ? "" : "\"" + value + "\" is not a port";
}

// The variant holds either the ports or the message, so comparing it also checks that a list with
// a bad line gives no ports at all.
struct ListCase {
    const char* what;
    // A std::string and not a char pointer, because one case has a NUL byte in its text.
    std::string text;
    std::variant<Ports, std::string> expected;
};

// The bad lines of a list with a port on every line but those given.
std::string ListWithBadLines(int lines, const std::vector<int>& bad)
{
    std::string text;
    for (int line = 1; line <= lines; ++line)
        text += std::find(bad.begin(), bad.end(), line) != bad.end() ? "no port\n" : "/dev/ttyS0\n";
    return text;
}

// The message expected for bad lines first to last, both included, with a line feed between them
// but none after the last, so that more text can follow.
std::string BadLines(int first, int last)
{
    std::string text;
    for (int line = first; line <= last; ++line)
        text += (text.empty() ? "" : "\n") + std::string("plant.txt:") + std::to_string(line) +
                ": \"no port\" is not a port";
    return text;
}

TEST(PortList, TakesOnePortPerLineAndPointsAtEveryBadLine)
{
    // 25 bad lines against the 20 that are named leave 25 - 20 = 5 for the closing count.
    std::vector<int> manyBad;
    for (int line = 1; line <= 25; ++line) manyBad.push_back(line);
    // The NUL case gives its length, 13 + 14 = 27 bytes, since the text would otherwise end at the
    // NUL. NoSpaces accepts that line, so its refusal comes from the list itself. NoSpaces also
    // lets a carriage return through; one left on a port would show in the comparison.
    const ListCase cases[] = {
        {"one port per line, in order, each with its line",
         "/dev/ttyUSB0\ntcp://10.0.0.5:4001\nCOM3\n",
         Ports{{"/dev/ttyUSB0", "plant.txt:1"},
               {"tcp://10.0.0.5:4001", "plant.txt:2"},
               {"COM3", "plant.txt:3"}}},
        {"no line end after the last", "/dev/ttyUSB0\n/dev/ttyUSB1",
         Ports{{"/dev/ttyUSB0", "plant.txt:1"}, {"/dev/ttyUSB1", "plant.txt:2"}}},
        {"blank lines, comments and the spaces around a port left out",
         "# line 4\n\n   \n\t/dev/ttyUSB0  # boiler house\n#/dev/ttyUSB9\n rfc2217://plc:7001 \n",
         Ports{{"/dev/ttyUSB0", "plant.txt:4"}, {"rfc2217://plc:7001", "plant.txt:6"}}},
        {"lines ended as on Windows", "/dev/ttyUSB0\r\n/dev/ttyUSB1\r\n",
         Ports{{"/dev/ttyUSB0", "plant.txt:1"}, {"/dev/ttyUSB1", "plant.txt:2"}}},
        {"a bad line named by its number, blank and comment lines counted",
         "# plant\n\n/dev/ttyUSB0\nline four\n/dev/ttyUSB0\n",
         std::string("plant.txt:4: \"line four\" is not a port")},
        {"every bad line in one run", ListWithBadLines(200, {51, 120, 199}),
         std::string("plant.txt:51: \"no port\" is not a port\n"
                     "plant.txt:120: \"no port\" is not a port\n"
                     "plant.txt:199: \"no port\" is not a port")},
        {"twenty bad lines, then how many more", ListWithBadLines(30, manyBad),
         BadLines(1, 20) + "\nplant.txt: and 5 more lines that are no port"},
        {"a NUL byte inside a line", std::string("/dev/ttyUSB0\n/dev/tty\0USB1\n", 27),
         std::string("plant.txt:2: a NUL byte is no part of a port")},
        {"nothing but comments", "# none yet\n\n", std::string("plant.txt: lists no port")},
        {"an empty file", "", std::string("plant.txt: lists no port")},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParsePortList(c.text, "plant.txt", NoSpaces), c.expected);
    }
}

TEST(PortList, ReadsAFileAndSaysWhyItCannot)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("ports").toStdString();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(path) << "/dev/ttyUSB0\n# spare\n/dev/ttyUSB1\n";
    EXPECT_EQ(ReadPortList(path, NoSpaces),
              (std::variant<Ports, std::string>(
                  Ports{{"/dev/ttyUSB0", path + ":1"}, {"/dev/ttyUSB1", path + ":3"}})));

    const std::string missing = folder.filePath("missing").toStdString();
    const auto notThere = ReadPortList(missing, NoSpaces);
    // Stops here if ports came back, since std::get below would throw. After the path only some
    // reason is expected; its wording is left open.
    ASSERT_TRUE(std::holds_alternative<std::string>(notThere));
    EXPECT_TRUE(std::get<std::string>(notThere).starts_with(missing + ": "))
        << std::get<std::string>(notThere);

    // Linux lets a folder be opened for reading and fails only the read, so a check of the open
    // alone would not catch this.
    const auto aFolder = ReadPortList(folder.path().toStdString(), NoSpaces);
    EXPECT_TRUE(std::holds_alternative<std::string>(aFolder));
}

}  // namespace
}  // namespace zqv::cli
