#pragma once

#include <string>

#include "setup/OperationLine.h"

namespace zqv {

class CommPort;

// Read and Send talk at the 2 ms sample rate, which must never stick: the rate the instrument
// has is learned first, 2 ms is set only when that rate can be put back, and putting it back
// is the operation's last word on the rate, also after a cancel.
class TemporarySampleRate {
public:
    // Asks the instrument its sample rate.
    TemporarySampleRate(OperationLine& line, CommPort& port);
    TemporarySampleRate(const TemporarySampleRate&) = delete;
    TemporarySampleRate& operator=(const TemporarySampleRate&) = delete;

    // The reply to the rate query; empty when it failed.
    const std::string& reply() const { return m_reply; }
    // Sets 2 ms, when the rate found can be put back.
    void SetFast();
    // Sends the rate found, once more when the first is not acknowledged. Once the operation
    // has been cancelled, it goes out only when 2 ms may have been set, and a dead line holds
    // the cancel for a short while only.
    void PutBack();

private:
    OperationLine& m_line;
    CommPort& m_port;
    std::string m_reply;
    int m_rateFound = 0;  // 0: not learned, so never changed
    bool m_fastMayBeSet = false;
};

}  // namespace zqv
