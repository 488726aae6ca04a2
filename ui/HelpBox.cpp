/*
 * Shows a list of topics and the help text of the selected one. The table pairs each list name
 * with a string resource, and a selection change looks the name up there and puts its text in the
 * box. The topic and description members mirror the two controls, and UpdateData copies in either
 * direction, so a handler takes the controls' state first, changes the members, then writes them
 * back.
 */
#include "HelpBox.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <array>
#include <string_view>

#include "ui/builder/Latin1.h"
#include "res/DialogTemplate.h"
#include "res/StringTable.h"

namespace zqv {
namespace {

struct HelpTopic {
    std::string_view name;
    int string;
};

// In the order the list shows them.
constexpr std::array kTopics{
    HelpTopic{"Gas", res::kGasHelpString},
    HelpTopic{"%O2", res::kO2PercentHelpString},
    HelpTopic{"Sample Rate", res::kSampleRateHelpString},
    HelpTopic{"Flow Units", res::kFlowUnitsHelpString},
    HelpTopic{"Analog Span", res::kAnalogSpanHelpString},
    HelpTopic{"Analog Zero", res::kAnalogZeroHelpString},
    HelpTopic{"Display Update Rate", res::kDisplayUpdateRateHelpString},
    HelpTopic{"Display Scroll Mode", res::kScrollModeHelpString},
    HelpTopic{"Scroll Rate", res::kScrollRateHelpString},
    HelpTopic{"Serial Number", res::kSerialNumberHelpString},
    HelpTopic{"Model Number", res::kModelNumberHelpString},
    HelpTopic{"Calibration Date", res::kCalDateHelpString},
    HelpTopic{"Close", res::kCloseHelpString},
    HelpTopic{"Default", res::kDefaultHelpString},
    HelpTopic{"Read", res::kReadHelpString},
    HelpTopic{"Send", res::kSendHelpString},
    HelpTopic{"Com Port", res::kComPortHelpString},
    HelpTopic{"About", res::kAboutHelpString},
};
// A help string added without a topic, or the reverse, stops the build here.
static_assert(kTopics.size() == res::kHelpStringCount, "every help string has its topic");

}  // namespace

HelpBox::HelpBox(QWidget* parent)
    : TemplateDialog(res::kHelpDialog, parent),
      m_topicList(GetDlgItemAs<QListWidget>(kTopicList)),
      m_descriptionBox(GetDlgItemAs<QPlainTextEdit>(kDescriptionBox))
{
    connect(m_topicList, &QListWidget::itemSelectionChanged, this, &HelpBox::OnSelchangeTopicList);
}

bool HelpBox::OnInitDialog()
{
    UpdateData(false);
    // Keeps the handler from running while the list is being filled.
    const QSignalBlocker quiet(m_topicList);
    for (const HelpTopic& topic : kTopics) m_topicList->addItem(FromLatin1(topic.name));
    return true;
}

void HelpBox::accept()
{
    // Takes the final selection and text before the dialog ends, so Topic() and Description() hold
    // them afterwards.
    UpdateData(true);
    TemplateDialog::accept();
}

void HelpBox::UpdateData(bool save)
{
    if (save) {
        const QList<QListWidgetItem*> selected = m_topicList->selectedItems();
        // With nothing selected the topic becomes empty, which OnSelchangeTopicList finds in no
        // table entry.
        m_topic = selected.isEmpty() ? std::string() : ToLatin1(selected.front()->text());
        // The box keeps line breaks as "\n"; the texts hold them as "\r\n".
        m_description =
            ToLatin1(m_descriptionBox->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
        return;
    }
    const QString description = FromLatin1(m_description);
    // The box gives back bare "\n", so the carriage returns are dropped before comparing. An
    // unchanged text is not set again, which would reset the cursor and scroll position.
    if (m_descriptionBox->toPlainText() != QString(description).remove(u'\r')) {
        m_descriptionBox->setPlainText(description);
    }
    if (m_topic.empty()) return;  // an empty text would match every topic: keep the selection
    const QString topic = FromLatin1(m_topic);
    const QSignalBlocker quiet(m_topicList);
    for (int row = 0; row < m_topicList->count(); ++row) {
        // The first row that begins with the topic wins, in any letter case: "display" would
        // select "Display Update Rate", not the later "Display Scroll Mode".
        if (m_topicList->item(row)->text().startsWith(topic, Qt::CaseInsensitive)) {
            m_topicList->setCurrentRow(row);
            return;
        }
    }
}

void HelpBox::OnSelchangeTopicList()
{
    // This also reloads the description from the box, which is what remains if the new topic's
    // string comes back empty.
    UpdateData(true);
    bool found = false;
    for (const HelpTopic& topic : kTopics) {
        if (topic.name != m_topic) continue;
        found = true;
        // A string that cannot be loaded leaves the previous description.
        if (const std::string_view text = res::StringResource(topic.string); !text.empty()) {
            m_description = std::string(text);
        }
        break;
    }
    if (!found) m_description.clear();
    // The list's signals are blocked while the row is set, so this does not call the handler
    // again.
    UpdateData(false);
}

}  // namespace zqv
