/*
 * Keeps a form's texts and its three lists in memory, and answers the setup operations from them.
 * ShowForm turns the texts for gas, units and scroll mode into selections, and MirrorLists turns
 * the selections back into texts, so these three leave TakeForm in a list item's own spelling or
 * empty. Messages pile up until TakeMessages empties them.
 */
#include "cli/CliWindow.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "protocol/Vocabulary.h"
#include "setup/Controls.h"

namespace zqv::cli {

CliWindow::CliWindow(int portNumber) : m_portNumber(portNumber)
{
    m_lists[control::kGasList].items.assign(kGasNames.begin(), kGasNames.end());
    m_lists[control::kUnitsList].items.assign(kFlowUnitsNames.begin(), kFlowUnitsNames.end());
    m_lists[control::kScrollModeList].items.assign(kScrollModeNames.begin(),
                                                   kScrollModeNames.end());
}

// The lists' own search: the first item that begins with the text, ignoring case.
int CliWindow::List::Find(std::string_view text) const
{
    const auto same = [](char a, char b) {
        // std::tolower is undefined for a negative char, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    // An item shorter than the text is passed over first, as std::equal would read past its end.
    // An empty text matches item 0, which is why ShowForm turns it away before it searches.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].size() >= text.size() &&
            std::equal(text.begin(), text.end(), items[i].begin(), same))
            return static_cast<int>(i);
    }
    return -1;
}

void CliWindow::MirrorLists()
{
    m_controls.m_gas = m_lists[control::kGasList].SelectedText();
    m_controls.m_flowUnits = m_lists[control::kUnitsList].SelectedText();
    m_controls.m_scrollMode = m_lists[control::kScrollModeList].SelectedText();
}

void CliWindow::TakeForm(FormTexts& form)
{
    MirrorLists();
    form = m_controls;
}

void CliWindow::ShowForm(const FormTexts& form)
{
    m_controls = form;
    const auto show = [this](int list, const std::string& text) {
        // An empty text, or one that begins no item, keeps the selection.
        if (text.empty()) return;
        if (const int index = m_lists[list].Find(text); index >= 0) m_lists[list].selected = index;
    };
    show(control::kGasList, form.m_gas);
    show(control::kUnitsList, form.m_flowUnits);
    show(control::kScrollModeList, form.m_scrollMode);
    // A text that began no item is replaced here by the selection that stayed.
    MirrorLists();
}

void CliWindow::EnableControl(int, bool) {}

int CliWindow::FindListItem(int list, std::string_view text)
{
    return m_lists[list].Find(text);
}

void CliWindow::AddListItem(int list, std::string_view text)
{
    m_lists[list].items.emplace_back(text);
}

void CliWindow::RemoveListItem(int list, int index)
{
    List& l = m_lists[list];
    // The -1 of a FindListItem that found nothing ends here, and the list stays as it is.
    if (index < 0 || index >= static_cast<int>(l.items.size())) return;
    // The selection has to follow its item: with item 3 selected, removing item 1 makes it 2.
    l.items.erase(l.items.begin() + index);
    // A removed selection leaves nothing selected, as in the window.
    if (l.selected == index)
        l.selected = -1;
    else if (l.selected > index)
        --l.selected;
}

void CliWindow::SelectNoListItem(int list)
{
    m_lists[list].selected = -1;
    MirrorLists();
}

MessageAnswer CliWindow::ShowMessage(std::string_view text, MessageIcon, MessageButtons buttons,
                                     std::string_view detail)
{
    if (buttons == MessageButtons::YesNo) return MessageAnswer::Yes;
    m_messages.push_back({std::string(text), std::string(detail)});
    return MessageAnswer::Ok;
}

std::vector<CliWindow::Message> CliWindow::TakeMessages()
{
    return std::exchange(m_messages, {});
}

}  // namespace zqv::cli
