// The record's table of settings: what "as left" may say for each fate of a field.
#include <gtest/gtest.h>

#include "record/RecordContent.h"

namespace zqv {
namespace {

// Builds a record with four settings found and three sent, but only two fates: the percentage has
// none of its own, and the analog zero is never sent. The gas is sent with the value it already
// had, so its row shows no change whatever its fate, while the percentage goes from 35 to 40 if
// the gas is accepted.
HistoryRecord SendOfThree(std::string gasFate, std::string rateFate, std::string saved)
{
    HistoryRecord record;
    record.operation = "apply";
    record.before = Settings{{"gas", "Air/Oxygen Mixture"},
                             {"o2_percent", "35"},
                             {"sample_rate", "250"},
                             {"analog_zero", "0"}};
    record.sent = {{"gas", "Air/Oxygen Mixture"}, {"o2_percent", "40"}, {"sample_rate", "100"}};
    record.fields = {{"gas", std::move(gasFate)}, {"sample_rate", std::move(rateFate)}};
    record.saved = std::move(saved);
    return record;
}

// The last member of each expected row is true exactly when the as-left text differs from the
// as-found text, so 250 against "unknown" counts as a difference.
TEST(RecordRows, AsLeftIsWhatTheFlowmeterAcknowledgedNeverWhatWasOnlyAsked)
{
    struct Case {
        const char* what;
        HistoryRecord record;
        std::vector<RecordRow> rows;
    };
    // With the gas refused, the percentage stays at 35 and repeats the gas's result. A rate
    // without an answer may or may not have been taken, so neither 250 nor 100 can be claimed and
    // the row says "unknown".
    const Case cases[] = {
        {"acknowledged and saved; a percentage goes with its gas; a field never sent stays",
         SendOfThree("acknowledged", "acknowledged", saved::kSaved),
         {{"gas", "Gas", "Air/Oxygen Mixture", "Air/Oxygen Mixture", "acknowledged and saved",
           false},
          {"o2_percent", "O2 percent", "35", "40", "acknowledged and saved", true},
          {"sample_rate", "Sample rate (ms)", "250", "100", "acknowledged and saved", true},
          {"analog_zero", "Analog zero", "0", "0", "not sent", false}}},
        {"refused, and not sent after the line was lost: as found",
         SendOfThree("refused: ERR05", "not sent: the line was lost", saved::kNotChanged),
         {{"gas", "Gas", "Air/Oxygen Mixture", "Air/Oxygen Mixture", "refused: ERR05", false},
          {"o2_percent", "O2 percent", "35", "35", "refused: ERR05", false},
          {"sample_rate", "Sample rate (ms)", "250", "250", "not sent: the line was lost", false},
          {"analog_zero", "Analog zero", "0", "0", "not sent", false}}},
        {"no answer: unknown; acknowledged without a confirmed save says so",
         SendOfThree("acknowledged", "no answer", saved::kNotConfirmed),
         {{"gas", "Gas", "Air/Oxygen Mixture", "Air/Oxygen Mixture",
           "acknowledged; the save was not confirmed", false},
          {"o2_percent", "O2 percent", "35", "40", "acknowledged; the save was not confirmed",
           true},
          {"sample_rate", "Sample rate (ms)", "250", "unknown", "no answer", true},
          {"analog_zero", "Analog zero", "0", "0", "not sent", false}}},
    };
    // Comparing whole vectors also fixes the order of the rows and their number.
    for (const Case& c : cases) EXPECT_EQ(RecordRows(c.record), c.rows) << c.what;
}

// A restore sends no values, so as left comes from the settings read back afterwards.
TEST(RecordRows, ARestoreIsWhatWasReadBackAndUnreadSettingsAreUnknown)
{
    HistoryRecord restore;
    restore.operation = "default";
    restore.after = Settings{{"gas", "Air"}, {"sample_rate", "1"}};
    restore.saved = saved::kSaved;
    const std::string readBack = "restored and read back";
    // With no settings read beforehand, every as-found value is "unknown", and only the two
    // settings read back get a row.
    EXPECT_EQ(RecordRows(restore),
              (std::vector<RecordRow>{
                  {"gas", "Gas", "unknown", "Air", readBack, true},
                  {"sample_rate", "Sample rate (ms)", "unknown", "1", readBack, true}}));

    // Now the rows cover settings from either reading. The sample rate is missing from a reading
    // that did take place, so its as-found value is blank, not "unknown"; the analog zero was not
    // read back, so its as-left value is "unknown".
    restore.before = Settings{{"gas", "Air"}, {"analog_zero", "4"}};
    EXPECT_EQ(RecordRows(restore),
              (std::vector<RecordRow>{
                  {"gas", "Gas", "Air", "Air", readBack, false},
                  {"sample_rate", "Sample rate (ms)", "", "1", readBack, true},
                  {"analog_zero", "Analog zero", "4", "unknown", "not read back", true}}));
}

TEST(RecordIdentifier, IsTheLinesHashOrTheLineItWasToBe)
{
    HistoryRecord record = SendOfThree("acknowledged", "acknowledged", saved::kSaved);
    // No hash is set yet, so the identifier comes from the record's contents, and changing one
    // sent value must change it.
    const std::string unwritten = RecordIdentifier(record);
    EXPECT_EQ(unwritten.size(), 12u);
    record.sent["gas"] = "Air";
    EXPECT_NE(RecordIdentifier(record), unwritten);
    // Once set, the hash decides: the first twelve of its sixteen characters are kept and "cdef"
    // is dropped.
    record.link.hash = "0123456789abcdef";
    EXPECT_EQ(RecordIdentifier(record), "0123456789ab");
}

}  // namespace
}  // namespace zqv
