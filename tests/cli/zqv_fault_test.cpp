// Faults on the line against the commands that talk to a flowmeter: what each command says,
// field by field, and the status it leaves with.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/PtyFlowmeter.h"
#include "tests/cli/TranscriptLines.h"
#include "tests/support/SimulatorOnCom.h"
#include "tests/support/ZqvProgram.h"

namespace zqv {
namespace {

using testing::RunZqv;
using testing::ZqvRun;

// A 597x reads in 13 command lines: RSR, SSR0002, SN, MN, DATE, RUR, RAS, RAZ, RU, RDU, RG,
// RDM and the rate put back. Apply's send follows with RSR, SSR0002, SUR, SAS, SAZ, SUx,
// SDUx, SG, SDM, SSR and SAVE.
constexpr int kReadLines = 13;

constexpr char kFile[] =
    R"({"format": "zqvsetup/1", "settings": {"sample_rate": 9, "gas": "Oxygen", "analog_span": 30}})";

struct FaultCase {
    const char* name;
    QStringList command;  // before --port; FILE stands for the settings file
    int silentAfter = -1;
    int hangUpAfter = -1;
    const char* refused = nullptr;
    int status = 0;
    std::map<std::string, std::string> fields;  // key: result, for those that matter
    bool saved = false;                         // the file's sample rate reached the saved settings
    const char* errorLine = nullptr;            // a line standard error must hold
    const char* result = nullptr;               // the JSON's result, where it matters
    const char* file = kFile;
};

// A file that sets only the flow units: two commands carry them.
constexpr char kUnitsFile[] =
    R"({"format": "zqvsetup/1", "settings": {"flow_units": "Standard L/min"}})";

const FaultCase kCases[] = {
    {"read, silent after 5",
     {"read"},
     5,
     -1,
     nullptr,
     3,
     {{"sample_rate", "read"},
      {"calibration_date", "read"},
      {"display_update_rate", "no answer"},  // asked, and never answered
      {"gas", "not sent"}},                  // kept back: never asked
     false,
     ": the flowmeter stopped answering\n"
     "no answer: display_update_rate\n"
     "not sent: analog_span: the flowmeter stopped answering\n"},
    {"read, hung up after 5",
     {"read"},
     -1,
     5,
     nullptr,
     3,
     {{"calibration_date", "read"},
      {"display_update_rate", "no answer"},
      {"analog_span", "not sent"}},
     false,
     ": the line to the flowmeter was lost\n"
     "no answer: display_update_rate\n"
     "not sent: analog_span: the line was lost\n",
     "line lost"},
    // identify asks SN, MN and DATE alone.
    {"identify, silent after 1",
     {"identify"},
     1,
     -1,
     nullptr,
     3,
     {{"serial_number", "read"}, {"model_number", "no answer"}}},
    {"identify, hung up after 1",
     {"identify"},
     -1,
     1,
     nullptr,
     3,
     {{"serial_number", "read"}, {"model_number", "no answer"}}},
    {"diff, hung up after 5",
     {"diff", "FILE"},
     -1,
     5,
     nullptr,
     3,
     {{"gas", "not sent"}, {"sample_rate", "read"}}},
    {"apply, refused gas",
     {"apply", "--yes", "FILE"},
     -1,
     -1,
     "SG",
     4,
     {{"gas", "refused"}, {"sample_rate", "sent"}, {"analog_span", "sent"}},
     true},
    {"apply, refused gas, verified",
     {"apply", "--yes", "--verify", "FILE"},
     -1,
     -1,
     "SG",
     4,
     {{"gas", "refused"}, {"sample_rate", "sent"}},
     true},
    // Nothing is written once the line is gone: no more settings, no rate put back, no SAVE.
    {"apply, hung up in the send",
     {"apply", "--yes", "FILE"},
     -1,
     kReadLines + 3,
     nullptr,
     3,
     {{"display_update_rate", "sent"}, {"analog_span", "no answer"}, {"gas", "not sent"}},
     false,
     ": the sample rate was not put back, so the flowmeter may be left at 2 ms (its rate was 250 "
     "ms)\n",
     "line lost"},
    // The summary names the file's fields that never went out beside the one unanswered.
    {"apply, silent in the send",
     {"apply", "--yes", "FILE"},
     kReadLines + 3,
     -1,
     nullptr,
     3,
     {{"display_update_rate", "sent"}, {"analog_span", "no answer"}, {"gas", "not sent"}},
     false,
     ": nothing acknowledged; no answer: analog_span; not sent: gas, sample_rate\n"},
    {"apply, silent save",
     {"apply", "--yes", "FILE"},
     kReadLines + 10,
     -1,
     nullptr,
     7,
     {{"gas", "sent"}, {"sample_rate", "sent"}}},
    {"apply, refused save",
     {"apply", "--yes", "FILE"},
     -1,
     -1,
     "SAVE",
     7,
     {{"gas", "sent"}, {"sample_rate", "sent"}}},
    // Lost at SAVE's exchange: a failed write may still have carried some of it, so whether
    // the save took cannot be known; nothing after it is written.
    {"apply, hung up at the save",
     {"apply", "--yes", "FILE"},
     -1,
     kReadLines + 10,
     nullptr,
     7,
     {{"gas", "sent"}, {"sample_rate", "sent"}},
     false,
     ": sent: gas, sample_rate, analog_span; the save was not confirmed"},
    // Each of the pair that carries the units counts: one refused is the field refused.
    {"apply, one of the units commands refused",
     {"apply", "--yes", "FILE"},
     -1,
     -1,
     "SDU",
     4,
     {{"flow_units", "refused"}},
     false,
     ": nothing acknowledged; refused: flow_units\n",
     "refused fields",
     kUnitsFile},
    {"read, a query refused",
     {"read"},
     -1,
     -1,
     "MN",
     4,
     {{"serial_number", "read"}, {"model_number", "refused"}, {"sample_rate", "read"}},
     false,
     "refused: model_number: the flowmeter answered ERR05\n"},
    {"read, the rate put back refused",
     {"read"},
     -1,
     -1,
     "SSR0250",
     4,
     {{"sample_rate", "read"}},
     false,
     ": the sample rate was not put back, so the flowmeter may be left at 2 ms (its rate was 250 "
     "ms)\n",
     "rate left at 2 ms"},
    // SAVE still follows a refused DEFAULT on the wire; the report says what happened.
    {"default, the factory settings refused",
     {"default", "--yes"},
     -1,
     -1,
     "DEFAULT",
     4,
     {{"sample_rate", "read"}},
     false,
     ": the flowmeter refused the factory settings (it answered ERR05)\n",
     "defaults refused"},
};

struct CaseRun {
    ZqvRun run;
    std::string transcript;
    int savedSampleRate = 0;
};

CaseRun RunCase(const FaultCase& fault, const QString& folder)
{
    const QString file = QDir(folder).filePath(QString::number(qHash(fault.name)) + ".json");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return {};
        out.write(fault.file);
    }
    sim::PtyFlowmeter flowmeter;
    sim::Faults faults;
    faults.silentAfterCommands = fault.silentAfter;
    faults.hangUpAfterCommands = fault.hangUpAfter;
    flowmeter.setFaults(faults);
    if (fault.refused) flowmeter.refuse(fault.refused);
    QStringList arguments;
    for (const QString& argument : fault.command)
        arguments << (argument == "FILE" ? file : argument);
    arguments << "--json"
              << "--port" << QString::fromStdString(flowmeter.devicePath());
    CaseRun result;
    result.run = RunZqv(ZQV_CLI, arguments);
    result.transcript = flowmeter.transcript();
    result.savedSampleRate = flowmeter.saved().sampleRate;
    return result;
}

// The cases run at once: the silent ones spend a deadline each.
TEST(ZqvFaults, EachCommandTellsEveryFieldsResultAndTheWorstStatus)
{
    QTemporaryDir folder;
    std::vector<std::future<CaseRun>> runs;
    for (const FaultCase& fault : kCases)
        runs.push_back(std::async(std::launch::async, RunCase, std::cref(fault), folder.path()));

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const FaultCase& fault = kCases[i];
        SCOPED_TRACE(fault.name);
        const CaseRun result = runs[i].get();
        const ZqvRun& run = result.run;
        EXPECT_EQ(run.status, fault.status) << run.err;
        // A lost line is never told as a refusal.
        if (!fault.refused) {
            EXPECT_EQ(run.err.find("refused"), std::string::npos) << run.err;
        }

        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
        ASSERT_TRUE(json.isArray()) << run.out;
        ASSERT_EQ(json.array().size(), 1);
        const QJsonObject port = json.array().first().toObject();
        EXPECT_EQ(port.value("status").toInt(), fault.status);
        EXPECT_EQ(port.value("errors").toString().toStdString(), run.err);
        if (fault.errorLine) {
            EXPECT_NE(run.err.find(fault.errorLine), std::string::npos) << run.err;
        }
        if (fault.result) {
            EXPECT_EQ(port.value("result").toString().toStdString(), fault.result);
        }
        const QJsonObject fields = port.value("fields").toObject();
        for (const auto& [key, expected] : fault.fields) {
            EXPECT_EQ(fields.value(QString::fromStdString(key))
                          .toObject()
                          .value("result")
                          .toString()
                          .toStdString(),
                      expected)
                << key;
            // Standard error names every field that is not as asked.
            if (expected != "read" && expected != "sent") {
                EXPECT_NE(run.err.find(expected + ": " + key), std::string::npos) << run.err;
            }
        }
        if (fault.command.first() == "read") {
            // What was read is still given.
            EXPECT_TRUE(port.value("settings_file")
                            .toObject()
                            .value("flowmeter")
                            .toObject()
                            .contains("serial_number"))
                << run.out;
        }
        if (fault.command.first() == "diff") {
            // A field that was not read is no difference.
            for (const QJsonValue& difference : port.value("differences").toArray())
                EXPECT_NE(difference.toObject().value("key").toString(), "gas") << run.out;
        }
        if (fault.command.first() == "apply") {
            EXPECT_EQ(result.savedSampleRate == 9, fault.saved) << result.transcript;
        }
        // SAVE goes out only after a whole send, and after DEFAULT whatever its answer.
        const bool saveWritten = result.transcript.find("SAVE\r") != std::string::npos;
        if (fault.status == 3) {
            EXPECT_FALSE(saveWritten) << result.transcript;
        }
        if (fault.command.first() == "default") {
            EXPECT_TRUE(saveWritten) << result.transcript;
        }
        if (fault.silentAfter >= 0) {
            // A silent line is waited on once: every command after the silent one is the
            // rate put back, or nothing.
            EXPECT_LE(CommandLines(result.transcript), fault.silentAfter + 2) << result.transcript;
        }
    }
}

