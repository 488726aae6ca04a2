#pragma once

#include <map>
#include <string>
#include <vector>

#include "setup/SetupWindow.h"

namespace zqv::cli {

// The main window without a display: the form's texts and lists held in memory, the
// operations' questions answered Yes (zqv has asked its own, or taken --yes, before it starts
// an operation that changes the flowmeter), messages kept for standard error. The setup
// operations cannot tell it from the window, so their wire traffic is the window's.
class CliWindow final : public SetupWindow {
public:
    explicit CliWindow(int portNumber);

    void TakeForm(FormTexts& form) override;
    void ShowForm(const FormTexts& form) override;
    void EnableControl(int control, bool enable) override;
    int FindListItem(int list, std::string_view text) override;
    void AddListItem(int list, std::string_view text) override;
    void RemoveListItem(int list, int index) override;
    void SelectNoListItem(int list) override;
    MessageAnswer ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons,
                              std::string_view detail = {}) override;
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    int StoredPort() override { return m_portNumber; }

    // The messages shown (not the questions), oldest first; taking clears them.
    struct Message {
        std::string text;
        std::string detail;
    };
    std::vector<Message> TakeMessages();

private:
    struct List {
        std::vector<std::string> items;
        int selected = -1;
        int Find(std::string_view text) const;
        std::string SelectedText() const { return selected < 0 ? std::string() : items[selected]; }
    };
    void MirrorLists();

    int m_portNumber;
    FormTexts m_controls;
    std::map<int, List> m_lists;
    std::vector<Message> m_messages;
};

}  // namespace zqv::cli
