/*
 * Saves made-up history records as PDF files in a temporary directory and judges them from the
 * outside, by the text, word positions and properties that poppler's tools report and, in one
 * test, by the raw bytes. A record starts from Sample, goes through the fixture's Write, and the
 * path that comes back is handed to the reading helpers. Poppler and PdfText give back empty text
 * when the tool fails, so a tool that cannot run shows up as expected words not being found.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <regex>

#include "record/RecordPdf.h"
#include "settingsfile/SettingsRecord.h"
#include "tests/support/PdfText.h"

namespace zqv {
namespace {

using testing::PdfInfo;
using testing::PdfText;
using testing::Poppler;

// The three settings meet three different fates: the gas is acknowledged, the sample rate is
// refused, and the analog zero is never sent. Only the gas may therefore show a new value as left.
HistoryRecord Sample()
{
    HistoryRecord record;
    record.time = "2026-12-16T05:40:12Z";
    record.program = "zqv";
    record.version = "1.2.0";
    record.user = "tech";
    record.host = "bench-3";
    record.port = "COM1";
    record.device = "/dev/ttyUSB0";
    record.serialNumber = "59-315620";
    record.modelNumber = "5975";
    record.calibrationDate = "2026-03-01";
    record.operation = "apply";
    record.before = Settings{{"gas", "Oxygen"}, {"sample_rate", "250"}, {"analog_zero", "0"}};
    record.sent = {{"gas", "Nitrogen"}, {"sample_rate", "100"}};
    record.fields = {{"gas", "acknowledged"}, {"sample_rate", "refused: ERR05"}};
    record.saved = saved::kSaved;
    record.outcome = "refused fields";
    // The second string is the record's own hash, padded to 64 characters; its first twelve,
    // 0123456789ab, are what the page and the title show as the record's number.
    record.link = {std::string(64, 'a'), "0123456789ab" + std::string(52, 'c')};
    return record;
}

class RecordPdfFile : public ::testing::Test {
protected:
    // A failed save is reported but does not end the test, because gtest's ASSERT macros cannot be
    // used in a function that returns a value. The path is returned either way.
    QString Write(const HistoryRecord& record, const RecordOptions& options, const char* name)
    {
        const QString path = QDir(dir.path()).filePath(name);
        EXPECT_EQ(SaveRecordPdf(path, RecordPdf(record, options)), "");
        return path;
    }
    // Gtest builds a new fixture for each test, so every test has its own directory, and the files
    // vanish with it when the test ends.
    QTemporaryDir dir;
};

// A plain substring search over all pages: a phrase that the layout breaks across two lines is not
// found.
bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(RecordPdfFile, ItsTextHoldsTheInstrumentTheChangeAndEverySetting)
{
    const QString path = Write(Sample(), {"", Paper::A4, "zqv 1.2.0"}, "r.pdf");
    const std::string text = PdfText(path);
    for (const char* part :
         {"Flowmeter configuration record", "Record 0123456789ab", "59-315620", "5975",
          "Calibration date", "2026-03-01", "Apply a settings file", "refused fields",
          "2026-12-16T05:40:12", "tech", "bench-3", "COM1 (/dev/ttyUSB0)", "zqv 1.2.0",
          "page 1 of 1", "SHA-256 0123456789ab", "SHA-256 aaaaaaaa",
          "This record covers only the instrument named above", "Signature", "Date"})
        EXPECT_TRUE(Holds(text, part)) << part << " not in\n" << text;
    // Each row: the setting, as found, as left, its result.
    for (const char* row : {R"(\* Gas +Oxygen +Nitrogen +acknowledged and saved)",
                            R"(\n *Sample rate \(ms\) +250 +250 +refused: ERR05)",
                            R"(\n *Analog zero +0 +0 +not sent)"})
        EXPECT_TRUE(std::regex_search(text, std::regex(row))) << row << " not in\n" << text;
    EXPECT_EQ(PdfInfo(path, "Pages"), "1");
    EXPECT_EQ(PdfInfo(path, "Title"), "Flowmeter configuration record 0123456789ab");
    EXPECT_EQ(PdfInfo(path, "Creator"), "zqv 1.2.0");
    EXPECT_TRUE(Holds(PdfInfo(path, "Page size"), "(A4)"));
    EXPECT_TRUE(Holds(PdfInfo(Write(Sample(), {"", Paper::Letter, "zqv"}, "l.pdf"), "Page size"),
                      "(letter)"));
}

TEST_F(RecordPdfFile, AnOperatorNamedIsShownBesideTheAccount)
{
    const std::string text = PdfText(Write(Sample(), {"J. Doe", Paper::A4, "zqv"}, "r.pdf"));
    EXPECT_TRUE(Holds(text, "J. Doe (account tech)")) << text;
}

TEST_F(RecordPdfFile, TheSameRecordTwiceDiffersOnlyInItsCreationTime)
{
    // Writes the sample under the given name and returns the file's bytes with the creation time
    // cut out, so that two files can be compared whole.
    const auto bytes = [&](const char* name) {
        QFile file(Write(Sample(), {"", Paper::A4, "zqv 1.2.0"}, name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray pdf = file.readAll();
        const qsizetype at = pdf.indexOf("/CreationDate");
        EXPECT_GE(at, 0);
        // The cut runs from the key up to the closing parenthesis but leaves that in place:
        // "/CreationDate (D:2026)" becomes ")" in both files.
        return pdf.remove(at, pdf.indexOf(')', at) - at);
    };
    const QByteArray first = bytes("1.pdf");
    QThread::sleep(1);  // the creation time is to the second
    EXPECT_EQ(first, bytes("2.pdf"));
}

// A serial number far longer than a flowmeter's, every setting with a long result: each word
// pdftotext finds lies inside the page, and a record too long for one page says so on each.
TEST_F(RecordPdfFile, ALongSerialNumberAndEverySettingStayOnThePage)
{
    HistoryRecord record = Sample();
    record.serialNumber = std::string(300, '7') + "-END";
    // An empty set of settings drops the sample's values yet keeps the optional filled, which the
    // dereference in the loop needs.
    record.before = Settings{};
    int number = 0;
    for (const SettingField& field : SettingFields()) {
        // Each setting's number ties its found and asked values together, and the first is 1
        // because the count is raised before use.
        const std::string key(field.key);
        (*record.before)[key] = "found" + std::to_string(++number);
        record.sent[key] = "asked" + std::to_string(number);
        record.fields[key] = "refused: ERR05 " + std::string(120, 'e');
    }
    for (const Paper paper : {Paper::A4, Paper::Letter}) {
        const QString path = Write(record, {"", paper, "zqv"}, "long.pdf");
        const std::string bbox = Poppler("pdftotext", {"-bbox", path, "-"});
        // Only the first page's size is read, and the words of all pages are held against it.
        const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
        std::smatch size;
        ASSERT_TRUE(std::regex_search(bbox, size, page)) << bbox.substr(0, 400);
        const double width = std::stod(size[1]), height = std::stod(size[2]);
        // The coordinates may carry a minus sign, so a word that sticks out to the left or above
        // the page is still matched and fails the checks instead of being passed over.
        const std::regex word(
            R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
        int words = 0;
        for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word);
             it != std::sregex_iterator(); ++it, ++words) {
            const std::smatch& w = *it;
            EXPECT_GE(std::stod(w[1]), 0) << w[5];
            EXPECT_GE(std::stod(w[2]), 0) << w[5];
            EXPECT_LE(std::stod(w[3]), width) << w[5];
            EXPECT_LE(std::stod(w[4]), height) << w[5];
        }
        // Without this, a pattern that matched nothing would leave the loop with no word checked
        // and the test would pass.
        EXPECT_GT(words, 100);
        // Not const, because the blanks are taken out further down. That has to come after the
        // page checks, whose "page 1 of 2" needs its spaces.
        std::string text = PdfText(path);
        for (std::size_t i = 1; i <= SettingFields().size(); ++i)
            EXPECT_TRUE(Holds(text, "found" + std::to_string(i))) << i;
        const int pages = std::stoi(PdfInfo(path, "Pages"));
        for (int i = 1; i <= pages; ++i)
            EXPECT_TRUE(Holds(text, "page " + std::to_string(i) + " of " + std::to_string(pages)))
                << text;
        // The serial number whole, once its wrapped pieces are joined again.
        text.erase(
            std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
            text.end());
        EXPECT_TRUE(Holds(text, std::string(300, '7') + "-END"));
    }
}

}  // namespace
}  // namespace zqv
