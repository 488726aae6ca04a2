/*
 * Checks the path of a flowmeter's settings between the form, the record and the JSON file, in
 * both directions. RecordFromForm turns the form's texts into a SettingsRecord, WriteSettingsFile
 * and ReadSettingsFile carry it to text and back, and PutSettingsIntoForm lays it over a form.
 * Reading judges a file by itself, with one message for each refusal; MismatchWithFlowmeter then
 * judges the accepted record against what a model offers, and DifferencesFromFile compares two
 * records. Two tables of cases hold the exact messages, so a change of wording, of an allowed list
 * or of a range has to be made here too.
 */
#include <gtest/gtest.h>

#include <optional>

#include "settingsfile/DuplicateKeys.h"
#include "settingsfile/SettingsFile.h"

namespace zqv {
namespace {

// A 597x as a Read leaves the form: identity behind its captions, every setting read.
FormTexts ReadFrom597x()
{
    FormTexts form;
    // The carriage return divides the caption from the value, and only what follows it reaches the
    // record.
    form.m_serialNumber = "Serial Number:\r59700123";
    form.m_modelNumber = "Model Number:\r5975";
    form.m_calDate = "Calibration Date:\r2026-03-01";
    form.m_gas = "Air/Oxygen Mixture";
    form.m_o2Percent = "35";
    // Padded as in a reply. The record holds "250", and the file the number 250.
    form.m_sampleRate = "0250";
    form.m_flowUnits = "Volumetric cm3/min";
    form.m_analogSpan = "150";
    form.m_analogZero = "-5";
    form.m_displayUpdateRate = "500";
    form.m_scrollMode = "Flow - Temperature - Pressure";
    form.m_scrollRate = "4";
    return form;
}

// Compared byte for byte, including the indentation and the newline after the last brace. The same
// text then serves as input for reading, so writer and reader are held to one form.
const std::string k597xFile = R"({
    "format": "zqvsetup/1",
    "read_at": "2026-12-16T05:40:12Z",
    "flowmeter": {
        "serial_number": "59700123",
        "model_number": "5975",
        "calibration_date": "2026-03-01"
    },
    "settings": {
        "gas": "Air/Oxygen Mixture",
        "o2_percent": 35,
        "sample_rate": 250,
        "flow_units": "Volumetric cm3/min",
        "analog_span": 150,
        "analog_zero": -5,
        "display_update_rate": 500,
        "scroll_mode": "Flow - Temperature - Pressure",
        "scroll_rate": 4
    }
}
)";

TEST(SettingsFile, WritesTheFormInAFixedOrderOneKeyALineAndReadsItBack)
{
    const SettingsRecord record = RecordFromForm(ReadFrom597x(), "2026-12-16T05:40:12Z");
    // The record's settings are a sorted map, in which analog_span would come first. The file
    // starts with gas instead, so the writer has to follow an order of its own.
    EXPECT_EQ(WriteSettingsFile(record), k597xFile);

    const auto read = ReadSettingsFile(k597xFile);
    // The message after << is evaluated only when the assertion fails. That matters because
    // std::get throws when the variant holds the other type, as it does here on success.
    ASSERT_TRUE(std::holds_alternative<SettingsRecord>(read))
        << std::get<SettingsFileError>(read).message;
    EXPECT_EQ(std::get<SettingsRecord>(read), record);
    EXPECT_EQ(record.settings.at("sample_rate"), "250");  // the number, not the reply's text
}

TEST(SettingsFile, FieldsThatWereNotReadAreLeftOut)
{
    // Each text stands for another way to have no value: a caption with nothing after the carriage
    // return, a caption without one, a mark in place of a gas, and words where a number belongs.
    // Fields not set here are left out as well.
    FormTexts form;  // a 58xx whose model query failed, with a refused gas left in the form
    form.m_serialNumber = "Serial Number:\r58001";
    form.m_modelNumber = "Model Number:\r";
    form.m_calDate = "Calibration Date:";
    form.m_gas = "Unavailable";
    form.m_sampleRate = "Out of range.";
    form.m_flowUnits = "Standard L/min";
    // Zero is a value and not a missing one, so it has to appear in the file.
    form.m_analogZero = "0";
    EXPECT_EQ(WriteSettingsFile(RecordFromForm(form, "2026-12-16T05:40:12Z")), R"({
    "format": "zqvsetup/1",
    "read_at": "2026-12-16T05:40:12Z",
    "flowmeter": {
        "serial_number": "58001"
    },
    "settings": {
        "flow_units": "Standard L/min",
        "analog_zero": 0
    }
}
)");
}

