#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "DialogTesting.h"
#include "app/Profile.h"
#include "ui/CSettings.h"

namespace zqv {
namespace {

using testing::RunModal;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::UseFreshProfile(); }

    static int Stored() { return GetProfileInt("Settings", "Commport", 0); }
    static void Store(int port) { ASSERT_TRUE(WriteProfileInt("Settings", "CommPort", port)); }

    // The ports whose buttons are checked, as a number n for "Comm n".
    std::vector<int> CheckedPorts() const
    {
        std::vector<int> ports;
        for (int port = 1; port <= 8; ++port) {
            if (dialog_.GetDlgItemAs<QAbstractButton>(CSettings::kFirstPortButton - 1 + port)->isChecked()) ports.push_back(port);
        }
        return ports;
    }

    void Click(int port) { QTest::mouseClick(dialog_.GetDlgItem(CSettings::kFirstPortButton - 1 + port), Qt::LeftButton); }
    void PressOk() { QTest::mouseClick(dialog_.GetDlgItem(1), Qt::LeftButton); }

    CSettings dialog_;
};

TEST_F(SettingsTest, ShowsTheStoredPortAndOkKeepsIt)
{
    Store(3);
    const int result = RunModal(dialog_, [&] {
        EXPECT_EQ(CheckedPorts(), std::vector<int>{3});
        EXPECT_EQ(dialog_.GetDlgItemAs<QAbstractButton>(1022)->text(), "Comm 3");
        QTest::keyClick(&dialog_, Qt::Key_Return);  // the focus is on OK
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Stored(), 3);
}

TEST_F(SettingsTest, AnotherPortClearsTheFirstAndOkStoresIt)
{
    Store(2);
    RunModal(dialog_, [&] {
        Click(6);
        EXPECT_EQ(CheckedPorts(), std::vector<int>{6});
        PressOk();
    });
    EXPECT_EQ(Stored(), 6);
}

TEST_F(SettingsTest, NothingStoredChecksNothingAndOkStoresMinus1019)
{
    EXPECT_EQ(GetProfileInt("Settings", "CommPort", 12345), 12345);  // really nothing stored
    RunModal(dialog_, [&] {
        EXPECT_TRUE(CheckedPorts().empty());
        PressOk();
    });
    EXPECT_EQ(Stored(), -1019);
}

TEST_F(SettingsTest, StoredValueOutsideOneToEightChecksNothing)
{
    for (int stored : {9, -1019, 0, -1, 1019}) {
        SCOPED_TRACE(stored);
        Store(stored);
        CSettings dialog;
        RunModal(dialog, [&] {
            for (int port = 1; port <= 8; ++port) {
                EXPECT_FALSE(dialog.GetDlgItemAs<QAbstractButton>(CSettings::kFirstPortButton - 1 + port)->isChecked());
            }
            dialog.reject();
        });
        EXPECT_EQ(Stored(), stored);
    }
}

TEST_F(SettingsTest, EveryPortButtonStoresItsNumber)
{
    for (int port = 1; port <= 8; ++port) {
        CSettings dialog;
        RunModal(dialog, [&] {
            QTest::mouseClick(dialog.GetDlgItem(1019 + port), Qt::LeftButton);
            QTest::mouseClick(dialog.GetDlgItem(1), Qt::LeftButton);
        });
        EXPECT_EQ(Stored(), port);
    }
}

TEST_F(SettingsTest, CancelEscapeAndCloseBoxStoreNothing)
{
    const std::vector<std::pair<const char*, std::function<void(CSettings&)>>> ways{
        {"Cancel", [](CSettings& d) { QTest::mouseClick(d.GetDlgItem(2), Qt::LeftButton); }},
        {"Escape", [](CSettings& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](CSettings& d) { d.close(); }},
    };
    for (const auto& [name, cancel] : ways) {
        SCOPED_TRACE(name);
        Store(4);
        CSettings dialog;
        const int result = RunModal(dialog, [&] {
            QTest::mouseClick(dialog.GetDlgItem(1026), Qt::LeftButton);
            cancel(dialog);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(Stored(), 4);
    }
}

TEST_F(SettingsTest, TabMovesBetweenTheTwoButtonsOnly)
{
    RunModal(dialog_, [&] {
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog_.GetDlgItem(1));
        dialog_.reject();
    });
}

}  // namespace
}  // namespace zqv
