#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqv {

class CommPort;
struct OpenFailure;

// What each step on the line came to. The exchanges below report "true on failure"; the seam
// says it in words once, so that no caller has to remember which way a flag points.
enum class Presence { Found, NotFound };                    // the probe
enum class Opening { Open, NotOpen };                       // the form's port
enum class CommandResult { Acknowledged, NotAcknowledged };  // the first reply line was "OK", or not
enum class QueryResult { Answered, NoAnswer };               // a value line came with the "OK", or not

// The exchanges as the setup operations use them, behind one seam so that the window can run
// them off its own thread (and keep painting) without the operations knowing.
// PortLine is the plain implementation over the form's port. A query that gives NoAnswer
// leaves its reply empty.
class FlowmeterLine {
public:
    virtual ~FlowmeterLine() = default;
    // On NotFound, `failure` says why the probe's port did not open (error None: it opened
    // and nothing answered).
    virtual Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) = 0;
    virtual Opening Open(CommPort& port, int portNumber, std::uint32_t baud) = 0;
    virtual CommandResult Send(CommPort& port, std::string_view command) = 0;
    virtual QueryResult Query(CommPort& port, std::string_view command, std::string& reply) = 0;
    virtual void Close(CommPort& port) = 0;
};

class PortLine final : public FlowmeterLine {
public:
    Presence Probe(int portNumber, std::uint32_t baud, OpenFailure& failure) override;
    Opening Open(CommPort& port, int portNumber, std::uint32_t baud) override;
    CommandResult Send(CommPort& port, std::string_view command) override;
    QueryResult Query(CommPort& port, std::string_view command, std::string& reply) override;
    void Close(CommPort& port) override;
};

}  // namespace zqv
