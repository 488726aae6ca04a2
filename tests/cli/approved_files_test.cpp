// The folder of approved settings files: each flowmeter's file found by its serial number.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <variant>

#include "cli/ApprovedFiles.h"

namespace zqv::cli {
namespace {

std::string FileOf(const std::string& serial, const std::string& span)
{
    // The serial goes inside quotes but the span does not, so "40" becomes the JSON number 40.
    return R"({"format": "zqvsetup/1", "flowmeter": {"serial_number": ")" + serial +
           R"(", "model_number": "5970"}, "settings": {"analog_span": )" + span + "}}";
}

// The directory and its files are deleted with the object, so it must outlive every load from its
// path.
class Folder {
public:
    std::string path() const { return m_dir.path().toStdString(); }
    std::string Put(const std::string& name, const std::string& text) const
    {
        const std::string file = m_dir.filePath(QString::fromStdString(name)).toStdString();
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a test loads the folder.
        std::ofstream(file) << text;
        return file;
    }

private:
    QTemporaryDir m_dir;
};

// Gives "" for a successful load, so one string comparison covers both outcomes and a failure
// prints its message.
std::string Problem(const std::variant<ApprovedFiles, std::string>& loaded)
{
    const auto* problem = std::get_if<std::string>(&loaded);
    return problem ? *problem : "";
}

TEST(ApprovedFiles, FindsEachFileByTheSerialNumberItHoldsNotByItsName)
{
    Folder folder;
    const std::string first = folder.Put("A100.json", FileOf("A100", "40"));
    const std::string renamed = folder.Put("boiler feed.json", FileOf("B200", "55"));
    // None of the next three may count or fail the load: two names do not end in .json, and the
    // template holds no serial number.
    folder.Put("notes.txt", "not a settings file, and not named as one");
    folder.Put("A100.json.partial", "{");
    folder.Put("template.json", R"({"format": "zqvsetup/1", "settings": {"analog_span": 1}})");

    const auto loaded = LoadApprovedFiles(folder.path());
    // Must stop the test here, because std::get below throws when the variant holds the error
    // text.
    ASSERT_EQ(Problem(loaded), "");
    const ApprovedFiles& files = std::get<ApprovedFiles>(loaded);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("A100").path, first);
    EXPECT_EQ(files.at("A100").record.settings.at("analog_span"), "40");
    EXPECT_EQ(files.at("B200").path, renamed);
}

TEST(ApprovedFiles, AFolderThatCannotSayWhichFileIsRightIsRefusedWithTheFilesNamed)
{
    Folder twice;
    const std::string one = twice.Put("A100.json", FileOf("A100", "40"));
    const std::string copy = twice.Put("A100 (copy).json", FileOf("A100", "41"));
    // The copy is expected first though written second; in byte order the space after "A100" sorts
    // before the dot.
    EXPECT_EQ(Problem(LoadApprovedFiles(twice.path())),
              twice.path() + ": two files for serial A100: " + copy + " and " + one);

    Folder broken;
    broken.Put("A100.json", FileOf("A100", "40"));
    const std::string bad = broken.Put("B200.json", R"({"format": "zqvsetup/1", "settings": {)");
    // Only the path prefix is fixed, leaving the wording of the parse error free; the valid
    // A100.json beside it does not save the load.
    EXPECT_TRUE(Problem(LoadApprovedFiles(broken.path())).starts_with(bad + ": "))
        << Problem(LoadApprovedFiles(broken.path()));

    EXPECT_EQ(Problem(LoadApprovedFiles(broken.path() + "/missing")),
              broken.path() + "/missing: no such folder");
}

}  // namespace
}  // namespace zqv::cli
