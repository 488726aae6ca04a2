#pragma once

#include "serial/PortAssignment.h"
#include "setup/ForwardingLine.h"

namespace zqv::cli {

// The operations open the port the window has stored, and take only COM1 to COM8 for one. A
// port that zqv was given by its device path or network address has a number of its own past
// COM8 instead (see ChoosePorts), so that any number of them can run at once: the job's window
// stores a COM number for the operations, and this line opens the job's own port wherever an
// operation opens the stored one. A job on a COM port opens it as it is.
class JobPortLine final : public ForwardingLine {
public:
    JobPortLine(FlowmeterLine& line, int jobPortNumber)
        : ForwardingLine(line), m_jobPortNumber(jobPortNumber)
    {
    }

    // The port the operations are to be told is stored.
    static int StoredFor(int jobPortNumber)
    {
        return IsPortNumber(jobPortNumber) ? jobPortNumber : kFirstPort;
    }

    Presence Probe(int, std::uint32_t baud, OpenFailure& failure) override
    {
        return line().Probe(m_jobPortNumber, baud, failure);
    }
    Opening Open(CommPort& port, int, std::uint32_t baud) override
    {
        return line().Open(port, m_jobPortNumber, baud);
    }

private:
    int m_jobPortNumber;
};

}  // namespace zqv::cli
