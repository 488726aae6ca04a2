/*
 * Checks what the About dialog shows and how each way of ending it is reported. The content test
 * reads the built labels without opening the window; the ending test opens a new dialog for each
 * way and compares the result that the modal run hands back.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "DialogTesting.h"
#include "ui/CAboutDlg.h"

namespace zqv {
namespace {

QLabel* LabelWithText(const QWidget& dialog, const QString& text)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

TEST(AboutDialog, ShowsCaptionIconAndVersionLine)
{
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "ZQVsetup - About ");

    QLabel* version = LabelWithText(dialog, "ZQVsetup Version 1.2");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->textFormat(), Qt::PlainText);
    EXPECT_EQ(version->buddy(), nullptr);  // no mnemonic

    // Icon and text are told apart by content, since both are labels: two must carry text, the
    // version line among them, and one a 32 x 32 picture.
    int textLines = 0;
    int icons = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) ++textLines;
        if (!label->pixmap().isNull()) {
            ++icons;
            EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
        }
    }
    EXPECT_EQ(textLines, 2);
    EXPECT_EQ(icons, 1);
}

// Return and a click on OK must give the same result, as must Escape and the close box. Each block
// builds its own dialog, so no earlier ending carries over.
TEST(AboutDialog, OkAcceptsEscapeAndCloseBoxCancel)
{
    {
        CAboutDlg dialog;
        EXPECT_EQ(testing::RunModal(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Return); }),
                  QDialog::Accepted);
    }
    {
        CAboutDlg dialog;
        auto* ok = dialog.GetDlgItemAs<QPushButton>(1);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_EQ(testing::RunModal(dialog, [&] { QTest::mouseClick(ok, Qt::LeftButton); }),
                  QDialog::Accepted);
    }
    {
        CAboutDlg dialog;
        EXPECT_EQ(testing::RunModal(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }),
                  QDialog::Rejected);
    }
    {
        CAboutDlg dialog;
        EXPECT_EQ(testing::RunModal(dialog, [&] { dialog.close(); }), QDialog::Rejected);
    }
}

}  // namespace
}  // namespace zqv
