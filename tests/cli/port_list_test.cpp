// The port list: which lines name ports, and how a bad one is pointed out.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/PortList.h"

namespace zqv::cli {
namespace {

using Ports = std::vector<std::string>;

// Stands in for --port's own check, which its tests cover: here any value with a space is no
// port, so that the list's own work (lines, comments, numbering) is what is tested.
std::string NoSpaces(const std::string& value)
{
    return value.find(' ') == std::string::npos ? "" : "\"" + value + "\" is not a port";
}

struct ListCase {
    const char* what;
    std::string text;
    std::variant<Ports, std::string> expected;
};

TEST(PortList, TakesOnePortPerLineAndPointsAtTheFirstBadLine)
{
    const ListCase cases[] = {
        {"one port per line, in order", "/dev/ttyUSB0\ntcp://10.0.0.5:4001\nCOM3\n",
         Ports{"/dev/ttyUSB0", "tcp://10.0.0.5:4001", "COM3"}},
        {"no line end after the last", "/dev/ttyUSB0\n/dev/ttyUSB1",
         Ports{"/dev/ttyUSB0", "/dev/ttyUSB1"}},
        {"blank lines, comments and the spaces around a port left out",
         "# line 4\n\n   \n\t/dev/ttyUSB0  # boiler house\n#/dev/ttyUSB9\n rfc2217://plc:7001 \n",
         Ports{"/dev/ttyUSB0", "rfc2217://plc:7001"}},
        {"lines ended as on Windows", "/dev/ttyUSB0\r\n/dev/ttyUSB1\r\n",
         Ports{"/dev/ttyUSB0", "/dev/ttyUSB1"}},
        {"a bad line named by its number, blank and comment lines counted",
         "# plant\n\n/dev/ttyUSB0\nline four\n/dev/ttyUSB1 x\n",
         std::string("plant.txt:4: \"line four\" is not a port")},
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
    std::ofstream(path) << "/dev/ttyUSB0\n# spare\n/dev/ttyUSB1\n";
    EXPECT_EQ(ReadPortList(path, NoSpaces),
              (std::variant<Ports, std::string>(Ports{"/dev/ttyUSB0", "/dev/ttyUSB1"})));

    const std::string missing = folder.filePath("missing").toStdString();
    const auto notThere = ReadPortList(missing, NoSpaces);
    ASSERT_TRUE(std::holds_alternative<std::string>(notThere));
    EXPECT_TRUE(std::get<std::string>(notThere).starts_with(missing + ": "))
        << std::get<std::string>(notThere);

    const auto aFolder = ReadPortList(folder.path().toStdString(), NoSpaces);
    EXPECT_TRUE(std::holds_alternative<std::string>(aFolder));
}

}  // namespace
}  // namespace zqv::cli
