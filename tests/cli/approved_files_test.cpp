// The folder of approved settings files: each flowmeter's file found by its serial number.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/ApprovedFiles.h"

namespace zqv::cli {
namespace {

// Builds the text of one settings file. The tests write such texts into a temporary folder, load
// it with LoadApprovedFiles, and check what comes back by serial number, model and port. The span
// goes in without quotes, so "40" becomes the JSON number 40. Nothing is escaped, so a quote or
// backslash in an argument would break the JSON.
std::string FileOf(const std::string& serial, const std::string& span,
                   const std::string& model = "5970")
{
    return R"({"format": "zqvsetup/1", "flowmeter": {"serial_number": ")" + serial +
           R"(", "model_number": ")" + model + R"("}, "settings": {"analog_span": )" + span + "}}";
}

// A folder on disk that lasts as long as this object: QTemporaryDir deletes it with its contents,
// so the paths handed out lead nowhere afterwards.
class Folder {
public:
    std::string path() const { return m_dir.path().toStdString(); }
    // Gives back the full path, which the tests compare with the paths the loader reports. The
    // stream is a temporary, so the file is flushed and closed before the return; a second Put
    // under the same name replaces the text.
    std::string Put(const std::string& name, const std::string& text) const
    {
        const std::string file = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(file) << text;
        return file;
    }

private:
    QTemporaryDir m_dir;
};

// An empty result means the folder loaded. The tests assert that before std::get<ApprovedFiles>,
// which would throw if the variant held the error text.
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
    // These three must be passed over without failing the load: two names do not end in .json, and
    // the template is well formed but names no flowmeter, so it has no serial number to be found
    // by.
    folder.Put("notes.txt", "not a settings file, and not named as one");
    folder.Put("A100.json.partial", "{");
    folder.Put("template.json", R"({"format": "zqvsetup/1", "settings": {"analog_span": 1}})");

    const auto loaded = LoadApprovedFiles(folder.path());
    ASSERT_EQ(Problem(loaded), "");
    const ApprovedFiles& files = std::get<ApprovedFiles>(loaded);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.find("A100")->second.path, first);
    // The file holds the number 40; the record gives it as text.
    EXPECT_EQ(files.find("A100")->second.record.settings.at("analog_span"), "40");
    EXPECT_EQ(files.find("B200")->second.path, renamed);
}

TEST(ApprovedFiles, AFolderThatCannotSayWhichFileIsRightIsRefusedWithTheFilesNamed)
{
    Folder twice;
    const std::string one = twice.Put("A100.json", FileOf("A100", "40"));
    const std::string copy = twice.Put("A100 (copy).json", FileOf("A100", "41"));
    // Both files share serial and model, and neither name ends in a port. The copy is named first
    // although it was written second: a space sorts before a dot.
    EXPECT_EQ(Problem(LoadApprovedFiles(twice.path())),
              twice.path() + ": two files for serial A100: " + copy + " and " + one);

    Folder broken;
    broken.Put("A100.json", FileOf("A100", "40"));
    // JSON cut off in the middle. One good file beside it does not save the folder, and only the
    // path at the start of the message is fixed here.
    const std::string bad = broken.Put("B200.json", R"({"format": "zqvsetup/1", "settings": {)");
    EXPECT_TRUE(Problem(LoadApprovedFiles(broken.path())).starts_with(bad + ": "))
        << Problem(LoadApprovedFiles(broken.path()));

    EXPECT_EQ(Problem(LoadApprovedFiles(broken.path() + "/missing")),
              broken.path() + "/missing: no such folder");
}

