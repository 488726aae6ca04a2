#pragma once

#include <string>

namespace zqv::testing {

// Points COMn at a device path for as long as it lives.
class PortOverride {
public:
    PortOverride(int portNumber, std::string path);
    ~PortOverride();
    PortOverride(const PortOverride&) = delete;
    PortOverride& operator=(const PortOverride&) = delete;

private:
    int m_portNumber;
};

}  // namespace zqv::testing
