// What a record says of an operation's setting commands: whether anything lasting went out,
// what each field came to, and which settings changed.
#include <gtest/gtest.h>

#include "history/OperationRecord.h"
#include "serial/CommPort.h"
#include "setup/FlowmeterLine.h"
#include "tests/support/PortOverride.h"
#include "tests/support/PtyPair.h"

namespace zqv {
namespace {

using R = CommandResult;

WrittenCommand Cmd(std::string text, R result = R::Acknowledged, std::string errorLine = {})
{
    return {std::move(text), result, std::move(errorLine), false, false};
}
WrittenCommand AfterCancel(std::string text)
{
    return {std::move(text), R::Acknowledged, {}, true, false};
}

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

    EXPECT_EQ(record.commands,
              (std::vector<std::string>{"SSR0002", "SUR0500", "SAS200", "SUV", "SDU0", "SGM45",
                                        "SSR0100", "SSR0250", "SAVE"}));
    EXPECT_EQ(record.fields, (Settings{{"analog_span", "refused: ERR05"},
                                       {"display_update_rate", "no answer"},
                                       {"flow_units", "refused: ERR01"},
                                       {"gas", "acknowledged"},
                                       {"sample_rate", "refused: ERR02"}}));
    EXPECT_EQ(record.sent, (Settings{{"analog_span", "200"},
                                     {"display_update_rate", "500"},
                                     {"flow_units", "Volumetric L/min"},
                                     {"gas", "Air/Oxygen Mixture"},
                                     {"o2_percent", "45"},
                                     {"sample_rate", "100"}}));
}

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
    EXPECT_EQ(record.saved, "not changed");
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

TEST(ChangedFields, SentOrReadBackAgainstBefore)
{
    HistoryRecord record;
    record.sent = {{"gas", "Nitrogen"}, {"sample_rate", "100"}, {"analog_zero", "0"}};
    record.before = Settings{{"gas", "Oxygen"}, {"sample_rate", "100"}};
    EXPECT_EQ(ChangedFields(record),
              (std::vector<ChangedField>{{"gas", "Oxygen", "Nitrogen"}, {"analog_zero", "", "0"}}));

    record.before.reset();
    EXPECT_EQ(ChangedFields(record), (std::vector<ChangedField>{{"gas", "?", "Nitrogen"},
                                                                {"sample_rate", "?", "100"},
                                                                {"analog_zero", "?", "0"}}));

    // After a restore, what it read back is what it changed to.
    record.before = Settings{{"gas", "Oxygen"}};
    record.after = Settings{{"gas", "Air"}};
    EXPECT_EQ(ChangedFields(record), (std::vector<ChangedField>{{"gas", "Oxygen", "Air"}}));
}

TEST(NewestFirst, TheFlowmeterLastReadComesFirstEachNewestFirst)
{
    std::vector<HistoryRecord> records(5);
    const char* serials[] = {"A", "B", "A", "C", "B"};  // oldest first, as the file holds them
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].serialNumber = serials[i];
        records[i].time = std::to_string(i);
    }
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
