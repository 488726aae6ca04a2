#pragma once

#include <string>

namespace zqv {

// The one setting the program keeps: the number n of the port COMn the flowmeter is on
// (IsPortNumber; any other number, 0 when nothing is stored, means no port is chosen), and
// the devices that COM numbers stand for (section "Ports", entries "COM1" to "COM8").

int StoredPort();
void StorePort(int portNumber);  // a failed write is not reported: the former value stays

// Points COM1 to COM8 at the devices held in the "Ports" section; a port without an entry
// stands for a device found present (PortAssignment.h).
void ApplyProfilePortDevices();

// Keeps the device that a port stands for, so that the port goes on naming it when other
// devices come and go. False when the profile could not be written.
bool StorePortDevice(int portNumber, const std::string& path);

}  // namespace zqv
