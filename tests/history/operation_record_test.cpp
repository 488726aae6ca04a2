// What a record says of an operation's setting commands: whether anything lasting went out,
// what each field came to, and which settings changed.
#include <gtest/gtest.h>

#include "history/OperationRecord.h"
#include "history/WindowRecord.h"
#include "serial/CommPort.h"
#include "setup/FlowmeterLine.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"

namespace zqv {
namespace {

using R = CommandResult;

// Builds a command by position: text, result, error line, then two flags left false. The result
// defaults to acknowledged, so a case spells out only the commands that went otherwise. Keep the
// order in step with WrittenCommand, since two neighbouring flags could be swapped without a
// compile error.
WrittenCommand Cmd(std::string text, R result = R::Acknowledged, std::string errorLine = {})
{
    return {std::move(text), result, std::move(errorLine), false, false};
}
// Differs from Cmd in the fourth value alone: the command went out after the operation was
// cancelled. The cases use it for SSR0250, the rate put back, which must not count as a setting
// the user asked for.
WrittenCommand AfterCancel(std::string text)
{
    return {std::move(text), R::Acknowledged, {}, true, false};
}

// Being written is what counts, not being accepted: a refused command and one cancelled while its
// answer was awaited both give true, while one cancelled before it left gives false. The first
// SSR0002 is the temporary rate and is passed over, even when refused; a second SSR0002 is the
// user's own rate and counts.
TEST(WroteSettings, OnlyTheTemporaryRateAndItsReturnWriteNothingThatLasts)
{
    const struct {
        const char* name;
        std::vector<WrittenCommand> commands;
        bool wrote;
    } cases[] = {
        {"nothing sent", {}, false},
        {"cancel right after 2 ms", {Cmd("SSR0002"), AfterCancel("SSR0250")}, false},
        {"first setting command kept back",
         {Cmd("SSR0002"), Cmd("SUR0500", R::Cancelled), AfterCancel("SSR0250")},
         false},
        {"first setting command written",
         {Cmd("SSR0002"), Cmd("SUR0500", R::CancelledWaiting)},
         true},
        {"a refusal was still written", {Cmd("SSR0002"), Cmd("SAS999", R::Refused, "ERR05")}, true},
        {"2 ms refused, then a setting", {Cmd("SSR0002", R::Refused), Cmd("SUR0500")}, true},
        {"restoring defaults", {Cmd("DEFAULT"), Cmd("SAVE", R::NotAcknowledged)}, true},
        {"a rate of 2 ms asked by the user", {Cmd("SSR0002"), Cmd("SSR0002")}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(WroteSettings(c.commands), c.wrote) << c.name;
}

// The texts agree with the commands in the cases below: "100" goes out as SSR0100, "200" as
// SAS200, "500" as SUR0500, the flow units as SUV with SDU0, and the mixture with "45" as SGM45.
// Change a text here and the expected sent values change with it.
FormTexts AskedForm()
{
    FormTexts form;
    form.m_sampleRate = "100";
    form.m_analogSpan = "200";
    form.m_displayUpdateRate = "500";
    form.m_flowUnits = "Volumetric L/min";
    form.m_gas = "Air/Oxygen Mixture";
    form.m_o2Percent = "45";
    return form;
}

// One field can take several commands, and a failure outweighs a success: SUV is acknowledged but
// SDU0 is refused with ERR01, so flow_units reads as refused. For sample_rate the SSR0100 of the
// form decides; neither the 2 ms before it nor the SSR0250 after it, both acknowledged, hides
// ERR02.
TEST(DescribeCommands, EachFieldByItsWorstCommandAndTheValuesThatWentOut)
{
    const FormTexts asked = AskedForm();
    const std::vector<WrittenCommand> commands{
        Cmd("SSR0002"),
        Cmd("SUR0500", R::NotAcknowledged),
        Cmd("SAS200", R::Refused, "ERR05"),
        Cmd("SUV"),
        Cmd("SDU0", R::Refused, "ERR01"),
        Cmd("SGM45"),
        Cmd("SSR0100", R::Refused, "ERR02"),
        Cmd("SSR0250"),  // the rate found, put back after the form's was refused
        Cmd("SAVE"),
    };
    HistoryRecord record;
    DescribeCommands(record, commands, &asked, SavedSettings::Saved);

    // Commands are kept in the order they went out, with the temporary rate and SAVE among them,
    // though SAVE yields no field below.
    EXPECT_EQ(record.commands,
              (std::vector<std::string>{"SSR0002", "SUR0500", "SAS200", "SUV", "SDU0", "SGM45",
                                        "SSR0100", "SSR0250", "SAVE"}));
    EXPECT_EQ(record.fields, (Settings{{"analog_span", "refused: ERR05"},
                                       {"display_update_rate", "no answer"},
                                       {"flow_units", "refused: ERR01"},
                                       {"gas", "acknowledged"},
                                       {"sample_rate", "refused: ERR02"}}));
    // A refused or unanswered value is listed too, because its command did go out. SGM45 carries
    // two settings, so o2_percent appears here beside gas while the fields above hold gas alone.
    EXPECT_EQ(record.sent, (Settings{{"analog_span", "200"},
                                     {"display_update_rate", "500"},
                                     {"flow_units", "Volumetric L/min"},
                                     {"gas", "Air/Oxygen Mixture"},
                                     {"o2_percent", "45"},
                                     {"sample_rate", "100"}}));
}

// The two kinds of cancel part ways here. SUR0500 had left and was waiting for its answer, so it
// stays in the commands and in sent; SAS200 never left, so it gets a field that says so and
// appears in neither. SSR0250 is listed as a command but gives no sample_rate field, since the
// form's rate of 100 was not reached.
TEST(DescribeCommands, ACancelledCommandWentNowhereAndSentNothing)
{
    const FormTexts asked = AskedForm();
    HistoryRecord record;
    DescribeCommands(record,
                     {Cmd("SSR0002"), Cmd("SUR0500", R::CancelledWaiting),
                      Cmd("SAS200", R::Cancelled), AfterCancel("SSR0250")},
                     &asked, SavedSettings::NotChanged);
    EXPECT_EQ(record.commands, (std::vector<std::string>{"SSR0002", "SUR0500", "SSR0250"}));
    EXPECT_EQ(record.fields,
              (Settings{{"analog_span", "not sent: cancelled"},
                        {"display_update_rate", "no answer: cancelled while awaited"}}));
    EXPECT_EQ(record.sent, (Settings{{"display_update_rate", "500"}}));
}

// A Send whose form has no rate to send still puts back the rate it found: that command is
// not the user's, and the record names no sample rate sent or acknowledged.
TEST(DescribeCommands, TheRatePutBackIsNoSettingOfTheUsers)
{
    FormTexts asked = AskedForm();
    asked.m_sampleRate.clear();
    HistoryRecord record;
    DescribeCommands(record, {Cmd("SSR0002"), Cmd("SUR0500"), Cmd("SSR0250"), Cmd("SAVE")}, &asked,
                     SavedSettings::Saved);
    EXPECT_EQ(record.commands, (std::vector<std::string>{"SSR0002", "SUR0500", "SSR0250", "SAVE"}));
    EXPECT_EQ(record.fields, (Settings{{"display_update_rate", "acknowledged"}}));
    EXPECT_EQ(record.sent, (Settings{{"display_update_rate", "500"}}));
}

// A null form is allowed and means that there are no values to record. Even the refused SAVE adds
// no field; that the save is in doubt shows in the saved text alone, which comes from the last
// argument.
TEST(DescribeCommands, RestoringDefaultsSendsNoSettingsOfItsOwn)
{
    HistoryRecord record;
    DescribeCommands(record, {Cmd("DEFAULT"), Cmd("SAVE", R::Refused, "ERR09")}, nullptr,
                     SavedSettings::NotConfirmed);
    EXPECT_EQ(record.commands, (std::vector<std::string>{"DEFAULT", "SAVE"}));
    EXPECT_TRUE(record.fields.empty());
    EXPECT_TRUE(record.sent.empty());
    EXPECT_EQ(record.saved, "not confirmed");
}

// A command after the line was lost never left: nothing it carried reached the flowmeter, and
// a save that did not leave changed nothing, whatever the operation could tell.
TEST(DescribeCommands, NothingAfterALostLineWasWritten)
{
    const FormTexts asked = AskedForm();
    // These two carry the same result as SUR0500 in the call below; only lineLost tells a command
    // that never left from one that left and got no answer.
    WrittenCommand gas = Cmd("SGM45", R::NotAcknowledged);
    WrittenCommand save = Cmd("SAVE", R::NotAcknowledged);
    gas.lineLost = save.lineLost = true;
    HistoryRecord record;
    DescribeCommands(record, {Cmd("SSR0002"), Cmd("SUR0500", R::NotAcknowledged), gas, save},
                     &asked, SavedSettings::NotConfirmed);
    EXPECT_EQ(record.commands, (std::vector<std::string>{"SSR0002", "SUR0500"}));
    EXPECT_EQ(record.fields, (Settings{{"display_update_rate", "no answer"},
                                       {"gas", "not sent: the line was lost"}}));
    EXPECT_EQ(record.sent, (Settings{{"display_update_rate", "500"}}));
    // The caller passed NotConfirmed, but the SAVE with lineLost overrides it.
    EXPECT_EQ(record.saved, "not changed");
    // SUR0500 makes the difference between these two calls: it went out before the line was lost.
    // Without it there remain the temporary rate and a gas command that never left.
    EXPECT_TRUE(WroteSettings({Cmd("SSR0002"), Cmd("SUR0500", R::NotAcknowledged), gas}));
    EXPECT_FALSE(WroteSettings({Cmd("SSR0002"), gas}));
}

// The fields whose commands were never tried once the line was gone say why, as zqv's own
// results do; the ones that went out keep their own fate.
TEST(DescribeCommands, FieldsNeverTriedAfterTheLineEndedAreNotSentWithTheReason)
{
    const FormTexts asked = AskedForm();
    HistoryRecord record;
    DescribeCommands(record, {Cmd("SSR0002"), Cmd("SUR0500", R::NotAcknowledged)}, &asked,
                     SavedSettings::NotConfirmed, "the line was lost");
    const std::string lost = "not sent: the line was lost";
    EXPECT_EQ(record.fields, (Settings{{"analog_span", lost},
                                       {"display_update_rate", "no answer"},
                                       {"flow_units", lost},
                                       {"gas", lost},
                                       {"sample_rate", lost}}));
    EXPECT_EQ(record.sent, (Settings{{"display_update_rate", "500"}}));
}

// The recording line notes which commands came after the line was lost, as they went out
// on a real port: the one that found the line gone was written, those after it never were.
TEST(RecordingLine, NotesTheCommandsAfterTheLineWasLost)
{
    testing::PtyPair pty;
    const testing::PortOverride override(4, pty.devicePath());
    CommPort port(4, 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0);
    PortLine portLine;
    RecordingLine line(portLine);
    pty.hangUp();
    line.Send(port, "SUR0500\r");
    ASSERT_TRUE(port.lineLost());
    line.Send(port, "SGM45\r");
    line.SendAfterCancel(port, "SSR0250\r");

    const std::vector<WrittenCommand>& commands = line.commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_FALSE(commands[0].lineLost);
    EXPECT_TRUE(commands[1].lineLost);
    EXPECT_TRUE(commands[2].lineLost);
    const FormTexts asked = AskedForm();
    HistoryRecord record;
    DescribeCommands(record, commands, &asked, SavedSettings::NotConfirmed);
    EXPECT_EQ(record.commands, std::vector<std::string>{"SUR0500"});
    EXPECT_EQ(record.fields.at("gas"), "not sent: the line was lost");
}

TEST(ChangedFields, WhatTheFlowmeterAcknowledgedOrReadBackAgainstBefore)
{
    HistoryRecord record;
    record.sent = {
        {"gas", "Nitrogen"}, {"sample_rate", "100"}, {"analog_zero", "0"}, {"analog_span", "150"}};
    record.fields = {{"gas", "acknowledged"},
                     {"sample_rate", "acknowledged"},
                     {"analog_zero", "acknowledged"},
                     {"analog_span", "refused: ERR05"}};
    record.before = Settings{{"gas", "Oxygen"}, {"sample_rate", "100"}, {"analog_span", "200"}};
    EXPECT_EQ(ChangedFields(record),
              (std::vector<ChangedField>{{"gas", "Oxygen", "Nitrogen"}, {"analog_zero", "", "0"}}));
    EXPECT_EQ(FieldsNotTaken(record),
              (std::vector<FieldNotTaken>{{"analog_span", "refused: ERR05"}}));

    record.before.reset();
    EXPECT_EQ(ChangedFields(record), (std::vector<ChangedField>{{"gas", "?", "Nitrogen"},
                                                                {"sample_rate", "?", "100"},
                                                                {"analog_zero", "?", "0"}}));

    // After a restore, what it read back is what it changed to.
    record.before = Settings{{"gas", "Oxygen"}};
    record.after = Settings{{"gas", "Air"}};
    EXPECT_EQ(ChangedFields(record), (std::vector<ChangedField>{{"gas", "Oxygen", "Air"}}));
}

// What the listing says, and whether undo may take the record: only a confirmed save of a
// field the flowmeter acknowledged with another value changed its saved settings.
TEST(ChangesText, TheAcknowledgedChangesHowTheSaveEndedAndWhatWasNotTaken)
{
    struct Case {
        Settings fields;
        const char* saved;
        const char* text;
        bool changedSaved;
    };
    const Case cases[] = {
        {{{"analog_span", "acknowledged"}}, "saved", "analog_span 200 -> 150", true},
        {{{"analog_span", "refused: ERR05"}}, "saved", "analog_span refused: ERR05", false},
        {{{"analog_span", "acknowledged"}},
         "not confirmed",
         "acknowledged, save not confirmed: analog_span 200 -> 150",
         false},
        {{{"analog_span", "acknowledged"}, {"gas", "no answer: cancelled while awaited"}},
         "not changed",
         "acknowledged, not saved: analog_span 200 -> 150; gas no answer: cancelled while awaited",
         false},
    };
    for (const Case& c : cases) {
        HistoryRecord record;
        record.before = Settings{{"analog_span", "200"}, {"gas", "Oxygen"}};
        record.sent = {{"analog_span", "150"}, {"gas", "Nitrogen"}};
        record.fields = c.fields;
        record.saved = c.saved;
        EXPECT_EQ(ChangesText(record), c.text);
        EXPECT_EQ(ChangedSaved(record), c.changedSaved) << c.text;
    }

    // The same settings saved again changed nothing.
    HistoryRecord again;
    again.before = Settings{{"analog_span", "150"}};
    again.sent = {{"analog_span", "150"}};
    again.fields = {{"analog_span", "acknowledged"}};
    again.saved = "saved";
    EXPECT_EQ(ChangesText(again), "");
    EXPECT_FALSE(ChangedSaved(again));
}

// A restore reads back whatever flowmeter answers then: the record is of that one, and the
// settings the window knew before are its "before" only when it is the one they were read
// from, or undo would put another flowmeter's settings on it.
TEST(WindowRecord, ARestoreReadBackFromAnotherFlowmeterHasNoSettingsBefore)
{
    const auto findings = [](const char* serial, const char* model, const char* rate, int at) {
        SetupForm::ReadFindings read;
        read.texts.m_serialNumber = serial;
        read.texts.m_modelNumber = model;
        read.texts.m_sampleRate = rate;
        read.at = std::chrono::system_clock::time_point(std::chrono::seconds(at));
        return read;
    };
    struct Case {
        const char* serial;
        const char* model;
        bool before;
    };
    for (const Case& c : {Case{"59-A", "5975", true}, Case{"59-B", "5975", false},
                          Case{"59-A", "5970", false}, Case{"", "", true}}) {
        SCOPED_TRACE(std::string(c.serial) + " " + c.model);
        WindowOperation restore;
        restore.activity = Activity::RestoringDefaults;
        restore.saved = SavedSettings::Saved;
        restore.commands = {Cmd("DEFAULT"), Cmd("SAVE")};
        restore.known.Refresh(findings("59-A", "5975", "100", 1));
        restore.readAfter = findings(c.serial, c.model, "250", 2);
        const std::optional<HistoryRecord> record = WindowRecord(restore);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->serialNumber, *c.serial ? c.serial : "59-A");
        EXPECT_EQ(record->modelNumber, *c.model ? c.model : "5975");
        EXPECT_EQ(record->before.has_value(), c.before);
        ASSERT_TRUE(record->after);
        EXPECT_EQ(record->after->at("sample_rate"), "250");
    }
}

// The given serial number moves its records to the front and keeps both groups newest first: with
// "A", A2 and A0 come before B4, C3 and B1. A serial number that no record has leaves the plain
// newest-first order.
TEST(NewestFirst, TheFlowmeterLastReadComesFirstEachNewestFirst)
{
    std::vector<HistoryRecord> records(5);
    const char* serials[] = {"A", "B", "A", "C", "B"};  // oldest first, as the file holds them
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].serialNumber = serials[i];
        records[i].time = std::to_string(i);
    }
    // Joins serial number and time, so that "B4" is the record at index 4 and one string shows the
    // whole order, trailing space included.
    const auto order = [](const std::vector<HistoryRecord>& sorted) {
        std::string text;
        for (const HistoryRecord& record : sorted) text += record.serialNumber + record.time + " ";
        return text;
    };
    EXPECT_EQ(order(NewestFirst(records)), "B4 C3 A2 B1 A0 ");
    EXPECT_EQ(order(NewestFirst(records, "A")), "A2 A0 B4 C3 B1 ");
    EXPECT_EQ(order(NewestFirst(records, "unknown")), "B4 C3 A2 B1 A0 ");
}

}  // namespace
}  // namespace zqv