// A file that the flowmeter cannot take is turned away after the read, before any setting
// command, with the file's name and why.
TEST(ZqvFaults, AFileFromAnotherModelIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        sim::Model flowmeter;
        const char* file;
        const char* why;
    };
    const Case cases[] = {
        {sim::Model::Series59,
         R"({"format": "zqvsetup/1", "flowmeter": {"model_number": "5826"}, "settings": {"sample_rate": 9}})",
         "it was read from a 58xx flowmeter (model 5826), and this one is a 5910"},
        {sim::Model::Series58,
         R"({"format": "zqvsetup/1", "flowmeter": {"model_number": "5975"}, "settings": {"sample_rate": 9}})",
         "it was read from a 59xx flowmeter (model 5975), and this one is a 5826"},
        {sim::Model::Series59,
         R"({"format": "zqvsetup/1", "settings": {"gas": "Air/Oxygen Mixture", "o2_percent": 40}})",
         "gas: \"Air/Oxygen Mixture\" is for 58xx flowmeters only, and this one is a 5910"},
        {sim::Model::Series58,
         R"({"format": "zqvsetup/1", "settings": {"scroll_mode": "Flow Only"}})",
         "scroll_mode: this flowmeter has no display scroll modes"},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sim::PtyFlowmeter flowmeter(testing::ModelOptions(c.flowmeter));
        const sim::Settings before = flowmeter.saved();
        const QString file = folder.filePath("f.json");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.file);
        out.close();
        // diff holds the file to the same test, with the same words.
        for (const QStringList& command : {QStringList{"apply", "--yes"}, QStringList{"diff"}}) {
            SCOPED_TRACE(command.first().toStdString());
            const ZqvRun run =
                RunZqv(ZQV_CLI,
                       command + QStringList{"--port",
                                             QString::fromStdString(flowmeter.devicePath()), file});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, file.toStdString() + ": " + c.why + "; nothing was sent\n");
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(flowmeter.transcript().find("SAVE"), std::string::npos);
        EXPECT_EQ(flowmeter.saved(), before);
    }
}

}  // namespace
}  // namespace zqv
