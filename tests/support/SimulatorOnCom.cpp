/*
 * Points a port at the simulated flowmeter's device and swaps the system root for the object's
 * lifetime.
 */
#include "tests/support/SimulatorOnCom.h"

#include "serial/PortAssignment.h"

namespace zqv::testing {

SimulatorOnCom::SimulatorOnCom(sim::Options options, int portNumber)
    : flowmeter(options), m_mapping(portNumber, flowmeter.devicePath()), m_formerRoot(SystemRoot())
{
    SetSystemRoot(devices.root().string());
}

SimulatorOnCom::~SimulatorOnCom()
{
    // The body runs before the members go, so the root leaves the tree while that still exists.
    SetSystemRoot(m_formerRoot);
}

sim::Options ModelOptions(sim::Model model)
{
    sim::Options options;
    options.model = model;
    return options;
}

}  // namespace zqv::testing
