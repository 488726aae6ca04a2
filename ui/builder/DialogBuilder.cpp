#include "DialogBuilder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

#include "ui/AppIcon.h"
#include "DialogUnits.h"
#include "Latin1.h"
#include "NumberKeyFilter.h"
#include "TextSpace.h"

namespace zqv {
namespace {

using res::ControlKind;
using res::ControlTemplate;
namespace style = res::style;

constexpr int kIconPixels = 32;  // a static icon shows at the standard icon size
constexpr int kMaxFitRounds = 12;
// A text that needs the window more than this much larger is a fault of the template or of
// the text, which no font explains: the window stops growing there.
constexpr double kMaxGrowth = 3.0;

constexpr char kTemplateIdProperty[] = "templateId";
constexpr char kTemplateIndexProperty[] = "templateIndex";
constexpr char kBaseUnitXProperty[] = "baseUnitX";
constexpr char kBaseUnitYProperty[] = "baseUnitY";

bool Has(const ControlTemplate& control, unsigned flag)
{
    return (control.style & flag) != 0;
}

QWidget* MakePushButton(QDialog& dialog, const ControlTemplate& control)
{
    auto* button = new QPushButton(FromLatin1(control.text), &dialog);
    button->setAutoDefault(true);  // a focused button takes Enter itself
    button->setDefault(control.kind == ControlKind::DefaultPushButton);
    if (control.id == res::kIdOk)
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (control.id == res::kIdCancel)
        QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
    return button;
}

QWidget* MakeDropDownList(QDialog& dialog, const ControlTemplate& control)
{
    auto* list = new QComboBox(&dialog);
    list->setEditable(false);
    list->setInsertPolicy(QComboBox::InsertAtBottom);
    for (std::string_view item : control.items) list->addItem(FromLatin1(item));
    list->setCurrentIndex(-1);  // a list starts with no selection
    return list;
}

QWidget* MakeEdit(QDialog& dialog, const ControlTemplate& control)
{
    if (Has(control, style::kMultiLine)) {
        auto* edit = new QPlainTextEdit(FromLatin1(control.text), &dialog);
        edit->setReadOnly(Has(control, style::kReadOnly));
        if (edit->isReadOnly()) {
            edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        edit->setFrameShape(Has(control, style::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy(Has(control, style::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        return edit;
    }
    auto* edit = new QLineEdit(FromLatin1(control.text), &dialog);
    edit->setFrame(Has(control, style::kBorder));
    edit->setReadOnly(Has(control, style::kReadOnly));
    if (Has(control, style::kNumber)) edit->installEventFilter(new NumberKeyFilter(edit));
    return edit;
}

// Template labels hold one line per 8 vertical units. A label whose text runs longer than its
// box is wide, counted in average characters of 4 units, is a paragraph meant to wrap over
// all those lines; any other label is a caption, each line of which stays one line.
int WrapLines(const ControlTemplate& label)
{
    const int lines = std::max(1, label.height / 8);
    const bool paragraph = static_cast<int>(label.text.size()) * 4 > label.width;
    return paragraph ? lines : 1;
}

QWidget* MakeLabel(QDialog& dialog, const ControlTemplate& control)
{
    // Plain text and no buddy, so "&" never acts as a mnemonic mark and nothing is
    // interpreted as markup.
    auto* label = new QLabel(&dialog);
    label->setTextFormat(Qt::PlainText);
    label->setText(FromLatin1(control.text));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setProperty(kWrapLinesProperty, WrapLines(control));
    return label;
}

QWidget* MakeListBox(QDialog& dialog, const ControlTemplate& control)
{
    auto* list = new QListWidget(&dialog);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    list->setFrameShape(Has(control, style::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Has(control, style::kVScroll) ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    for (std::string_view item : control.items) list->addItem(FromLatin1(item));
    return list;
}

QWidget* MakeIcon(QDialog& dialog, const ControlTemplate& control)
{
    auto* label = new QLabel(&dialog);
    if (control.icon == res::kAppIcon) label->setPixmap(AppIcon().pixmap(kIconPixels, kIconPixels));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* MakeControl(QDialog& dialog, const ControlTemplate& control)
{
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: return MakePushButton(dialog, control);
    case ControlKind::AutoRadioButton: return new QRadioButton(FromLatin1(control.text), &dialog);
    case ControlKind::DropDownList: return MakeDropDownList(dialog, control);
    case ControlKind::Edit: return MakeEdit(dialog, control);
    case ControlKind::Label: return MakeLabel(dialog, control);
    case ControlKind::ListBox: return MakeListBox(dialog, control);
    case ControlKind::Icon: return MakeIcon(dialog, control);
    }
    return new QWidget(&dialog);
}

QRect Geometry(const ControlTemplate& control, const QWidget& widget, DialogBaseUnits base)
{
    QRect pixels =
        DialogRectToPixels(QRect(control.x, control.y, control.width, control.height), base);
    if (control.kind == ControlKind::DropDownList) pixels.setHeight(widget.sizeHint().height());
    if (control.kind == ControlKind::Icon) pixels.setSize(QSize(kIconPixels, kIconPixels));
    return pixels;
}

Qt::FocusPolicy FocusPolicyFor(const ControlTemplate& control)
{
    if (control.kind == ControlKind::Label || control.kind == ControlKind::Icon) return Qt::NoFocus;
    return Has(control, style::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

QString ObjectName(const ControlTemplate& control, std::size_t index)
{
    return control.id == res::kNoControl ? QStringLiteral("static%1").arg(index)
                                         : QStringLiteral("control%1").arg(control.id);
}

// Sets every control's place and size from the template in these units.
void PlaceControls(QDialog& dialog, const res::DialogTemplate& dialogTemplate, DialogBaseUnits base)
{
    for (QWidget* widget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bool made = false;
        const int index = widget->property(kTemplateIndexProperty).toInt(&made);
        if (!made || index < 0 || index >= static_cast<int>(dialogTemplate.controls.size()))
            continue;
        const ControlTemplate& control = dialogTemplate.controls[index];
        widget->setGeometry(Geometry(control, *widget, base));
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            // The template's height is the dropped list's; show as many lines of the font as
            // fit below the closed box.
            const int dropped = DialogUnitsToPixelsY(control.height, base);
            const int line = list->fontMetrics().lineSpacing();
            list->setMaxVisibleItems(std::max(1, (dropped - list->height()) / std::max(1, line)));
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            edit->setTabStopDistance(DialogUnitsToPixelsX(32, base));  // tab stops every 32 units
        }
    }
}

// The largest ratio, over every visible control made from the template, of the space its
// texts need to the room it gives them, across and down; 1 or less when every text fits.
// Widgets placed by other means do not grow with the units, so they are left out.
double WorstTextShortfall(const QDialog& dialog)
{
    double worst = 0;
    for (const QWidget* widget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!widget->property(kTemplateIndexProperty).isValid() || !widget->isVisibleTo(&dialog))
            continue;
        const TextSpace space = MeasureTextSpace(*widget);
        const auto ratio = [](int needed, int room) {
            if (needed <= 0) return 0.0;
            return room <= 0 ? 2.0 : static_cast<double>(needed) / room;
        };
        worst = std::max({worst, ratio(space.needed.width(), space.room.width()),
                          ratio(space.needed.height(), space.room.height())});
    }
    return worst;
}

}  // namespace

bool BuildDialog(QDialog& dialog, int templateId)
{
    const res::DialogTemplate* dialogTemplate = res::FindDialogTemplate(templateId);
    if (dialogTemplate == nullptr) return false;

    dialog.setProperty(kTemplateIdProperty, templateId);
    dialog.setWindowTitle(FromLatin1(dialogTemplate->caption));
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    QButtonGroup* radioGroup = nullptr;
    int radioGroups = 0;
    std::vector<QWidget*> tabStops;
    for (std::size_t index = 0; index < dialogTemplate->controls.size(); ++index) {
        const ControlTemplate& control = dialogTemplate->controls[index];
        QWidget* widget = MakeControl(dialog, control);
        widget->setObjectName(ObjectName(control, index));
        widget->setProperty(kControlIdProperty, control.id);
        widget->setProperty(kTemplateIndexProperty, static_cast<int>(index));
        widget->setFocusPolicy(FocusPolicyFor(control));
        if (widget->focusPolicy() & Qt::TabFocus) tabStops.push_back(widget);

        if (control.kind == ControlKind::AutoRadioButton) {
            if (radioGroup == nullptr || Has(control, style::kGroup)) {
                radioGroup = new QButtonGroup(&dialog);
                radioGroup->setObjectName(QStringLiteral("radioGroup%1").arg(++radioGroups));
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(static_cast<QRadioButton*>(widget), control.id);
        }
    }
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(tabStops[i - 1], tabStops[i]);
    FitDialogToTexts(dialog);
    return true;
}

void FitDialogToTexts(QDialog& dialog)
{
    const res::DialogTemplate* dialogTemplate =
        res::FindDialogTemplate(dialog.property(kTemplateIdProperty).toInt());
    if (dialogTemplate == nullptr) return;

    // The templates name "MS Sans Serif" 8 pt, which this platform lacks: the dialog keeps the
    // application's default font, and every measure starts from it. Fonts differ in how wide
    // their captions run for the same average letter, so the units then grow, in both
    // directions alike, until every text has room; the chrome around a text (frames,
    // indicators, arrows) does not grow with them, so a few rounds may be needed.
    const DialogBaseUnits measured = MeasureDialogBaseUnits(dialog.font());
    double factor = 1;
    DialogBaseUnits base = measured;
    for (int round = 0;; ++round) {
        base = ScaleBaseUnits(measured, factor);
        PlaceControls(dialog, *dialogTemplate, base);
        const double shortfall = WorstTextShortfall(dialog);
        if (shortfall <= 1 || round == kMaxFitRounds || factor >= kMaxGrowth) break;
        // Past the first rounds, a little more each time, so that pixel rounding cannot
        // keep a text a pixel short.
        factor = std::min(kMaxGrowth, factor * (shortfall + (round < 2 ? 0 : 0.005 * round)));
    }
    // Sized once, at the end: a window already made would pass on every passing size.
    dialog.setProperty(kBaseUnitXProperty, base.x);
    dialog.setProperty(kBaseUnitYProperty, base.y);
    dialog.setFixedSize(DialogUnitsToPixelsX(dialogTemplate->width, base),
                        DialogUnitsToPixelsY(dialogTemplate->height, base));
}

DialogBaseUnits DialogBaseUnitsOf(const QWidget& dialog)
{
    return {dialog.property(kBaseUnitXProperty).toDouble(),
            dialog.property(kBaseUnitYProperty).toDouble()};
}

QWidget* FindControl(const QWidget& dialog, int controlId)
{
    if (controlId == res::kNoControl) return nullptr;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (ControlIdOf(child) == controlId) return child;
    }
    return nullptr;
}

int ControlIdOf(const QWidget* widget)
{
    if (widget == nullptr) return res::kNoControl;
    bool ok = false;
    const int id = widget->property(kControlIdProperty).toInt(&ok);
    return ok ? id : res::kNoControl;
}

void CheckRadioButton(const QWidget& dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id) {
        auto* button = FindControlAs<QAbstractButton>(dialog, id);
        if (button == nullptr) continue;
        // An exclusive group refuses to clear its checked button, so let go for the moment.
        QButtonGroup* group = button->group();
        const bool exclusive = group != nullptr && group->exclusive();
        const bool autoExclusive = button->autoExclusive();
        if (exclusive) group->setExclusive(false);
        button->setAutoExclusive(false);
        button->setChecked(id == check);
        button->setAutoExclusive(autoExclusive);
        if (exclusive) group->setExclusive(true);
    }
}

int GetCheckedRadioButton(const QWidget& dialog, int first, int last)
{
    for (int id = first; id <= last; ++id) {
        const auto* button = FindControlAs<QAbstractButton>(dialog, id);
        if (button != nullptr && button->isChecked()) return id;
    }
    return 0;
}

}  // namespace zqv
