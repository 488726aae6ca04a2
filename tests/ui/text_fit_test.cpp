// Every text of the four windows shows whole, in the lines its template box meant, whatever
// font the desktop gives: two font families that Debian ships, each at its default size and
// at 1.25 and 1.5 times that. Each text is measured with the font metrics and the style of
// the widget that shows it, so a caption or list item added later is checked as well.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include "DialogTesting.h"
#include "profile/Profile.h"
#include "res/DialogTemplate.h"
#include "serial/PortAssignment.h"
#include "tests/support/FakeDeviceTree.h"
#include "ui/CAboutDlg.h"
#include "ui/CSettings.h"
#include "ui/CZQVsetupDlg.h"
#include "ui/builder/DialogBuilder.h"
#include "ui/HelpBox.h"
#include "ui/builder/TextSpace.h"

namespace zqv {
namespace {

struct FontFamily {
    const char* name;
    const char* package;  // the Debian package that installs it
};

void PrintTo(const FontFamily& family, std::ostream* out)
{
    *out << family.name;
}

constexpr FontFamily kFamilies[] = {
    {"DejaVu Sans", "fonts-dejavu-core"},
    {"Liberation Sans", "fonts-liberation2"},  // narrower captions for the same letters
};

// Room for a title bar and a panel on a 1024 x 768 screen.
constexpr QSize kSmallScreenClientArea(1024, 768 - 64);

// Template controls are named after their control number ("control1006") or their place in
// the template ("static20").
std::string Describe(const QWidget& control)
{
    if (!control.objectName().isEmpty()) return control.objectName().toStdString();
    return std::string("an unnamed ") + control.metaObject()->className();
}

const res::ControlTemplate* TemplateOf(const QWidget& control, const res::DialogTemplate& dialog)
{
    const int id = ControlIdOf(&control);
    for (std::size_t index = 0; index < dialog.controls.size(); ++index) {
        const res::ControlTemplate& candidate = dialog.controls[index];
        const bool same = id != res::kNoControl
                              ? candidate.id == id
                              : control.objectName() == QStringLiteral("static%1").arg(index);
        if (same) return &candidate;
    }
    return nullptr;
}

// How many lines a label's text may take: each of its lines on one line, unless its template
// box holds more than one line and its template text is longer than the box is wide, counted
// in average characters of 4 dialog units (a paragraph, wrapped over the whole box).
int AllowedLines(const QLabel& label, const res::ControlTemplate* control)
{
    const int lines = static_cast<int>(label.text().count(u'\n')) + 1;
    if (control == nullptr) return lines;
    const int boxLines = control->height / 8;
    const bool paragraph = static_cast<int>(control->text.size()) * 4 > control->width;
    return paragraph && boxLines > lines ? boxLines : lines;
}

void ExpectLabelFits(const QLabel& label, const res::ControlTemplate* control)
{
    const QFontMetrics metrics = label.fontMetrics();
    const QRect room = label.contentsRect();
    const QRect text =
        metrics.boundingRect(QRect(room.topLeft(), QSize(room.width(), INT_MAX / 2)),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label.text());
    const int lines = (text.height() + metrics.leading()) / metrics.lineSpacing();
    EXPECT_LE(text.width(), room.width())
        << Describe(label) << " cuts \"" << label.text().toStdString() << "\"";
    EXPECT_LE(text.height(), room.height())
        << Describe(label) << " has no room for all of \"" << label.text().toStdString() << "\"";
    EXPECT_LE(lines, AllowedLines(label, control))
        << Describe(label) << " wraps \"" << label.text().toStdString() << "\" into " << lines
        << " lines";
}

void ExpectButtonFits(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    QStyle::SubElement contents = QStyle::SE_CheckBoxContents;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        contents = QStyle::SE_PushButtonContents;
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
        contents = QStyle::SE_RadioButtonContents;
    }
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const QFontMetrics metrics = button.fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(QString(button.text()).remove(u'&')), room.width())
        << Describe(button) << " cuts \"" << button.text().toStdString() << "\"";
    EXPECT_LE(metrics.height(), room.height()) << Describe(button) << " is too low for its text";
}

