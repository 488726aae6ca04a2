#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serial/CommPort.h"

namespace zqv {

class NetworkLine;

// What the opens of one operation on a flowmeter share. An operation opens its port more than
// once (the presence probe on a port of its own, then the port its exchanges go through; a
// restore of the factory settings does both twice), and each open would otherwise repeat work
// whose answer cannot change between them:
// - the device itself: a closing port keeps its descriptor (its handle) here, exclusive as it
//   was, and the next open of the same device takes it over. Were it closed, another program
//   waiting for the device could open it in the moment before the next open and share the
//   line with the operation, taking its replies;
// - the look through every process for another program that has the device open, which costs
//   a system call for each of their descriptors; the first open looks, and from then on the
//   operation's own exclusive hold keeps others out;
// - on a serial device server, the name look-up and the connection itself: a server may be
//   slow to take a client again right after it left. A closing port keeps its connection
//   here, and the next open of the same address at the same speed takes it over.
// One operation runs one open or close at a time, so nothing here is locked.
class PortSharing {
public:
    PortSharing();
    ~PortSharing();  // closes a kept device or connection
    PortSharing(const PortSharing&) = delete;
    PortSharing& operator=(const PortSharing&) = delete;

    // True the first time in the operation that the device is asked about: the open that gets
    // true looks for holders, the later ones do not.
    bool FirstLookAt(const std::string& device);

    // A device's open descriptor (handle), exclusive, for the next open of `device`; a device
    // kept before is closed.
    void KeepDevice(const std::string& device, CommPort::NativeHandle handle);
    // The kept descriptor when it is this device's, else kClosed; either way nothing is kept
    // any more (a descriptor of another device is closed).
    CommPort::NativeHandle TakeKeptDevice(const std::string& device);

    void Keep(std::shared_ptr<NetworkLine> line);
    // The kept connection when it goes to this address at this speed, else null; either way
    // nothing is kept any more (a connection that does not fit is closed).
    std::shared_ptr<NetworkLine> TakeKept(const std::string& address, std::uint32_t baud);

    // The operation has ended: a kept device or connection is closed, and every device is
    // looked at again by the next operation.
    void End();

private:
    void CloseKeptDevice();

    std::vector<std::string> m_lookedAt;
    std::string m_keptDevice;
    CommPort::NativeHandle m_keptHandle = CommPort::kClosed;
    std::shared_ptr<NetworkLine> m_kept;
};

}  // namespace zqv
