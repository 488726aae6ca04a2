#include "tests/support/SimulatorOnCom.h"

namespace zqv::testing {

SimulatorOnCom::SimulatorOnCom(sim::Options options, int portNumber)
    : flowmeter(options), m_mapping(portNumber, flowmeter.devicePath())
{
}

sim::Options ModelOptions(sim::Model model)
{
    sim::Options options;
    options.model = model;
    return options;
}

}  // namespace zqv::testing
