#pragma once

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ui/builder/TemplateDialog.h"
#include "res/DialogTemplate.h"
#include "serial/CancelSignal.h"
#include "serial/PortAssignment.h"
#include "setup/PortSearch.h"

class QLabel;

namespace zqv {

struct DialogBaseUnits;

// The port-selection dialog: eight radio buttons "Comm 1" to "Comm 8" (controls 1020 to
// 1027), each with a caption beside it that says which device the port stands for. It shows
// the stored port and, on OK, stores the checked one in the profile, or -1019 when none is
// checked, together with the device the port stands for, so that the choice keeps naming
// that device when others are plugged in. Cancel, Escape and the close box store nothing.
// Find asks every port listed whether a flowmeter is there, all at once and off the window's
// thread, and puts each port's answer in its caption; nothing is asked unless the user
// presses it.
class CSettings : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kFirstPortButton = res::kFirstPortButton;
    static constexpr int kLastPortButton = res::kLastPortButton;
    static constexpr int kFindButton = res::kFindButton;

    explicit CSettings(QWidget* parent = nullptr);
    ~CSettings() override;

    // The caption beside the button of port n (1 to 8).
    QLabel* PortCaptionLabel(int portNumber) const;

    bool searching() const { return m_searching; }

signals:
    // A search that Find started has ended by itself, its answers shown.
    void searchEnded();

protected:
    bool OnInitDialog() override;
    void accept() override;          // OK and Enter
    void done(int result) override;  // every way the dialog ends
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;  // news from the search

private:
    void PlaceCaptions();
    int CaptionWidth(const DialogBaseUnits& base) const;
    void ShowCaption(int portNumber);

    void Find();
    void TakeSearchNews(const QEvent& event);
    void ShowFinding(const PortFinding& finding);
    // Starts the search's thread; throws std::system_error when the system will not.
    void StartSearch();
    void EndSearch(const std::vector<PortFinding>& findings);
    void StopSearch();

    std::vector<QLabel*> m_captions;
    std::vector<QString> m_captionTexts;  // whole, before eliding to the room there is
    std::vector<QString> m_captionTips;   // the details; after a search, the device's caption too
    bool m_captionsPlaced = false;
    std::vector<PortAssignment> m_ports;  // as shown when the dialog opened

    CancelSignal m_cancel;
    std::thread m_search;
    bool m_searching = false;
    // What the search's thread hands over; an event tells the window's thread to take it.
    std::mutex m_newsMutex;
    std::vector<PortFinding> m_news;                   // findings not yet shown
    std::optional<std::vector<PortFinding>> m_ending;  // every finding, once the search ended
};

}  // namespace zqv
