#include "CSettings.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QShowEvent>

#include "DialogUnits.h"
#include "PortCaptions.h"
#include "profile/StoredPort.h"
#include "res/DialogTemplate.h"

namespace zqv {
namespace {

constexpr int kPortToButton = CSettings::kFirstPortButton - 1;  // port n is button n + 1019
constexpr int kFirstRightColumnButton = 1024;                   // "Comm 5" to "Comm 8"

// Dialog units: the width of a caption beside a button, and the gap before it.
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

// The template leaves no room beside the buttons: once the template's controls have their
// places, the right-hand column and OK and Cancel move right by one caption's width each, and
// every button gets its caption to its right.
void CSettings::PlaceCaptions()
{
    const DialogBaseUnits base = DialogBaseUnitsOf(*this);
    const int shift = DialogUnitsToPixelsX(kCaptionWidth + kCaptionGap, base);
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
                DialogUnitsToPixelsX(kCaptionWidth, base), radio->height());
        }
        caption->setText(
            QFontMetrics(caption->font())
                .elidedText(m_captionTexts[port - kFirstPort], Qt::ElideMiddle, caption->width()));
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