// What read -o FOLDER names its files: no two flowmeters share one, though their serial
// numbers are one, or alike once made a name, or alike but for case.
TEST(ApprovedFiles, EachFlowmeterOfARunGetsAFileNameOfItsOwn)
{
    // Pairs of serial number and port, with the names expected in the same order. "59 42" and
    // "59_42" both turn into 59_42, so each gets its port added; "" and "../x" leave only the
    // port. S_COM1 on COM3 becomes S_COM1_COM3, because S on COM1 already needs S_COM1.
    const struct {
        std::vector<std::pair<std::string, std::string>> flowmeters;
        std::vector<std::string> names;
    } cases[] = {
        {{{"59-777", "COM1"}, {"A100", "COM2"}}, {"59-777.json", "A100.json"}},
        {{{"59-777", "COM1"}, {"59-777", "/dev/ttyUSB0"}},
         {"59-777_COM1.json", "59-777_dev_ttyUSB0.json"}},
        {{{"59 42", "COM1"}, {"59_42", "COM2"}}, {"59_42_COM1.json", "59_42_COM2.json"}},
        {{{"ab7", "COM1"}, {"AB7", "COM2"}}, {"ab7_COM1.json", "AB7_COM2.json"}},
        {{{"", "COM3"}, {"../x", "COM4"}}, {"COM3.json", "COM4.json"}},
        // A serial number that is another's with a port's name after it.
        {{{"S", "COM1"}, {"S", "COM2"}, {"S_COM1", "COM3"}},
         {"S_COM1.json", "S_COM2.json", "S_COM1_COM3.json"}},
        {{{"S_COM1", "COM3"}, {"S", "COM1"}, {"S", "COM2"}, {"S_COM1", "COM4"}},
         {"S_COM1_COM3.json", "S_COM1.json", "S_COM2.json", "S_COM1_COM4.json"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        for (const QString& name : ApprovedFileNames(c.flowmeters))
            names.push_back(name.toStdString());
        EXPECT_EQ(names, c.names) << c.flowmeters.front().first;
    }
}

// Meters that give one serial number: told apart by the model number each file holds, and by
// the port its name ends in when the models are alike too.
TEST(ApprovedFiles, FilesForOneSerialNumberAreFoundByModelAndThenByPort)
{
    Folder folder;
    // The 59-777 pair differs by model; the A1 pair shares the default 5970, so only the port in
    // the name separates them.
    const std::string m5950 = folder.Put("59-777_COM1.json", FileOf("59-777", "150", "5950"));
    const std::string m5910 = folder.Put("59-777_COM2.json", FileOf("59-777", "200", "5910"));
    const std::string onCom3 = folder.Put("A1_COM3.json", FileOf("A1", "10"));
    const std::string onUsb0 = folder.Put("A1_dev_ttyUSB0.json", FileOf("A1", "11"));
    const auto loaded = LoadApprovedFiles(folder.path());
    ASSERT_EQ(Problem(loaded), "");
    const ApprovedFiles& files = std::get<ApprovedFiles>(loaded);

    // Either a path or a reason is expected, the other being empty. In the first row model 5910
    // decides alone: its file is found from COM1 though its name ends in COM2.
    const struct {
        std::string serial, model, port, path, why;
    } lookups[] = {
        {"59-777", "5910", "COM1", m5910, ""},
        {"59-777", "5950", "COM7", m5950, ""},
        {"A1", "5970", "/dev/ttyUSB0", onUsb0, ""},
        {"A1", "5970", "COM3", onCom3, ""},
        {"A1", "5970", "COM4", "",
         "no file for serial A1 and model 5970 named for this port "
         "(A1_COM4.json)"},
        {"59-777", "5970", "COM1", "", "no file for serial 59-777 and model 5970"},
        {"B2", "5970", "COM1", "", "no file for serial B2"},
    };
    for (const auto& l : lookups) {
        // Fresh for each lookup, so a reason left by an earlier one cannot satisfy the check.
        std::string why;
        const ApprovedFile* file = FindApprovedFile(files, l.serial, l.model, l.port, why);
        EXPECT_EQ(file ? file->path : "", l.path) << l.serial << " " << l.model << " " << l.port;
        EXPECT_EQ(why, l.why);
    }

    // One file is that serial number's, whatever model the meter gives.
    std::string why;
    // The model outweighs the port: COM2 is the ending of the 5910's file, yet the 5950's is
    // returned.
    EXPECT_EQ(FindApprovedFile(files, "59-777", "5950", "COM2", why)->path, m5950);
}

}  // namespace
}  // namespace zqv::cli
