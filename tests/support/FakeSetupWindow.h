#pragma once

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/Vocabulary.h"
#include "setup/Controls.h"
#include "setup/SetupWindow.h"

namespace zqv::testing {

// A drop-down list: unsorted items, one selected or none, searched by its prefix rule.
struct FakeList {
    std::vector<std::string> items;
    int selected = -1;

    // The first item that begins with text, ignoring case; -1 if none.
    int Find(std::string_view text) const
    {
        const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string& item = items[i];
            if (item.size() >= text.size() &&
                std::equal(text.begin(), text.end(), item.begin(),
                           [&](char a, char b) { return lower(a) == lower(b); }))
                return static_cast<int>(i);
        }
        return -1;
    }
    std::string SelectedText() const { return selected < 0 ? std::string() : items[selected]; }
    // Showing a text selects the item it begins; an empty or unmatched text keeps the selection.
    void Show(std::string_view text)
    {
        if (text.empty()) return;
        if (const int index = Find(text); index >= 0) selected = index;
    }
    // The selection follows its item; removing the selected item leaves none selected.
    void Remove(int index)
    {
        if (index < 0 || index >= static_cast<int>(items.size())) return;
        items.erase(items.begin() + index);
        if (selected == index)
            selected = -1;
        else if (selected > index)
            --selected;
    }
};

struct Message {
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
    bool operator==(const Message&) const = default;
};

// The main window as the setup operations see it, with everything they do to it recorded.
class FakeSetupWindow final : public SetupWindow {
public:
    FakeSetupWindow()
    {
        lists[control::kGasList].items.assign(kGasNames.begin(), kGasNames.end());
        lists[control::kUnitsList].items.assign(kFlowUnitsNames.begin(), kFlowUnitsNames.end());
        lists[control::kScrollModeList].items.assign(kScrollModeNames.begin(),
                                                     kScrollModeNames.end());
    }

    // What the controls show. The three list fields mirror the lists' selections.
    FormTexts controls;
    std::map<int, FakeList> lists;
    std::map<int, bool> enabled;  // each control's state after the last call
    std::vector<std::pair<int, bool>> enableCalls;
    std::vector<Message> messages;
    std::vector<std::string> details;   // what each message said under its text
    std::deque<MessageAnswer> answers;  // for Yes/No boxes, in order; Yes once it runs out
    int storedPort = 1;
    int cursorDepth = 0;
    int deepestCursor = 0;
    // "port", "take", "show", "message", "cursor+", "cursor-", and what a recording line adds.
    std::vector<std::string> events;
    // Runs while the controls are being written, as a widget reporting the change would.
    std::function<void()> whileShowing;
    // Every progress shown, in order.
    std::vector<Progress> progress;

    FakeList& list(int control) { return lists.at(control); }
    std::vector<std::string>& items(int control) { return lists.at(control).items; }

    // The user picks an item by its whole text.
    void Pick(int control, std::string_view text)
    {
        FakeList& l = list(control);
        const auto it = std::find(l.items.begin(), l.items.end(), text);
        l.selected = it == l.items.end() ? -1 : static_cast<int>(it - l.items.begin());
        MirrorLists();
    }

    int TakeCount() const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), "take"));
    }

    void TakeForm(FormTexts& form) override
    {
        events.push_back("take");
        MirrorLists();
        form = controls;
    }

    void ShowForm(const FormTexts& form) override
    {
        events.push_back("show");
        const FormTexts before = controls;
        controls = form;
        list(control::kGasList).Show(form.m_gas);
        list(control::kUnitsList).Show(form.m_flowUnits);
        list(control::kScrollModeList).Show(form.m_scrollMode);
        MirrorLists();
        if (whileShowing && !(controls == before)) whileShowing();
    }

    void EnableControl(int control, bool enable) override
    {
        enabled[control] = enable;
        enableCalls.emplace_back(control, enable);
    }

    int FindListItem(int control, std::string_view text) override
    {
        return list(control).Find(text);
    }
    void AddListItem(int control, std::string_view text) override
    {
        items(control).emplace_back(text);
    }
    void RemoveListItem(int control, int index) override
    {
        list(control).Remove(index);
        MirrorLists();
    }
    void SelectNoListItem(int control) override
    {
        list(control).selected = -1;
        MirrorLists();
    }

    MessageAnswer ShowMessage(std::string_view text, MessageIcon icon, MessageButtons buttons,
                              std::string_view detail = {}) override
    {
        events.push_back("message");
        messages.push_back({std::string(text), icon, buttons});
        details.emplace_back(detail);
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::Yes;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void BeginWaitCursor() override
    {
        events.push_back("cursor+");
        deepestCursor = std::max(deepestCursor, ++cursorDepth);
    }
    void EndWaitCursor() override
    {
        events.push_back("cursor-");
        --cursorDepth;  // an end without its begin shows as a negative depth
    }

    int StoredPort() override
    {
        events.push_back("port");
        return storedPort;
    }

    void ShowProgress(const Progress& shown) override { progress.push_back(shown); }

private:
    void MirrorLists()
    {
        controls.m_gas = list(control::kGasList).SelectedText();
        controls.m_flowUnits = list(control::kUnitsList).SelectedText();
        controls.m_scrollMode = list(control::kScrollModeList).SelectedText();
    }
};

}  // namespace zqv::testing
