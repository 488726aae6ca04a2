#pragma once

#include <memory>
#include <string>

#include "Flowmeter.h"

namespace zqv::sim {

// Misbehaviour on demand.
//
// The counters count command lines since the start or the last setFaults(); "?" lines of
// the presence probe are not counted, so "answer the probe, then N commands" is one setting.
// Silence and hang-up begin when command line N+1 arrives: it gets no answer, and in silence
// neither does anything after it, probe included. The probe's answer keeps its exact bytes
// under the reply-shaping faults (line feed first, value first, noise, delay), so the program
// still finds the instrument and meets the fault in the exchanges that follow; silence,
// hang-up, split replies and pacing do apply to it.
// One fault at one command line, the lines before and after it being answered as usual.
enum class OneFault {
    None,
    Silence,     // the command is lost: no answer
    HangUp,      // the line closes instead of an answer
    ErrorLine,   // refused with an ERR line
    Garbage,     // the command arrives garbled: a line of noise bytes instead of an answer
    ByteByByte,  // carried out, its answer sent a byte at a time
};

struct Faults {
    int silentAfterCommands = -1;  // answer this many command lines, then nothing (-1: never)
    int hangUpAfterCommands = -1;  // answer this many, then close the line (-1: never)
    bool lineFeedFirst = false;    // end reply lines with "\n\r"
    bool valueBeforeOk = false;    // answer queries with the value line before "OK"
    int replyDelayMs = 0;          // wait before each reply
    bool splitReplies = false;     // send each reply a byte at a time with small gaps
    bool noise = false;            // put stray bytes in front of every reply line
    OneFault oneFault = OneFault::None;
    int oneFaultAtCommand = -1;  // counted like the counters above, from 0
};

struct Options {
    Model model = Model::Series597;
    bool twelveByteProbeAnswer = true;  // false: the short answer of a real instrument
    bool paceAtLineSpeed = false;       // 38400 baud, 10 bits a byte
    Faults faults;
};

// The simulated flowmeter behind a pseudo-terminal, served by a thread of its own.
// Open devicePath() as a serial port to talk to it.
class PtyFlowmeter {
public:
    explicit PtyFlowmeter(Options options = {});
    ~PtyFlowmeter();
    PtyFlowmeter(const PtyFlowmeter&) = delete;
    PtyFlowmeter& operator=(const PtyFlowmeter&) = delete;

    const std::string& devicePath() const;
    // Why the pseudo-terminal could not be set up; empty when it serves (devicePath() is
    // empty then too).
    const std::string& failure() const;

    // Every byte received since the start or the last clearTranscript().
    std::string transcript() const;
    void clearTranscript();
    // The transcript so far, cleared in the same step, so that nothing is lost between a
    // read and a clear (the program prints lines as they come this way).
    std::string takeTranscript();

    // The instrument's state; changes take effect for the next command.
    Settings current() const;
    Settings saved() const;
    void setCurrent(const Settings& settings);
    void setIdentity(const Identity& identity);
    void refuse(const std::string& mnemonic);
    void setRefusalLine(const std::string& line);  // what the refusals above answer
    void setFaults(const Faults& faults);

    // Closes the line at once, as an unplugged adapter would: the program's side then reads
    // a hang-up (POLLHUP, end of file). Returns once the line is closed.
    void hangUp();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zqv::sim
