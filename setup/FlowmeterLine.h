#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zqv {

class CommPort;

// The exchanges as the setup operations use them, behind one seam so that the window can run
// them off its own thread (and keep painting) without the operations knowing.
// PortLine is the plain implementation over the form's port.
class FlowmeterLine {
public:
    virtual ~FlowmeterLine() = default;
    virtual bool Probe(int portNumber, std::uint32_t baud) = 0;         // true: not found
    virtual bool Open(CommPort& port, int portNumber, std::uint32_t baud) = 0;  // true: open
    virtual bool Send(CommPort& port, std::string_view command) = 0;    // true: failed
    virtual bool Query(CommPort& port, std::string_view command, std::string& reply) = 0;
    virtual void Close(CommPort& port) = 0;
};

class PortLine final : public FlowmeterLine {
public:
    bool Probe(int portNumber, std::uint32_t baud) override;
    bool Open(CommPort& port, int portNumber, std::uint32_t baud) override;
    bool Send(CommPort& port, std::string_view command) override;
    bool Query(CommPort& port, std::string_view command, std::string& reply) override;
    void Close(CommPort& port) override;
};

}  // namespace zqv
