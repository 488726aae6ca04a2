#pragma once

#include <string>

#include "sim/PtyFlowmeter.h"
#include "tests/support/FakeDeviceTree.h"
#include "tests/support/PortOverride.h"

namespace zqv::testing {

// A simulated flowmeter with COMn pointing at it, for as long as it lives: how every test
// and benchmark puts an instrument on a port. No other serial device is present meanwhile
// (devices and lock files are looked for in an empty tree), so the other ports stand for
// nothing, whatever this computer has.
class SimulatorOnCom {
public:
    explicit SimulatorOnCom(sim::Options options = {}, int portNumber = 1);
    ~SimulatorOnCom();
    SimulatorOnCom(const SimulatorOnCom&) = delete;
    SimulatorOnCom& operator=(const SimulatorOnCom&) = delete;

    FakeDeviceTree devices;

    sim::PtyFlowmeter flowmeter;

private:
    PortOverride m_mapping;
    std::string m_formerRoot;
};

// The simulator's default options with another model.
sim::Options ModelOptions(sim::Model model);

// What a Read asks after the probe, the rate query and the 2 ms rate, up to the gas: the
// queries every model answers or refuses alike (the scroll-mode query follows for a 597x).
inline const std::string kReadQueries = "SN\rMN\rDATE\rRUR\rRAS\rRAZ\rRU\rRDU\rRG\r";

}  // namespace zqv::testing
