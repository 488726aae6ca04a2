#pragma once

#include <string>

#include "ui/builder/TemplateDialog.h"
#include "res/DialogTemplate.h"

class QListWidget;
class QPlainTextEdit;

namespace zqv {

// The help window: the main window's fields and buttons by name (list 1026) and the
// description of the selected one (read-only box 1028). Each opening starts with nothing
// selected. Close ends it with OK; Escape and the close box with Cancel.
class HelpBox : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTopicList = res::kHelpTopicList;
    static constexpr int kDescriptionBox = res::kHelpDescriptionBox;

    explicit HelpBox(QWidget* parent = nullptr);

    const std::string& Topic() const { return m_topic; }
    const std::string& Description() const { return m_description; }

protected:
    bool OnInitDialog() override;
    void accept() override;  // the Close button

private:
    // Moves the texts between the members and the controls: taking when save is true.
    void UpdateData(bool save);
    void OnSelchangeTopicList();

    QListWidget* m_topicList;
    std::string m_description;
    std::string m_topic;
    QPlainTextEdit* m_descriptionBox;
};

}  // namespace zqv
