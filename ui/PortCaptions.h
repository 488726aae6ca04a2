#pragma once

#include <string>

#include "serial/PortAssignment.h"
#include "setup/PortSearch.h"

namespace zqv {

// What the port dialog says of one port: a short caption beside its button, and the whole
// story (the full path) for its tooltip and accessible description.
struct PortCaption {
    std::string caption;
    std::string details;
};

PortCaption DescribePort(const PortAssignment& port);

// What a search found on a port, for the caption beside its button: "looking...", then the
// flowmeter that answered, "no flowmeter answered", or why the port could not be asked. The
// flowmeter's numbers are its own bytes, shown as they came.
std::string SearchCaption(const PortFinding& finding);

}  // namespace zqv
