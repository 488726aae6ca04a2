#pragma once

#include <string>

#include "serial/PortAssignment.h"

namespace zqv {

// What the port dialog says of one port: a short caption beside its button, and the whole
// story (the full path) for its tooltip and accessible description.
struct PortCaption {
    std::string caption;
    std::string details;
};

PortCaption DescribePort(const PortAssignment& port);

}  // namespace zqv
