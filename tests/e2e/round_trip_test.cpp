/*
 * Takes the main window through one working cycle per model series against a simulated flowmeter:
 * a Read, some edits, a Send and a restore of the defaults. Each case pairs its edits with the
 * exact commands expected on the line and the settings the flowmeter should then hold. The steps
 * build on each other: the edits after the Read are what enable Send, and the transcript is
 * cleared before Send and before Default so that each comparison covers one operation.
 */
#include "MainWindowTesting.h"
#include "setup/FormMessages.h"

namespace zqv::e2e {
namespace {

struct RoundTripCase {
    const char* name;
    sim::Model model;
    // Checked twice: as the whole transcript of the first Read, and as the tail of the transcript
    // after Default.
    std::string readWire;
    FormTexts afterRead;
    bool scrollControls;
    int unitsItems;
    // Runs between the Read and the Send. It gets the fixture, so it can also check how inputs
    // react to a pick while the edit is still in progress.
    std::function<void(MainWindowTest&)> edit;
    std::string sendWire;
    sim::Settings saved;
};
// googletest finds this by the argument's namespace and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTrip : public MainWindowTest, public ::testing::WithParamInterface<RoundTripCase> {
public:
    // GetParam() is static and set before the fixture is built, so the simulated model can be
    // chosen here.
    RoundTrip() : MainWindowTest(ModelOptions(GetParam().model)) {}
};

TEST_P(RoundTrip, ReadEditSendAndDefaultThroughTheWindow)
{
    const RoundTripCase& c = GetParam();
    StorePort(1);
    Show();

    Read();
    EXPECT_EQ(flowmeter.transcript(), c.readWire);
    EXPECT_EQ(Taken(), c.afterRead);
    EXPECT_FALSE(Enabled(control::kSend));
    EXPECT_FALSE(Enabled(control::kO2Percent));  // until the user picks a gas
    for (int id : {control::kGasList, control::kUnitsList, control::kSampleRate,
                   control::kAnalogSpan, control::kAnalogZero, control::kDisplayUpdateRate})
        EXPECT_TRUE(Enabled(id)) << "control " << id;
    EXPECT_EQ(Enabled(control::kScrollModeList), c.scrollControls);
    EXPECT_EQ(Enabled(control::kScrollRate), c.scrollControls);
    EXPECT_EQ(List(control::kUnitsList)->count(), c.unitsItems);
    EXPECT_FALSE(window->form().m_modified);

    c.edit(*this);
    EXPECT_TRUE(Enabled(control::kSend));
    EXPECT_TRUE(window->form().m_modified);

    messages.Answer(QMessageBox::Yes);
    flowmeter.clearTranscript();
    Click(control::kSend);
    std::vector<SeenMessage> seen = messages.TakeSeen();
    // Must be fatal, as seen[0] below would index an empty vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QString::fromLatin1(text::kConfirmSend));
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen[0].title, "");
    EXPECT_EQ(flowmeter.transcript(), c.sendWire);
    EXPECT_EQ(flowmeter.saved(), c.saved);
    EXPECT_FALSE(Enabled(control::kSend));
    EXPECT_FALSE(window->form().m_modified);

    messages.Answer(QMessageBox::Yes);
    flowmeter.clearTranscript();
    Click(control::kDefault);
    seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QString::fromLatin1(text::kConfirmDefaults));
    // Restoring the defaults ends with a complete Read, which is why the form must show afterRead
    // again although the Send changed the settings.
    EXPECT_EQ(flowmeter.transcript(), "?\r?\rDEFAULT\rSAVE\r" + c.readWire);
    EXPECT_EQ(Taken(), c.afterRead);
    EXPECT_FALSE(Enabled(control::kSend));
    // Null only if each override cursor set during the operations was also restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, RoundTrip,
    ::testing::Values(
        RoundTripCase{
            "Series597",
            sim::Model::Series597,
            "?\r?\rRSR\rSSR0002\r" + kReadQueries + "RDM\rSSR0250\r",
            {"Oxygen", "Calibration Date:\r27/06/2025", "Volumetric L/min", "200", "250", "500",
             "0", "Model Number:\r5975", "Serial Number:\r59-315620", "",
             "Flow - Temperature - Pressure", "4"},
            true,
            4,
            [](MainWindowTest& t) {
                // Goes out as SSR0100 just before SAVE; until then the line runs at the SSR0002
                // sent at the start. The update rate is not edited, yet SUR0500 is sent too.
                t.Type(control::kSampleRate, "100");
                t.Type(control::kAnalogSpan, "150");
                // Sent as SAZ-005: the sign takes one of the four places.
                t.Type(control::kAnalogZero, "-5");
                t.Pick(control::kGasList, "Nitrogen");
                t.Pick(control::kUnitsList, "Standard cm3/min");
                // Becomes SDMF with no scroll rate command after it, so the saved scroll rate
                // stays 4.
                t.Pick(control::kScrollModeList, "Flow Only");
                EXPECT_FALSE(t.Enabled(control::kScrollRate));  // one parameter, no rate
                EXPECT_FALSE(t.Enabled(control::kO2Percent));
            },
            "?\r?\rRSR\rSSR0002\rSUR0500\rSAS150\rSAZ-005\rSUS\rSDU1\rSG6\rSDMF\rSSR0100\rSAVE\r",
            {100, 500, 150, -5, 'S', 1, "6", "F", 4}},
        RoundTripCase{
            "Series58",
            sim::Model::Series58,
            "?\r?\rRSR\rSSR0002\r" + kReadQueries + "SSR0250\r",
            {"Air/Oxygen Mixture", "Calibration Date:\r12/03/2025", "Standard L/min", "200", "250",
             "500", "0", "Model Number:\r5826", "Serial Number:\r58-104233", "35", "", ""},
            false,
            2,
            [](MainWindowTest& t) {
                t.Type(control::kDisplayUpdateRate, "1000");
                t.Pick(control::kUnitsList, "Volumetric L/min");
                // Going to Air and back shows the O2 input following the gas both ways; mixture
                // and percentage then travel as one command, SGM40.
                t.Pick(control::kGasList, "Air");
                EXPECT_FALSE(t.Enabled(control::kO2Percent));
                t.Pick(control::kGasList, "Air/Oxygen Mixture");
                EXPECT_TRUE(t.Enabled(control::kO2Percent));
                t.Type(control::kO2Percent, "40");
            },
            "?\r?\rRSR\rSSR0002\rSUR1000\rSAS200\rSAZ0000\rSUV\rSDU0\rSGM40\rSSR0250\rSAVE\r",
            {250, 1000, 200, 0, 'V', 0, "M40", "", 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zqv::e2e
