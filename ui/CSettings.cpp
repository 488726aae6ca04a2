#include "CSettings.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <functional>
#include <system_error>

#include "ui/builder/DialogUnits.h"
#include "ui/builder/Latin1.h"
#include "PortCaptions.h"
#include "profile/StoredPort.h"
#include "res/DialogTemplate.h"
#include "res/StringTable.h"
#include "setup/SetupForm.h"

namespace zqv {
namespace {

constexpr int kPortToButton = CSettings::kFirstPortButton - 1;  // port n is button n + 1019
constexpr int kFirstRightColumnButton = 1024;                   // "Comm 5" to "Comm 8"

// Dialog units: the least width of a caption beside a button, and the gap before it.
constexpr int kCaptionWidth = 140;
constexpr int kCaptionGap = 2;

// The widest answers a search usually puts in a caption: the column has room for them from
// the start, so that nothing moves while a search fills the captions in.
constexpr const char* kWideSearchCaptions[] = {"in use by another program",
                                               "flowmeter 5975, serial 59-315620"};

// Posted by the search's thread whenever it has handed over news.
const QEvent::Type kSearchNewsEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

CSettings::CSettings(QWidget* parent) : TemplateDialog(res::kSettingsDialog, parent)
{
    for (int port = kFirstPort; port <= kLastPort; ++port) {
        auto* caption = new QLabel(this);
        caption->setTextFormat(Qt::PlainText);  // device names come from the hardware
        m_captions.push_back(caption);
    }
    m_captionTexts.resize(m_captions.size());
    m_captionTips.resize(m_captions.size());
    if (auto* find = GetDlgItemAs<QAbstractButton>(kFindButton)) {
        find->setToolTip(FromLatin1(res::StringResource(res::kFindTipString)));
        connect(find, &QAbstractButton::clicked, this, &CSettings::Find);
    }
}

CSettings::~CSettings()
{
    StopSearch();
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
    std::vector<QString> texts = m_captionTexts;
    for (const char* text : kWideSearchCaptions) texts.emplace_back(text);
    for (const QString& text : texts)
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
// places and the captions their texts, the right-hand column and OK, Cancel and Find move
// right by one caption's width each, and every button gets its caption to its right.
void CSettings::PlaceCaptions()
{
    const DialogBaseUnits base = DialogBaseUnitsOf(*this);
    const int captionWidth = CaptionWidth(base);
    const int shift = captionWidth + DialogUnitsToPixelsX(kCaptionGap, base);
    for (int button : {res::kIdOk, res::kIdCancel, kFindButton}) {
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
        ShowCaption(port);
    }
    setFixedSize(width() + 2 * shift, height());
    adjustPosition(parentWidget());
}

// A caption as it fits once placed; one cut short keeps its whole text in the tooltip, above
// the details.
void CSettings::ShowCaption(int portNumber)
{
    QLabel* caption = m_captions[portNumber - kFirstPort];
    const QString& whole = m_captionTexts[portNumber - kFirstPort];
    const QString& tip = m_captionTips[portNumber - kFirstPort];
    const QString shown =
        m_captionsPlaced
            ? QFontMetrics(caption->font())
                  .elidedText(whole, Qt::ElideMiddle, caption->width() - 2 * caption->margin())
            : whole;
    caption->setText(shown);
    caption->setToolTip(shown != whole ? whole + '\n' + tip : tip);
    if (QWidget* radio = GetDlgItem(portNumber + kPortToButton)) {
        radio->setToolTip(tip);
        radio->setAccessibleDescription(tip);
    }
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
        m_captionTexts[port - kFirstPort] = QString::fromStdString(text.caption);
        m_captionTips[port - kFirstPort] = QString::fromStdString(text.details);
        ShowCaption(port);  // elided once placed
    }

    const int port = StoredPort();
    if (IsPortNumber(port)) {
        CheckRadioButton(*this, kFirstPortButton, kLastPortButton, port + kPortToButton);
    }
    return true;
}

// Probing writes to every port, and other equipment may sit on one: this runs only on the
// user's press. The search runs on a thread of its own and hands each answer over, so the
// window paints and takes Escape meanwhile; a press while it runs does nothing.
void CSettings::Find()
{
    if (m_searching || m_ports.empty()) return;
    if (m_search.joinable()) m_search.join();  // ended already; its end has been shown
    m_searching = true;
    m_cancel.Clear();
    try {
        StartSearch();
    } catch (const std::system_error& error) {
        // No thread for the search: every port says so, and the search is over at once.
        m_searching = false;
        for (std::size_t i = 0; i < m_ports.size(); ++i) {
            if (!IsSearched(m_ports[i])) continue;
            PortFinding finding;
            finding.portNumber = kFirstPort + int(i);
            finding.device = m_ports[i].path;
            finding.answer = PortAnswer::NotStarted;
            finding.failure.systemError = error.code().value();
            ShowFinding(finding);
        }
        emit searchEnded();
    }
}

void CSettings::StartSearch()
{
    m_search = std::thread([this, ports = m_ports, cancel = m_cancel.token()] {
        // The news goes under the mutex, and only a bare event through Qt: posting is how
        // another thread may reach the window's event loop. Posted under the mutex too, the
        // event is seen by the window's thread only after the news is in place.
        const auto post = [this](const std::function<void()>& hand) {
            std::lock_guard lock(m_newsMutex);
            hand();
            QCoreApplication::postEvent(this, new QEvent(kSearchNewsEvent));
        };
        std::vector<PortFinding> findings = SearchPorts(
            ports, kFormBaudRate, cancel,
            [&](const PortFinding& finding) { post([&] { m_news.push_back(finding); }); });
        post([&] { m_ending = std::move(findings); });
    });
}

void CSettings::customEvent(QEvent* event)
{
    TakeSearchNews(*event);
    TemplateDialog::customEvent(event);
}

void CSettings::TakeSearchNews(const QEvent& event)
{
    std::vector<PortFinding> news;
    std::optional<std::vector<PortFinding>> ending;
    {
        // The event is looked at under the mutex it was posted under.
        std::lock_guard lock(m_newsMutex);
        if (event.type() != kSearchNewsEvent) return;
        news.swap(m_news);
        ending.swap(m_ending);
    }
    if (!m_searching) return;  // stopped: what it still posted is stale
    for (const PortFinding& finding : news) ShowFinding(finding);
    if (ending) EndSearch(*ending);
}

// The answer goes into the caption; the device's own caption moves to the tooltip.
void CSettings::ShowFinding(const PortFinding& finding)
{
    if (!IsPortNumber(finding.portNumber)) return;
    const int index = finding.portNumber - kFirstPort;
    const PortCaption device = DescribePort(m_ports[index]);
    m_captionTexts[index] = FromLatin1(SearchCaption(finding));
    m_captionTips[index] = QString::fromStdString(device.caption + '\n' + device.details);
    ShowCaption(finding.portNumber);
}

// The check moves only where the choice is plain: exactly one flowmeter answered with its
// numbers, and not on the port checked now.
void CSettings::EndSearch(const std::vector<PortFinding>& findings)
{
    m_searching = false;
    m_search.join();  // its last act was handing this over
    std::vector<int> answered;
    for (const PortFinding& finding : findings) {
        if (Identified(finding)) answered.push_back(finding.portNumber);
    }
    const int checked =
        GetCheckedRadioButton(*this, kFirstPortButton, kLastPortButton) - kPortToButton;
    if (answered.size() == 1 && answered.front() != checked)
        CheckRadioButton(*this, kFirstPortButton, kLastPortButton,
                         answered.front() + kPortToButton);
    emit searchEnded();
}

// Ends the search at once: every wait ends on the cancel, and every port is closed by the
// time this returns. What the search handed over and was not yet shown is dropped.
void CSettings::StopSearch()
{
    m_searching = false;
    if (m_search.joinable()) {
        m_cancel.Raise();
        m_search.join();
    }
    std::lock_guard lock(m_newsMutex);
    m_news.clear();
    m_ending.reset();
}

void CSettings::done(int result)
{
    StopSearch();
    TemplateDialog::done(result);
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
