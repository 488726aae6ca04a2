#pragma once

#include <functional>
#include <string>
#include <vector>

#include "serial/CommPort.h"
#include "setup/ForwardingLine.h"
#include "setup/SetupForm.h"
#include "tests/support/FakeSetupWindow.h"
#include "tests/support/SimulatorOnCom.h"

namespace zqv::testing {

// The real exchanges, with the probe, the opening and the closing of the form's port added
// to the window's event list, so that tests see them in order with the window's own steps.
class RecordingLine final : private OwnPortLine, public ForwardingLine {
public:
    explicit RecordingLine(std::vector<std::string>& events)
        : ForwardingLine(ownPortLine), m_events(events)
    {
    }

    // Runs before each probe ("probe") and each opening of the form's port ("open").
    std::function<void(std::string_view step)> beforeStep;

    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override
    {
        if (beforeStep) beforeStep("probe");
        m_events.push_back("probe");
        return ForwardingLine::Probe(portNumber, baud, failure);
    }
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        if (beforeStep) beforeStep("open");
        m_events.push_back("open");
        return ForwardingLine::Open(port, portNumber, baud);
    }
    void Close(CommPort& port) override
    {
        m_events.push_back("close");
        ForwardingLine::Close(port);
    }

private:
    std::vector<std::string>& m_events;
};

// A setup form in a fake window, talking to a simulated flowmeter on COM1.
struct SetupOnSimulator : SimulatorOnCom {
    explicit SetupOnSimulator(sim::Options options = {}) : SimulatorOnCom(options) {}

    FakeSetupWindow window;
    RecordingLine line{window.events};
    SetupForm form{window, line};
};

}  // namespace zqv::testing