TEST(SettingsFile, IdentityBytesSurviveAsLatin1)
{
    FormTexts form;
    // B5 is the micro sign as a single Latin-1 byte. In the file it becomes UTF-8, and the quotes
    // and the backslash get JSON escapes. Reading has to undo both, since the record that comes
    // back must equal the first, byte for byte.
    form.m_serialNumber = "Serial Number:\r\xB5-7 \"quoted\"\\";
    const SettingsRecord record = RecordFromForm(form, "2026-12-16T05:40:12Z");
    const std::string text = WriteSettingsFile(record);
    EXPECT_NE(text.find(R"("serial_number": "µ-7 \"quoted\"\\")"), std::string::npos) << text;
    EXPECT_EQ(std::get<SettingsRecord>(ReadSettingsFile(text)), record);
}

// A technician's comment is read past.
TEST(SettingsFile, AFileMayHoldOnlyTheFormatAndSomeSettings)
{
    const auto read = ReadSettingsFile(
        R"({"format": "zqvsetup/1", "comment": "line 3, after the service", "settings": {"sample_rate": 20}})");
    ASSERT_TRUE(std::holds_alternative<SettingsRecord>(read));
    const SettingsRecord& record = std::get<SettingsRecord>(read);
    EXPECT_EQ(record.settings, (std::map<std::string, std::string>{{"sample_rate", "20"}}));

    FormTexts form = ReadFrom597x();
    // Only settings named in the record are laid over the form. The rest, and the identity, keep
    // their texts, so the expected form differs in the sample rate alone. It becomes "20" as the
    // record has it, without the padding of a reply.
    PutSettingsIntoForm(record, form);
    FormTexts expected = ReadFrom597x();
    expected.m_sampleRate = "20";
    EXPECT_EQ(form, expected);
}

// One refused file: the name becomes part of the test's name, so it must be unique in the table
// and made of letters and digits.
struct BadFile {
    const char* name;
    std::string text;
    std::string message;
};
// GoogleTest finds this by its name and argument type. Without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.name;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// The whole message is compared, so a file with two faults also fixes which one is reported.
// OtherVersion has an unknown key "colour" besides its format, and the format is what the message
// must name: a file of another version is not judged by this version's keys.
TEST_P(BadFiles, AreRefusedWithOneMessageNamingTheKeyAndWhatItMayHold)
{
    const auto read = ReadSettingsFile(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<SettingsFileError>(read));
    EXPECT_EQ(std::get<SettingsFileError>(read).message, GetParam().message);
}

std::string WithSettings(const std::string& settings)
{
    return R"({"format": "zqvsetup/1", "settings": {)" + settings + "}}";
}

// NotJson ends after 11 bytes, numbered 0 to 10, so the error is placed at byte 11. Numbers are
// shown as parsed, not as typed: 1e12 comes back as 1e+12. LongValueIsCut gives 100 characters and
// expects 64 of them, with the dots outside the closing quote to show that the value went on. In
// LargerThanAMebibyte the gas alone fills the limit, and the text around it goes past it.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, BadFiles,
    ::testing::Values(
        BadFile{"NotJson",
                "{\"format\": ", "not a JSON settings file: unterminated object at byte 11"},
        BadFile{"NotAnObject", "[1]", "not a settings file: it must be one JSON object"},
        BadFile{"NoFormat", R"({"settings": {}})",
                R"(format: missing; this program reads settings files of format "zqvsetup/1")"},
        BadFile{
            "OtherVersion", R"({"format": "zqvsetup/2", "colour": 1})",
            R"(format: "zqvsetup/2" is not a format this program reads; this program reads settings files of format "zqvsetup/1")"},
        BadFile{
            "UnknownKey", R"({"format": "zqvsetup/1", "note": "x"})",
            R"(unknown key "note"; allowed keys: "format", "read_at", "flowmeter", "settings", "comment")"},
        BadFile{"CommentNotText", R"({"format": "zqvsetup/1", "comment": ["line 3"]})",
                "comment: a list is not a text"},
        BadFile{
            "BadDate", R"({"format": "zqvsetup/1", "read_at": "yesterday"})",
            R"(read_at: "yesterday" is not a date and time in ISO 8601, such as "2026-12-16T05:40:12Z")"},
        BadFile{"IdentityNotText", R"({"format": "zqvsetup/1", "flowmeter": {"serial_number": 5}})",
                "flowmeter.serial_number: 5 is not a text"},
        BadFile{
            "UnknownIdentityKey", R"({"format": "zqvsetup/1", "flowmeter": {"owner": "x"}})",
            R"(flowmeter: unknown key "owner"; allowed keys: "serial_number", "model_number", "calibration_date")"},
        BadFile{
            "SettingsNotObject", R"({"format": "zqvsetup/1", "settings": [1]})",
            R"(settings: must be an object with the keys "gas", "o2_percent", "sample_rate", "flow_units", "analog_span", "analog_zero", "display_update_rate", "scroll_mode", "scroll_rate")"},
        BadFile{
            "UnknownSetting", WithSettings(R"("baud": 9600)"),
            R"(settings: unknown key "baud"; allowed keys: "gas", "o2_percent", "sample_rate", "flow_units", "analog_span", "analog_zero", "display_update_rate", "scroll_mode", "scroll_rate")"},
        BadFile{
            "GasNotInList", WithSettings(R"("gas": "air")"),
            R"(settings.gas: "air" is not one of "Air", "Oxygen", "Nitrous Oxide", "Air/Oxygen Mixture", "Nitrogen", "Natural Gas")"},
        BadFile{
            "MarkIsNoGas", WithSettings(R"("gas": "Unavailable")"),
            R"(settings.gas: "Unavailable" is not one of "Air", "Oxygen", "Nitrous Oxide", "Air/Oxygen Mixture", "Nitrogen", "Natural Gas")"},
        BadFile{
            "UnitsNotText", WithSettings(R"("flow_units": 1)"),
            R"(settings.flow_units: 1 is not one of "Standard L/min", "Volumetric L/min", "Standard cm3/min", "Volumetric cm3/min")"},
        BadFile{
            "ScrollModeNotInList", WithSettings(R"("scroll_mode": "Flow - Flow")"),
            R"(settings.scroll_mode: "Flow - Flow" is not one of "Flow Only", "Temperature Only", "Pressure Only", "Flow - Temperature", "Flow - Temperature - Pressure", "Temperature - Pressure", "Flow - Pressure", "Flow - Flow - Temperature", "Flow - Flow - Pressure", "Flow - Temperature - Temperature", "Flow - Pressure - Pressure", "Temperature - Temperature - Pressure", "Temperature - Pressure - Pressure")"},
        BadFile{"SampleRateZero", WithSettings(R"("sample_rate": 0)"),
                "settings.sample_rate: 0 is not an integer from 1 to 1000"},
        BadFile{"SampleRateAbove", WithSettings(R"("sample_rate": 1001)"),
                "settings.sample_rate: 1001 is not an integer from 1 to 1000"},
        BadFile{"SampleRateFraction", WithSettings(R"("sample_rate": 2.5)"),
                "settings.sample_rate: 2.5 is not an integer from 1 to 1000"},
        BadFile{"SampleRateText", WithSettings(R"("sample_rate": "250")"),
                R"(settings.sample_rate: "250" is not an integer from 1 to 1000)"},
        BadFile{"UpdateRateBelow", WithSettings(R"("display_update_rate": 49)"),
                "settings.display_update_rate: 49 is not an integer from 50 to 5000"},
        BadFile{"UpdateRateAbove", WithSettings(R"("display_update_rate": 5001)"),
                "settings.display_update_rate: 5001 is not an integer from 50 to 5000"},
        BadFile{"ZeroBelow", WithSettings(R"("analog_zero": -101)"),
                "settings.analog_zero: -101 is not an integer from -100 to 100"},
        BadFile{"ZeroAbove", WithSettings(R"("analog_zero": 101)"),
                "settings.analog_zero: 101 is not an integer from -100 to 100"},
        BadFile{"SpanZero", WithSettings(R"("analog_span": 0)"),
                "settings.analog_span: 0 is not an integer of 1 or more, up to the flowmeter's "
                "full scale"},
        BadFile{"SpanHuge", WithSettings(R"("analog_span": 1e12)"),
                "settings.analog_span: 1e+12 is not an integer of 1 or more, up to the flowmeter's "
                "full scale"},
        BadFile{"ScrollRateAbove", WithSettings(R"("scroll_rate": 10)"),
                "settings.scroll_rate: 10 is not an integer from 1 to 9"},
        BadFile{"O2Below", WithSettings(R"("gas": "Air/Oxygen Mixture", "o2_percent": 20)"),
                "settings.o2_percent: 20 is not an integer from 21 to 99"},
        BadFile{"O2Above", WithSettings(R"("gas": "Air/Oxygen Mixture", "o2_percent": 100)"),
                "settings.o2_percent: 100 is not an integer from 21 to 99"},
        BadFile{
            "MixtureWithoutO2", WithSettings(R"("gas": "Air/Oxygen Mixture")"),
            R"(settings.o2_percent: missing; "Air/Oxygen Mixture" needs its oxygen percentage, an integer from 21 to 99)"},
        BadFile{"O2WithAnotherGas", WithSettings(R"("gas": "Air", "o2_percent": 30)"),
                R"(settings.o2_percent: applies only with "gas": "Air/Oxygen Mixture")"},
        BadFile{"ScrollRateOfSingleMode",
                WithSettings(R"("scroll_mode": "Pressure Only", "scroll_rate": 3)"),
                R"(settings.scroll_rate: the scroll mode "Pressure Only" has no scroll rate)"},
        // A reader keeps the last of two equal keys: the first would say one thing to a person
        // and the file another to us.
        BadFile{"SettingTwice", WithSettings(R"("sample_rate": 5000, "sample_rate": 100)"),
                R"(settings: the key "sample_rate" is given twice)"},
        BadFile{"SettingTwiceSpelledWithAnEscape",
                WithSettings(R"("sample_rate": 100, "sample\u005frate": 5000)"),
                R"(settings: the key "sample_rate" is given twice)"},
        BadFile{"FormatTwice", R"({"format": "zqvsetup/2", "format": "zqvsetup/1"})",
                R"(the key "format" is given twice)"},
        BadFile{
            "LongValueIsCut", WithSettings(R"("gas": ")" + std::string(100, 'x') + "\""),
            R"(settings.gas: ")" + std::string(64, 'x') +
                R"("... is not one of "Air", "Oxygen", "Nitrous Oxide", "Air/Oxygen Mixture", "Nitrogen", "Natural Gas")"},
        BadFile{"LargerThanAMebibyte",
                WithSettings(R"("gas": ")" + std::string(kMostSettingsFileBytes, 'x') + "\""),
                "larger than 1 MiB: not a settings file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ends of every range are values like any other: a bound off by one either way fails
