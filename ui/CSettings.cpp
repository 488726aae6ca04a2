#include "CSettings.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

#include "ui/builder/DialogUnits.h"
#include "PortCaptions.h"
#include "profile/StoredPort.h"
#include "res/DialogTemplate.h"

namespace zqv {
namespace {

constexpr int kPortToButton = CSettings::kFirstPortButton - 1;  // port n is button n + 1019
constexpr int kFirstRightColumnButton = 1024;                   // "Comm 5" to "Comm 8"

// Dialog units: the least width of a caption beside a button, and the gap before it.
constexpr int kCaptionWidth = 140;
constexpr int kCaptionGap = 2;

}  // namespace

CSettings::CSettings(QWidget* parent) : TemplateDialog(res::kSettingsDialog, parent)
{
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        auto* caption = new QLabel(this);
        caption->setTextFormat(Qt::PlainText);  // device names come from the hardware
        m_captions.push_back(caption);
    }
    m_captionTexts.resize(m_captions.size());
}

void CSettings::showEvent(QShowEvent* event)
{
    TemplateDialog::showEvent(event);  // places the template's controls for the texts set
    if (!m_captionsPlaced && !event->spontaneous()) {
        m_captionsPlaced = true;
        PlaceCaptions();
    }
}

// The width of the caption column: the widest caption's, or the least width when that is
// wider. Two columns sit side by side, so each may take at most half of what the screen
// leaves beside the template; a caption wider than that is elided where it is placed.
int CSettings::CaptionWidth(const DialogBaseUnits& base) const
{
    const QFontMetrics metrics(m_captions.front()->font());
    int widest = 0;
    for (const QString& text : m_captionTexts)
        widest =
            std::max(widest, metrics.horizontalAdvance(text) + 2 * m_captions.front()->margin());
    const int least = DialogUnitsToPixelsX(kCaptionWidth, base);
    const QScreen* shownOn = screen();
    if (!shownOn) return std::max(least, widest);
    const int gaps = 2 * DialogUnitsToPixelsX(kCaptionGap, base);
    const int most = (shownOn->availableGeometry().width() - width() - gaps) / 2;
    return std::max(least, std::min(widest, most));
}

// The template leaves no room beside the buttons: once the template's controls have their
// places and the captions their texts, the right-hand column and OK and Cancel move right by
// one caption's width each, and every button gets its caption to its right.
void CSettings::PlaceCaptions()
{
    const DialogBaseUnits base = DialogBaseUnitsOf(*this);
    const int captionWidth = CaptionWidth(base);
    const int shift = captionWidth + DialogUnitsToPixelsX(kCaptionGap, base);
    for (int button : {1, 2}) {
        if (QWidget* w = GetDlgItem(button)) w->move(w->x() + 2 * shift, w->y());
    }
    for (int button = kFirstRightColumnButton; button <= kLastPortButton; ++button) {
        if (QWidget* w = GetDlgItem(button)) w->move(w->x() + shift, w->y());
    }
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        QLabel* caption = m_captions[port - kFirstPort];
        if (QWidget* radio = GetDlgItem(port + kPortToButton)) {
            caption->setGeometry(
                radio->geometry().right() + 1 + DialogUnitsToPixelsX(kCaptionGap, base), radio->y(),
                captionWidth, radio->height());
        }
        const QString& whole = m_captionTexts[port - kFirstPort];
        const QString shown =
            QFontMetrics(caption->font())
                .elidedText(whole, Qt::ElideMiddle, caption->width() - 2 * caption->margin());
        caption->setText(shown);
        // A caption cut short keeps its whole text in the tooltip, above the details.
        if (shown != whole) caption->setToolTip(whole + '\n' + caption->toolTip());
    }
    setFixedSize(width() + 2 * shift, height());
    adjustPosition(parentWidget());
}

QLabel* CSettings::PortCaptionLabel(int portNumber) const
{
    return IsPortNumber(portNumber) ? m_captions[portNumber - kFirstPort] : nullptr;
}

bool CSettings::OnInitDialog()
{
    m_ports = AssignPorts();  // afresh each time: adapters come and go
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        const PortCaption text = DescribePort(m_ports[port - kFirstPort]);
        QLabel* caption = m_captions[port - kFirstPort];
        const QString details = QString::fromStdString(text.details);
        m_captionTexts[port - kFirstPort] = QString::fromStdString(text.caption);
        caption->setText(m_captionTexts[port - kFirstPort]);  // elided once placed
        caption->setToolTip(details);
        if (QWidget* radio = GetDlgItem(port + kPortToButton)) {
            radio->setToolTip(details);
            radio->setAccessibleDescription(details);
        }
    }

    const int port = StoredPort();
    if (IsPortNumber(port)) {
        CheckRadioButton(*this, kFirstPortButton, kLastPortButton, port + kPortToButton);
    }
    return true;
}

void CSettings::accept()
{
    // No button checked gives 0 - 1019 = -1019, which every reader takes as no port chosen.
    const int port =
        GetCheckedRadioButton(*this, kFirstPortButton, kLastPortButton) - kPortToButton;
    StorePort(port);
    // A port that stood for a device found present now keeps naming that device, by its
    // by-id name for an adapter, whatever else is plugged in later.
    if (IsPortNumber(port) && !m_ports.empty()) {
        const PortAssignment& chosen = m_ports[port - kFirstPort];
        if (!chosen.set && !chosen.path.empty()) StorePortDevice(port, chosen.path);
    }
    TemplateDialog::accept();
}

}  // namespace zqv