void ExpectComboItemsFit(const QComboBox& combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics metrics = combo.fontMetrics();
    for (int i = 0; i < combo.count(); ++i) {
        // The shown item is drawn a pixel in from each side of the field.
        EXPECT_LE(metrics.horizontalAdvance(combo.itemText(i)) + 2, field.width())
            << Describe(combo) << " cuts its item \"" << combo.itemText(i).toStdString() << "\"";
    }
    EXPECT_LE(metrics.height(), field.height()) << Describe(combo) << " is too low for its items";
}

void ExpectListItemsFit(const QListWidget& list)
{
    const QFontMetrics metrics = list.fontMetrics();
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    for (int i = 0; i < list.count(); ++i) {
        const QRect row = list.visualItemRect(list.item(i));
        EXPECT_LE(metrics.horizontalAdvance(list.item(i)->text()) + 2 * margin, row.width())
            << Describe(list) << " cuts its item \"" << list.item(i)->text().toStdString() << "\"";
        EXPECT_LE(metrics.height(), row.height()) << Describe(list) << " rows are too low";
    }
}

void ExpectEveryTextFits(const QDialog& dialog, const res::DialogTemplate& dialogTemplate)
{
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible()) continue;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (!label->text().isEmpty())
                ExpectLabelFits(*label, TemplateOf(*label, dialogTemplate));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            ExpectButtonFits(*button);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
            ExpectComboItemsFit(*combo);
        } else if (const auto* list = qobject_cast<const QListWidget*>(control)) {
            ExpectListItemsFit(*list);
        }
    }
}

// Controls apart in the template stay apart, and all of them inside the window.
void ExpectNothingOverlaps(const QDialog& dialog, const res::DialogTemplate& dialogTemplate)
{
    std::vector<std::pair<const QWidget*, QRect>> placed;
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const res::ControlTemplate* made = TemplateOf(*control, dialogTemplate);
        if (made == nullptr || !control->isVisible()) continue;
        EXPECT_TRUE(dialog.rect().contains(control->geometry()))
            << Describe(*control) << " leaves the window";
        // A drop-down list's template height is its dropped list's: the closed box is what sits
        // among the other controls.
        const int height = made->kind == res::ControlKind::DropDownList ? 15 : made->height;
        const QRect units(made->x, made->y, made->width, height);
        for (const auto& [other, otherUnits] : placed) {
            if (units.intersects(otherUnits)) continue;
            EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                << Describe(*control) << " overlaps " << Describe(*other);
        }
        placed.emplace_back(control, units);
    }
}

enum class Window { Main, PortSelection, About, Help };

std::unique_ptr<TemplateDialog> Open(Window window)
{
    switch (window) {
    case Window::Main: {
        WriteProfileInt("Settings", "CommPort", 3);  // no port dialog before the window
        auto main = std::make_unique<CZQVsetupDlg>();
        main->show();
        // The identity labels as a Read leaves them: caption, then the value below it.
        SetupForm& form = main->form();
        form.m_serialNumber = "Serial Number:\r59-315620";
        form.m_modelNumber = "Model Number:\r5975";
        form.m_calDate = "Calibration Date:\r27/06/2025";
        form.ShowForm();
        return main;
    }
    case Window::PortSelection: {
        auto settings = std::make_unique<CSettings>();
        settings->show();
        return settings;
    }
    case Window::About: {
        auto about = std::make_unique<CAboutDlg>();
        about->show();
        return about;
    }
    case Window::Help: {
        auto help = std::make_unique<HelpBox>();
        help->show();
        return help;
    }
    }
    return nullptr;
}

int TemplateIdOf(Window window)
{
    switch (window) {
    case Window::Main: return res::kMainDialog;
    case Window::PortSelection: return res::kSettingsDialog;
    case Window::About: return res::kAboutDialog;
    case Window::Help: return res::kHelpDialog;
    }
    return 0;
}

using FontCase = std::tuple<FontFamily, double>;

