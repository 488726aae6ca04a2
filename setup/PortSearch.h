#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/CancelSignal.h"
#include "serial/OpenFailure.h"
#include "serial/PortAssignment.h"
#include "setup/ThreadStart.h"

namespace zqv {

// Asking every port at once whether a flowmeter is there: the one search behind the port
// dialog's Find and zqv's --all. Probing writes bytes, and other equipment may sit on a port,
// so a search runs only when the user asks for one, and a port that another program holds is
// never opened. Nothing is written but the probe and, where a flowmeter answered it, the
// serial-number and model-number queries.

enum class PortAnswer {
    Looking,      // being asked now
    Flowmeter,    // a flowmeter answered; its numbers as it gave them (empty if it did not)
    NoFlowmeter,  // the port opened, and nothing answered the probe
    NotAsked,     // the port was not opened or could not be: `failure` says why
    Cancelled,    // the search was stopped before the port had answered
    NotStarted,   // the system would not start its thread: nothing was written on it, and
                  // `failure.systemError` says why
};

struct PortFinding {
    int portNumber = 0;
    std::string device;  // the path or address the port stands for
    PortAnswer answer = PortAnswer::Looking;
    std::string serialNumber;
    std::string modelNumber;
    // Flowmeter: whether each number came as a value line with its "OK". A number that did
    // not is empty and says nothing of who the flowmeter is, whatever else the line sent.
    bool serialNumberAnswered = false;
    bool modelNumberAnswered = false;
    OpenFailure failure;  // NotAsked: in use (with its holder), no permission, missing, ...
};

// A flowmeter answered and gave both its numbers: only then is the port known for whose it
// is. A line that answers the probe and then nothing a query can take is no identified one.
inline bool Identified(const PortFinding& finding)
{
    return finding.answer == PortAnswer::Flowmeter && finding.serialNumberAnswered &&
           finding.modelNumberAnswered;
}

// Whether a search looks at the port: every port that stands for a device or a network
// address. A port that stands for nothing has nothing to ask.
bool IsSearched(const PortAssignment& port);

// Asks each searched port of `ports` (ports[i] is port kFirstPort + i), each on a thread of
// its own, at the given baud, and returns one finding per searched port, in port order, once
// every port has answered or been given up, with every port closed. `report`, when given,
// hears each finding as it changes (Looking as the port is taken up, then its end), on that
// port's thread. A raised cancel ends every wait at once; the ports still waiting are then
// Cancelled. A port whose thread the system would not start (nor any after it) is NotStarted,
// told from the calling thread.
std::vector<PortFinding> SearchPorts(const std::vector<PortAssignment>& ports, std::uint32_t baud,
                                     CancelToken cancel = {},
                                     const std::function<void(const PortFinding&)>& report = {},
                                     const StartThread& start = StartSystemThread);

// What a search tells when some of its ports' threads did not start (CannotStartJobs), empty
// when all did.
std::string NotStartedText(const std::vector<PortFinding>& findings);

}  // namespace zqv
