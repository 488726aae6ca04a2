#include "HelpBox.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <array>
#include <string_view>

#include "Latin1.h"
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
    HelpTopic{"Gas", 118},
    HelpTopic{"%O2", 119},
    HelpTopic{"Sample Rate", 120},
    HelpTopic{"Flow Units", 121},
    HelpTopic{"Analog Span", 122},
    HelpTopic{"Analog Zero", 123},
    HelpTopic{"Display Update Rate", 124},
    HelpTopic{"Display Scroll Mode", 125},
    HelpTopic{"Scroll Rate", 126},
    HelpTopic{"Serial Number", 116},
    HelpTopic{"Model Number", 117},
    HelpTopic{"Calibration Date", 127},
    HelpTopic{"Close", 128},
    HelpTopic{"Default", 129},
    HelpTopic{"Read", 130},
    HelpTopic{"Send", 131},
    HelpTopic{"Com Port", 132},
    HelpTopic{"About", 133},
};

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
    const QSignalBlocker quiet(m_topicList);
    for (const HelpTopic& topic : kTopics) m_topicList->addItem(FromLatin1(topic.name));
    return true;
}

void HelpBox::accept()
{
    UpdateData(true);
    TemplateDialog::accept();
}

void HelpBox::UpdateData(bool save)
{
    if (save) {
        const QList<QListWidgetItem*> selected = m_topicList->selectedItems();
        m_topic = selected.isEmpty() ? std::string() : ToLatin1(selected.front()->text());
        // The box keeps line breaks as "\n"; the texts hold them as "\r\n".
        m_description = ToLatin1(m_descriptionBox->toPlainText().replace(u'\n', QStringLiteral("\r\n")));
        return;
    }
    const QString description = FromLatin1(m_description);
    if (m_descriptionBox->toPlainText() != QString(description).remove(u'\r')) {
        m_descriptionBox->setPlainText(description);
    }
    if (m_topic.empty()) return;  // an empty text would match every topic: keep the selection
    const QString topic = FromLatin1(m_topic);
    const QSignalBlocker quiet(m_topicList);
    for (int row = 0; row < m_topicList->count(); ++row) {
        if (m_topicList->item(row)->text().startsWith(topic, Qt::CaseInsensitive)) {
            m_topicList->setCurrentRow(row);
            return;
        }
    }
}

void HelpBox::OnSelchangeTopicList()
{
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
    UpdateData(false);
}

}  // namespace zqv