// here or in the table above.
TEST(SettingsFile, EveryRangeTakesBothItsEnds)
{
    // The oxygen percentage comes with its gas, because it is refused with another one. The second
    // set has no analog_span: its upper end is the flowmeter's full scale, which a file alone does
    // not tell.
    for (const char* ends : {R"("gas": "Air/Oxygen Mixture", "o2_percent": 21, "sample_rate": 1,
                                "analog_zero": -100, "display_update_rate": 50, "scroll_rate": 1,
                                "analog_span": 1)",
                             R"("gas": "Air/Oxygen Mixture", "o2_percent": 99, "sample_rate": 1000,
                                "analog_zero": 100, "display_update_rate": 5000, "scroll_rate": 9)"}) {
        // Names the set of ends in a failure, since both go through the same lines.
        SCOPED_TRACE(ends);
        const auto read = ReadSettingsFile(WithSettings(ends));
        ASSERT_TRUE(std::holds_alternative<SettingsRecord>(read))
            << std::get<SettingsFileError>(read).message;
    }
}

// Only keys of one object can clash; a key's text inside a string value is no key. An escaped
// quote or backslash does not end a string, so the key after it is still seen.
TEST(SettingsFile, DuplicateKeysAreThoseOfOneObject)
{
    // DuplicateKey holds the key under which the object stands, then the repeated key with its
    // escapes resolved. The outermost object has an empty name, and an object inside a list goes
    // by the key of the list: in {"k": [1, {"x": {}, "x": 2}]} the answer is k and x. That case
    // also closes an empty inner object between the two keys, after which the search must go on
    // with the outer object's keys.
    const std::pair<std::string, std::optional<DuplicateKey>> cases[] = {
        {R"({"a": 1, "b": {"a": 2}})", std::nullopt},
        {R"([{"a": 1}, {"a": 2}])", std::nullopt},
        {R"({"a": "\"a\": 1,", "b": ["a", "a"]})", std::nullopt},
        {R"({"a": "x", "\u0061": 1})", DuplicateKey{"", "a"}},
        {R"({"a":"x\"","a":1})", DuplicateKey{"", "a"}},
        {R"({"a":"x\\","a":1})", DuplicateKey{"", "a"}},
        {R"({"a\"b": 1, "a\"b": 2})", DuplicateKey{"", "a\"b"}},
        {R"({"k": [1, {"x": {}, "x": 2}]})", DuplicateKey{"k", "x"}},
        {R"({"k": {"y": 1}, "m": {"x": 1, "x": 2}})", DuplicateKey{"m", "x"}},
    };
    for (const auto& [json, duplicate] : cases) {
        const std::optional<DuplicateKey> found = FindDuplicateKey(json);
        EXPECT_EQ(found.has_value(), duplicate.has_value()) << json;
        // The fields are compared only when both sides hold a value, because reading an empty
        // optional is undefined. A difference in presence has already been reported above.
        if (found && duplicate) {
            EXPECT_EQ(found->object, duplicate->object) << json;
            EXPECT_EQ(found->key, duplicate->key) << json;
        }
    }
}

