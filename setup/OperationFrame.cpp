#include "setup/OperationFrame.h"

#include "serial/CommPort.h"
#include "setup/FormMessages.h"

namespace zqv {

void ShowFlowmeterNotFound(SetupWindow& window)
{
    window.ShowMessage(text::kFlowmeterNotFound, MessageIcon::Error, MessageButtons::Ok);
}

bool Confirm(SetupWindow& window, std::string_view question)
{
    return window.ShowMessage(question, MessageIcon::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

PortCloser::~PortCloser()
{
    if (m_port.isOpen()) m_line.Close(m_port);
}

void RemoveListItem(SetupWindow& window, int list, std::string_view text)
{
    window.RemoveListItem(list, window.FindListItem(list, text));
}

void AddListItemOnce(SetupWindow& window, int list, std::string_view text)
{
    if (window.FindListItem(list, text) < 0) window.AddListItem(list, text);
}

}  // namespace zqv