class TextFitTest : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override
    {
        testing::UseFreshProfile();
        const auto& [family, scale] = GetParam();
        ASSERT_TRUE(QFontDatabase::families().contains(family.name))
            << "the font family \"" << family.name << "\" is not installed (Debian package "
            << family.package << ")";
        QFont font(family.name);
        font.setPointSizeF(desktopFont_.pointSizeF() * scale);
        ASSERT_EQ(QFontInfo(font).family(), family.name);
        QApplication::setFont(font);
    }

    void TearDown() override { QApplication::setFont(desktopFont_); }

    void ExpectWindowFits(Window window)
    {
        const std::unique_ptr<TemplateDialog> dialog = Open(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const res::DialogTemplate* dialogTemplate = res::FindDialogTemplate(TemplateIdOf(window));
        ASSERT_NE(dialogTemplate, nullptr);
        RecordProperty("windowSize", QStringLiteral("%1x%2 at %3 pt")
                                         .arg(dialog->width())
                                         .arg(dialog->height())
                                         .arg(dialog->font().pointSizeF())
                                         .toStdString());
        ExpectEveryTextFits(*dialog, *dialogTemplate);
        ExpectNothingOverlaps(*dialog, *dialogTemplate);
        if (window == Window::Main && std::get<double>(GetParam()) == 1.0) {
            EXPECT_LE(dialog->width(), kSmallScreenClientArea.width());
            EXPECT_LE(dialog->height(), kSmallScreenClientArea.height());
        }
        dialog->reject();
    }

    const QFont desktopFont_ = QApplication::font();
};

TEST_P(TextFitTest, MainWindow)
{
    ExpectWindowFits(Window::Main);
}
TEST_P(TextFitTest, PortSelection)
{
    ExpectWindowFits(Window::PortSelection);
}
TEST_P(TextFitTest, About)
{
    ExpectWindowFits(Window::About);
}
TEST_P(TextFitTest, Help)
{
    ExpectWindowFits(Window::Help);
}

// The port dialog learns its captions only as it opens: an adapter's long name still fits
// beside its button, and one too long for the screen is cut in the middle, whole in the
// tooltip. The offscreen screen is 800 pixels wide: a small font leaves the dialog room to
// grow in.
TEST(PortCaptionFit, LongAdapterNamesFitBesideTheirButtonsOrAreCutInTheMiddle)
{
    testing::UseFreshProfile();
    const QFont desktopFont = QApplication::font();
    QFont small = desktopFont;
    small.setPointSizeF(desktopFont.pointSizeF() * 0.5);
    QApplication::setFont(small);
    testing::FakeDeviceTree computer;
    computer.AddUsbAdapter(
        {"ttyACM0", "usb-A-if00", "Prolific Technology Inc.", "USB-Serial Controller D", "", ""});
    const std::string endless(300, 'W');
    computer.AddUsbAdapter({"ttyUSB0", "usb-B-if00-port0", endless, "Cable", "", ""});
    const std::string formerRoot = SystemRoot();
    SetSystemRoot(computer.root().string());
    CSettings dialog;
    dialog.show();
    SetSystemRoot(formerRoot);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    const QLabel* fitting = dialog.PortCaptionLabel(1);
    EXPECT_EQ(fitting->text().toStdString(),
              "ttyACM0: Prolific Technology Inc. USB-Serial Controller D");
    const TextSpace space = MeasureTextSpace(*fitting);
    EXPECT_TRUE(space.Fits()) << "needs " << space.needed.width() << " px, has "
                              << space.room.width();
    EXPECT_TRUE(dialog.rect().contains(fitting->geometry()));

    const QLabel* cut = dialog.PortCaptionLabel(2);
    const QString whole = QString::fromStdString("ttyUSB0: " + endless + " Cable");
    EXPECT_TRUE(cut->text().startsWith("ttyUSB0: W")) << cut->text().toStdString();
    EXPECT_TRUE(cut->text().endsWith("W Cable")) << cut->text().toStdString();
    EXPECT_TRUE(cut->text().contains(QChar(0x2026))) << "elided in the middle";
    EXPECT_TRUE(cut->toolTip().startsWith(whole + '\n'));
    EXPECT_LE(dialog.width(), dialog.screen()->availableGeometry().width());
    dialog.reject();
    QApplication::setFont(desktopFont);
}

INSTANTIATE_TEST_SUITE_P(
    DesktopFonts, TextFitTest,
    ::testing::Combine(::testing::ValuesIn(kFamilies), ::testing::Values(1.0, 1.25, 1.5)),
    [](const ::testing::TestParamInfo<FontCase>& info) {
        std::string name = std::get<FontFamily>(info.param).name;
        std::erase(name, ' ');
        return name + "_" + std::to_string(static_cast<int>(std::get<double>(info.param) * 100));
    });

}  // namespace
}  // namespace zqv
