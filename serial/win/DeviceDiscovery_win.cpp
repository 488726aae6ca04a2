// The serial ports Windows has now: every serial driver lists the ports it serves under
// HARDWARE\DEVICEMAP\SERIALCOMM, the driver's device name as the value's name and "COMn" as
// its text. The list says nothing of maker or product; the driver's name tells a USB adapter.
#include "serial/DeviceDiscovery.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "serial/win/ComNames_win.h"
#include "serial/win/RegistryValues_win.h"

namespace zqv {
namespace {

// Device names of the common USB serial drivers: the USB modem class driver, FTDI's,
// Silicon Labs' and Prolific's.
constexpr std::string_view kUsbDriverNames[] = {"\\Device\\USBSER", "\\Device\\VCP",
                                                "\\Device\\Silabser", "\\Device\\ProlificSerial"};
// The system's own driver for the computer's serial ports.
constexpr std::string_view kOnBoardDriverName = "\\Device\\Serial";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

// "COM12" after "COM2": by the number, not the text.
int ComNumber(const std::string& node)
{
    const std::string name = ComparableName(node);
    return name.starts_with("COM") ? std::atoi(name.c_str() + 3) : 0;
}

}  // namespace

// A port of another driver (a virtual or Bluetooth port, say) is described by that driver's
// name, kept as its product.
std::string Describe(const SerialDevice& device)
{
    if (device.usbAdapter) return "USB serial adapter";
    return device.product.empty() ? "on-board serial port" : device.product;
}

std::vector<SerialDevice> ListSerialDevices(const std::filesystem::path&)
{
    std::vector<SerialDevice> devices;
    for (const RegistryValue& value : MachineStringValues(L"HARDWARE\\DEVICEMAP\\SERIALCOMM")) {
        if (value.text.empty()) continue;
        SerialDevice device;
        device.node = kDeviceNamespace + value.text;
        const std::string_view driver = value.name;
        device.usbAdapter =
            std::any_of(std::begin(kUsbDriverNames), std::end(kUsbDriverNames),
                        [&](std::string_view usb) { return StartsWith(driver, usb); });
        if (!device.usbAdapter && !StartsWith(driver, kOnBoardDriverName))
            device.product = driver.substr(driver.find_last_of('\\') + 1);
        devices.push_back(std::move(device));
    }
    std::stable_sort(devices.begin(), devices.end(),
                     [](const SerialDevice& a, const SerialDevice& b) {
                         return ComNumber(a.node) < ComNumber(b.node);
                     });
    return devices;
}

}  // namespace zqv
