#pragma once

#include <functional>
#include <string>
#include <vector>

#include "serial/CommPort.h"
#include "serial/PortDevices.h"
#include "setup/FlowmeterLine.h"
#include "setup/SetupForm.h"
#include "sim/PtyFlowmeter.h"
#include "tests/setup/FakeSetupWindow.h"

namespace zqv::test {

// The real exchanges, with the probe, the opening and the closing of the form's port added
// to the window's event list, so that tests see them in order with the window's own steps.
class RecordingLine final : public FlowmeterLine {
public:
    explicit RecordingLine(std::vector<std::string>& events) : m_events(events) {}

    // Runs before each probe ("probe") and each opening of the form's port ("open").
    std::function<void(std::string_view step)> beforeStep;

    bool Probe(int portNumber, std::uint32_t baud) override
    {
        if (beforeStep) beforeStep("probe");
        m_events.push_back("probe");
        return m_line.Probe(portNumber, baud);
    }
    bool Open(CommPort& port, int portNumber, std::uint32_t baud) override
    {
        if (beforeStep) beforeStep("open");
        m_events.push_back("open");
        return m_line.Open(port, portNumber, baud);
    }
    bool Send(CommPort& port, std::string_view command) override { return m_line.Send(port, command); }
    bool Query(CommPort& port, std::string_view command, std::string& reply) override
    {
        return m_line.Query(port, command, reply);
    }
    void Close(CommPort& port) override
    {
        m_events.push_back("close");
        m_line.Close(port);
    }

private:
    std::vector<std::string>& m_events;
    PortLine m_line;
};

// A setup form in a fake window, talking to a simulated flowmeter on COM1.
struct SetupOnSimulator {
    explicit SetupOnSimulator(sim::Options options = {}) : flowmeter(options)
    {
        SetPortDevice(1, flowmeter.devicePath());
    }
    ~SetupOnSimulator() { ClearPortDevices(); }

    sim::PtyFlowmeter flowmeter;
    FakeSetupWindow window;
    RecordingLine line{window.events};
    SetupForm form{window, line};
};

inline sim::Options Model(sim::Model model)
{
    sim::Options options;
    options.model = model;
    return options;
}

}  // namespace zqv::test
