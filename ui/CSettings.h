#pragma once

#include <vector>

#include "ui/builder/TemplateDialog.h"
#include "res/DialogTemplate.h"
#include "serial/PortAssignment.h"

class QLabel;

namespace zqv {

struct DialogBaseUnits;

// The port-selection dialog: eight radio buttons "Comm 1" to "Comm 8" (controls 1020 to
// 1027), each with a caption beside it that says which device the port stands for. It shows
// the stored port and, on OK, stores the checked one in the profile, or -1019 when none is
// checked, together with the device the port stands for, so that the choice keeps naming
// that device when others are plugged in. Cancel, Escape and the close box store nothing.
class CSettings : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kFirstPortButton = res::kFirstPortButton;
    static constexpr int kLastPortButton = res::kLastPortButton;

    explicit CSettings(QWidget* parent = nullptr);

    // The caption beside the button of port n (1 to 8).
    QLabel* PortCaptionLabel(int portNumber) const;

protected:
    bool OnInitDialog() override;
    void accept() override;  // OK and Enter
    void showEvent(QShowEvent* event) override;

private:
    void PlaceCaptions();
    int CaptionWidth(const DialogBaseUnits& base) const;

    std::vector<QLabel*> m_captions;
    std::vector<QString> m_captionTexts;  // whole, before eliding to the room there is
    bool m_captionsPlaced = false;
    std::vector<PortAssignment> m_ports;  // as shown when the dialog opened
};

}  // namespace zqv