// Settings that are valid in a file, with what one flowmeter offers. The two flags are
// independent: ScrollRateOn59xx has the cm3 units but no scroll modes.
struct Mismatch {
    const char* name;
    std::string settings;
    bool hasScrollModes;
    bool offersCm3Units;
    // Empty when the flowmeter can take all of the settings.
    std::string message;
};
void PrintTo(const Mismatch& c, std::ostream* os)
{
    *os << c.name;
}

class Mismatches : public ::testing::TestWithParam<Mismatch> {};

// The file must first be read without an error. That keeps the two checks apart: ReadSettingsFile
// accepts a unit or scroll mode that some model has, and only the comparison with this flowmeter
// refuses it.
TEST_P(Mismatches, NameWhatTheFlowmeterCannotTake)
{
    const auto read = ReadSettingsFile(WithSettings(GetParam().settings));
    ASSERT_TRUE(std::holds_alternative<SettingsRecord>(read));
    EXPECT_EQ(MismatchWithFlowmeter(std::get<SettingsRecord>(read), GetParam().hasScrollModes,
                                    GetParam().offersCm3Units),
              GetParam().message);
}

// LitresOn58xx shows that the lack of cm3 units does not rule out the litre ones. A scroll rate
// given without a scroll mode is refused too where there are no scroll modes, and the message
// begins with the key at fault.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, Mismatches,
    ::testing::Values(
        Mismatch{"ScrollModeOn58xx", R"("scroll_mode": "Flow Only")", false, false,
                 "scroll_mode: this flowmeter has no display scroll modes"},
        Mismatch{"ScrollRateOn59xx", R"("scroll_rate": 3)", false, true,
                 "scroll_rate: this flowmeter has no display scroll modes"},
        Mismatch{"Cm3On58xx", R"("flow_units": "Standard cm3/min")", false, false,
                 R"(flow_units: this flowmeter does not offer "Standard cm3/min")"},
        Mismatch{"LitresOn58xx", R"("flow_units": "Volumetric L/min")", false, false, ""},
        Mismatch{
            "EverythingOn597x",
            R"("flow_units": "Volumetric cm3/min", "scroll_mode": "Flow - Pressure", "scroll_rate": 2)",
            true, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes by the file's keys. Gas and sample rate agree, the latter because the form's "0250" has
// become "250" in the record. Units, analog settings and scroll mode are absent from the file, so
// they are no difference although the flowmeter holds them.
TEST(SettingsFile, DifferencesAreTheFilesSettingsTheFlowmeterDoesNotHoldAlike)
{
    SettingsRecord flowmeter = RecordFromForm(ReadFrom597x(), "");
    // Makes a setting that the file has and the flowmeter's record lacks. It counts as a
    // difference, with an empty text on the flowmeter's side.
    flowmeter.settings.erase("scroll_rate");
    const auto file = std::get<SettingsRecord>(ReadSettingsFile(WithSettings(
        R"("gas": "Air/Oxygen Mixture", "o2_percent": 40, "sample_rate": 250, "scroll_rate": 4)")));
    const std::vector<FieldDifference> differences = DifferencesFromFile(flowmeter, file);
    // Stops the test when the count is wrong, before the elements are indexed.
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].key, "o2_percent");
    EXPECT_EQ(differences[0].flowmeter, "35");
    EXPECT_EQ(differences[0].file, "40");
    EXPECT_EQ(differences[1].key, "scroll_rate");
    EXPECT_EQ(differences[1].flowmeter, "");
    EXPECT_EQ(differences[1].file, "4");
    // A record compared with itself gives nothing, even with scroll_rate missing on both sides.
    EXPECT_TRUE(DifferencesFromFile(flowmeter, flowmeter).empty());
}

}  // namespace
}  // namespace zqv
