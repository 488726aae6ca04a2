/*
 * Checks the string resources by number: which numbers have text, and that line breaks, tabs and
 * double spaces in them come through unchanged.
 */
#include <gtest/gtest.h>

#include "res/StringTable.h"

namespace zqv::res {
namespace {

TEST(StringTable, HoldsExactly101And103To134)
{
    EXPECT_EQ(StringResource(kAboutMenuString), "&About ZQVsetup...");
    for (int id = 103; id <= 134; ++id) EXPECT_FALSE(StringResource(id).empty()) << id;
    // Numbers outside the range and the gap at 102 give an empty view, not an error.
    for (int id : {-1, 0, 1, 100, 102, 135, 1000}) EXPECT_TRUE(StringResource(id).empty()) << id;
}

TEST(StringTable, KeepsControlCharactersAndDoubleSpacesAsTheyAre)
{
    // Line breaks are carriage return plus line feed, never a bare line feed.
    const std::string_view units = StringResource(121);
    // The sentence has 51 characters and the two line breaks add 4, hence 55.
    EXPECT_EQ(units.substr(0, 55), "Select the desired flow rate units to be displayed.\r\n\r\n");
    EXPECT_NE(units.find("Standard L/min -\tFlow is output"), std::string_view::npos);
    for (int id = 101; id <= 134; ++id) {
        const std::string_view text = StringResource(id);
        for (std::size_t at = text.find('\n'); at != std::string_view::npos;
             at = text.find('\n', at + 1)) {
            EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "string " << id << " at " << at;
        }
    }
    EXPECT_NE(StringResource(118).find("measure.  This"), std::string_view::npos);
}

}  // namespace
}  // namespace zqv::res
