#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/PtyFlowmeter.h"

namespace zqv::sim {

// What the zqvsim command line asks for.
struct ProgramArguments {
    Options options;  // the short probe answer of a real instrument unless --probe12
    std::vector<std::string> refused;            // --refuse, in the order given
    std::string linkPath;                        // --link; empty: no link
    std::optional<std::string> serialNumber;     // --serial-number; else the model's own
    std::optional<std::string> calibrationDate;  // --calibration-date; else the model's own
    std::optional<std::string> modelNumber;      // --model-number; else the model's own
    bool printTranscript = false;                // --transcript
    bool controllingTerminal = false;            // --controlling-terminal
    bool help = false;                           // --help: print the usage and do nothing else
};

struct ParsedArguments {
    std::optional<ProgramArguments> arguments;  // nothing when the command line is wrong
    std::string error;  // then why, e.g. "--delay needs a number of milliseconds"
};

// The arguments after the program's name. Options with a value take it as the next
// argument or after "=" (--model 58, --model=58).
ParsedArguments ParseProgramArguments(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace zqv::sim
