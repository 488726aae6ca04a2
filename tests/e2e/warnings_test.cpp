#include "MainWindowTesting.h"
#include "setup/FormMessages.h"

// The boxes the window shows after an operation, from what the operation reports.

namespace zqv::e2e {
namespace {

class Warnings : public MainWindowTest {
public:
    void SetUp() override
    {
        StorePort(1);
        Show();
    }

    // The one box after the operation's question, if it has one: a warning with OK alone.
    void ExpectWarning(const std::vector<SeenMessage>& seen, std::string_view text)
    {
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().text, QString::fromLatin1(text.data(), qsizetype(text.size())));
        EXPECT_EQ(seen.back().icon, QMessageBox::Warning);
        EXPECT_EQ(seen.back().buttons, QMessageBox::Ok);
    }
};

// The focus starts on Default; Enter there asks the question, and Enter again answers No.
TEST_F(Warnings, TwoPressesOfEnterInAFreshWindowRestoreNothing)
{
    ASSERT_EQ(QApplication::focusWidget(), Item(control::kDefault));
    flowmeter.clearTranscript();
    messages.PressEnter();
    QTest::keyClick(Item(control::kDefault), Qt::Key_Return);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, QString::fromLatin1(text::kConfirmDefaults));
    EXPECT_EQ(flowmeter.transcript(), "");
}

TEST_F(Warnings, ARateThatCouldNotBePutBackIsNamedAfterARead)
{
    flowmeter.refuse("SSR0250");
    messages.Answer(QMessageBox::Ok);
    Read();
    std::string expected(text::kRateNotPutBack);
    expected.replace(expected.find(text::kRatePlaceholder), text::kRatePlaceholder.size(), "250");
    ExpectWarning(messages.TakeSeen(), expected);
    EXPECT_EQ(flowmeter.current().sampleRate, 2);
}

TEST_F(Warnings, ARefusedDefaultIsToldAfterTheReadBack)
{
    flowmeter.refuse("DEFAULT");
    messages.Answer(QMessageBox::Yes);
    messages.Answer(QMessageBox::Ok);
    flowmeter.clearTranscript();
    Click(control::kDefault);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 2u);
    ExpectWarning(seen, text::kDefaultsRefused);
    EXPECT_TRUE(flowmeter.transcript().starts_with("?\r?\rDEFAULT\rSAVE\r"));
    EXPECT_EQ(Edit(control::kSampleRate)->text(), "250") << "the read back came first";
}

// The marks stay as they always were; the box that ends the Send says why they are there.
TEST_F(Warnings, ASendOnALostLineEndsWithTheLostLineBoxAlone)
{
    Read();
    Type(control::kSampleRate, "120");
    sim::Faults faults;
    faults.hangUpAfterCommands = 3;  // RSR, SSR0002 and SUR are answered
    flowmeter.setFaults(faults);
    messages.Answer(QMessageBox::Yes);
    messages.Answer(QMessageBox::Ok);
    Click(control::kSend);
    const std::vector<SeenMessage> seen = messages.TakeSeen();
    ASSERT_EQ(seen.size(), 2u);
    ExpectWarning(seen, text::kLineLost);
    EXPECT_EQ(Edit(control::kSampleRate)->text(), QString::fromLatin1(text::kOutOfRange));
    EXPECT_FALSE(Enabled(control::kSend));
}

}  // namespace
}  // namespace zqv::e2e
