/*
 * Works out how much space a control's texts take and how much the control offers, so that
 * TextSpace::Fits can compare the two. MeasureTextSpace picks a routine by widget class, and each
 * routine pairs text sizes from the control's own font with a room taken from its style or frame.
 * Labels are the involved case, since their width comes from a search over trial wrappings.
 * Nothing is stored or changed; the room reflects the control's size at the time of the call.
 */
#include "TextSpace.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <climits>

namespace zqv {
namespace {

constexpr int kLabelFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Lines that `text` takes when a label of that width wraps it.
int WrappedLines(const QFontMetrics& metrics, const QString& text, int width)
{
    const int height =
        metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), kLabelFlags, text).height();
    // The bounding height has leading between lines but not after the last, so one leading is
    // added back before dividing. With height 13 and leading 2, three lines measure 43, and (43 +
    // 2) / 15 gives 3.
    return (height + metrics.leading()) / std::max(1, metrics.lineSpacing());
}

// The narrowest width at which one line of text wraps into at most `lines` lines.
int WidthForLines(const QFontMetrics& metrics, const QString& line, int lines)
{
    // The advance is rounded to whole pixels: the laid-out line may need a pixel more.
    int fits = metrics.horizontalAdvance(line);
    for (int more = 0; more < 4 && WrappedLines(metrics, line, fits) > 1; ++more) ++fits;
    if (lines <= 1) return fits;
    // Word wrap never breaks inside a word, so a width below the longest word would let it stick
    // out without adding a line. The line count can't reveal that, so the search starts from one
    // pixel less than that word.
    int tooNarrow = 0;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
        tooNarrow = std::max(tooNarrow, metrics.horizontalAdvance(word) - 1);
    }
    // Bisection keeps fits wide enough and tooNarrow too narrow until they are neighbours. From 39
    // and 100 it tries 69, which becomes fits if the line count is within the limit, otherwise
    // tooNarrow.
    while (fits - tooNarrow > 1) {
        const int middle = (fits + tooNarrow) / 2;
        (WrappedLines(metrics, line, middle) <= lines ? fits : tooNarrow) = middle;
    }
    return fits;
}

TextSpace LabelSpace(const QLabel& label)
{
    // Default sizes are -1 by -1 on both sides, so Fits holds for an empty control.
    if (label.text().isEmpty()) return {};
    const QFontMetrics metrics = label.fontMetrics();
    bool limited = false;
    // Without the property, toInt clears limited and each line must stay whole; a zero or negative
    // value counts as 1.
    const int wrapLines = std::max(1, label.property(kWrapLinesProperty).toInt(&limited));
    int width = 0;
    for (const QString& line : label.text().split(u'\n')) {
        width = std::max(width, WidthForLines(metrics, line, limited ? wrapLines : 1));
    }
    // Measured only once the widest line has set the width, because shorter lines may then wrap
    // less than their limit allows.
    const int height =
        metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), kLabelFlags, label.text()).height();
    return {{width, height}, label.contentsRect().size()};
}

TextSpace ButtonSpace(const QAbstractButton& button, QStyle::SubElement contents)
{
    if (button.text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // A style may reserve a border for default buttons, which shrinks the contents rectangle.
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    }
    const QFontMetrics metrics = button.fontMetrics();
    QString shown = button.text();
    shown.remove(u'&');  // the mnemonic mark is not drawn
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    return {{metrics.horizontalAdvance(shown), metrics.height()}, room.size()};
}

TextSpace ComboSpace(const QComboBox& combo)
{
    if (combo.count() == 0) return {};
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, &combo);
    const QFontMetrics metrics = combo.fontMetrics();
    int width = 0;
    // Every item counts, not just the current one, so the field suits whichever is chosen.
    for (int i = 0; i < combo.count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(combo.itemText(i)));
    // The shown item is drawn a pixel in from each side of the field.
    return {{width + 2, metrics.height()}, field.size()};
}

TextSpace ListSpace(const QListWidget& list)
{
    if (list.count() == 0) return {};
    const QFontMetrics metrics = list.fontMetrics();
    int width = 0;
    for (int i = 0; i < list.count(); ++i)
        width = std::max(width, metrics.horizontalAdvance(list.item(i)->text()));
    // An item's text keeps this margin from each side of its row.
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    // Counted as if the scroll bar showed whenever it may, so a longer list still fits.
    int room = list.width() - 2 * list.frameWidth();
    // With width 200, frame 1 and a bar of 17, the room is 200 - 2 - 17 = 181. Only one row's
    // height is needed.
    if (list.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        room -= list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                          list.verticalScrollBar());
    }
    return {{width + 2 * margin, metrics.height()}, {room, list.height() - 2 * list.frameWidth()}};
}

}  // namespace

TextSpace MeasureTextSpace(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) return LabelSpace(*label);
    if (const auto* radio = qobject_cast<const QRadioButton*>(&control)) {
        return ButtonSpace(*radio, QStyle::SE_RadioButtonContents);
    }
    if (const auto* push = qobject_cast<const QPushButton*>(&control)) {
        return ButtonSpace(*push, QStyle::SE_PushButtonContents);
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&control)) return ComboSpace(*combo);
    if (const auto* list = qobject_cast<const QListWidget*>(&control)) return ListSpace(*list);
    // Any other class counts as needing nothing, so Fits is true for it.
    return {};
}

}  // namespace zqv
