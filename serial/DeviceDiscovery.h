#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zqv {

// One serial device present on this computer.
struct SerialDevice {
    std::string node;        // the kernel's name for it: /dev/ttyUSB0, /dev/ttyS0
    std::string stableName;  // /dev/serial/by-id/... for an adapter that has one, else empty
    bool usbAdapter = false;
    std::string maker;  // as the adapter reports them; empty when it does not
    std::string product;
    std::string serialNumber;

    // The name to open and to keep: the by-id name survives replugging and renumbering.
    const std::string& path() const { return stableName.empty() ? node : stableName; }
};

// "FTDI FT232R USB UART, serial A1B2C3" for an adapter, "on-board serial port" for a UART.
// Windows does not list an adapter's maker or product: "USB serial adapter" there.
std::string Describe(const SerialDevice& device);

// The serial devices below a root folder ("/" for this computer, a fake tree in tests): every
// tty in sysfs that hangs from a device, not from devices/virtual. USB adapters (ttyUSB*,
// ttyACM*, whatever hangs from a USB device) first, in the order of their by-id names, then
// on-board and platform UARTs (ttyS*, ttyAMA*, ...) in number order, leaving out the nodes
// where the serial driver found no UART. Paths in the
// result start with the root. A tree that cannot be read gives no devices.
// On Windows: the ports the system lists (\\.\COMn) in number order; the root is not used.
std::vector<SerialDevice> ListSerialDevices(const std::filesystem::path& root);

}  // namespace zqv
