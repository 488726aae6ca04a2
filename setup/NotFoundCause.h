#pragma once

#include <cstdint>
#include <string>

#include "serial/OpenFailure.h"

namespace zqv {

// The line or two under the flowmeter-not-found message that say what went wrong and what
// to do about it.

// No port 1 to 8 is stored.
std::string NoPortChosenCause();

// The port did not open (failure.error is not None), or it opened and nothing answered.
std::string NotFoundCause(int portNumber, const OpenFailure& failure, std::uint32_t baud);

}  // namespace zqv
