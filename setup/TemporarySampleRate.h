#pragma once

#include <string>

#include "setup/OperationLine.h"

namespace zqv {

class CommPort;

// Read and Send talk at the 2 ms sample rate, which must never stick: the rate the instrument
// has is learned first, 2 ms is set only when that rate can be put back, and putting it back
// is the operation's last word on the rate, also after a cancel.
//
// A rate of 2 found is put back like any other (the instrument is at 2 ms either way), but it
// is never what a save keeps on that ground alone: it may be the 2 ms an earlier operation
// could not take back. A Send whose own sample rate was not acknowledged therefore keeps its
// save back when it found 2 (foundFast()), as it does when its put-back was not acknowledged
// (mayBeLeftFast()); the user saves 2 ms by sending it.
class TemporarySampleRate {
public:
    // The temporary rate itself.
    static constexpr int kFastRate = 2;

    // Asks the instrument its sample rate.
    TemporarySampleRate(OperationLine& line, CommPort& port);
    TemporarySampleRate(const TemporarySampleRate&) = delete;
    TemporarySampleRate& operator=(const TemporarySampleRate&) = delete;

    // The reply to the rate query; empty when it failed.
    const std::string& reply() const { return m_reply; }
    // The rate learned; 0 when the query failed, and then the rate is never changed.
    int rateFound() const { return m_rateFound; }
    bool foundFast() const { return m_rateFound == kFastRate; }
    // Sets 2 ms, when the rate found can be put back.
    void SetFast();
    // Sends the rate found, once more when the first is not acknowledged. Once the operation
    // has been cancelled, it goes out only when 2 ms may have been set, and a dead line holds
    // the cancel for a short while only.
    void PutBack();
    // Another rate was acknowledged in place of 2 ms: nothing is to be put back.
    void Replaced() { m_fastMayBeSet = false; }
    // 2 ms may have been set and no rate since was acknowledged: the instrument may be left
    // at 2 ms.
    bool mayBeLeftFast() const { return m_fastMayBeSet; }

private:
    OperationLine& m_line;
    CommPort& m_port;
    std::string m_reply;
    int m_rateFound = 0;  // 0: not learned, so never changed
    bool m_fastMayBeSet = false;
};

}  // namespace zqv
