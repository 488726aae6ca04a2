#include "serial/DeviceDiscovery.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <tuple>

namespace zqv {
namespace fs = std::filesystem;
namespace {

std::string ReadFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A tty is a serial port when the kernel hangs it from a device of its own: consoles,
// virtual terminals and the like live under devices/virtual, or have no device at all.
bool IsPortOfADevice(const fs::path& sysTop, const fs::path& ttyClassEntry)
{
    std::error_code error;
    if (!fs::exists(ttyClassEntry / "device", error)) return false;
    const fs::path real = fs::canonical(ttyClassEntry, error);
    if (error) return false;
    const fs::path inSys = real.lexically_relative(sysTop);
    return std::find(inSys.begin(), inSys.end(), "virtual") == inSys.end();
}

// The serial driver writes the UART type it found behind a node; 0 means none was found, as
// for most of the 4 or 32 ttyS nodes a kernel makes whatever the hardware.
bool HasNoUart(const fs::path& ttyClassEntry)
{
    return ReadFirstLine(ttyClassEntry / "type") == "0";
}

// The USB device that an adapter's tty hangs from, if it hangs from one: the first folder
// above the tty's device that carries a vendor id. Its maker, product and serial number
// describe the adapter.
bool ReadUsbIdentity(const fs::path& sysTop, const fs::path& ttyClassEntry, SerialDevice& device)
{
    std::error_code error;
    fs::path folder = fs::canonical(ttyClassEntry / "device", error);
    if (error) return false;
    for (; !folder.empty() && folder != folder.root_path() && folder != sysTop;
         folder = folder.parent_path()) {
        if (!fs::exists(folder / "idVendor", error)) continue;
        device.maker = ReadFirstLine(folder / "manufacturer");
        device.product = ReadFirstLine(folder / "product");
        device.serialNumber = ReadFirstLine(folder / "serial");
        return true;
    }
    return false;
}

// Node file name (ttyUSB0) -> its /dev/serial/by-id link; the first name wins when the
// kernel made more than one.
std::map<std::string, std::string> StableNames(const fs::path& root)
{
    std::map<std::string, std::string> names;
    std::error_code error;
    std::vector<fs::path> links;
    for (const auto& entry : fs::directory_iterator(root / "dev/serial/by-id", error))
        links.push_back(entry.path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        // udev's links are "../../ttyUSB0": the node's name is the link's last part.
        const fs::path target = fs::read_symlink(link, error);
        if (error || !fs::exists(link, error)) continue;  // dangling: its device is gone
        names.emplace(target.filename().string(), link.string());
    }
    return names;
}

// ttyS2 before ttyS10.
std::tuple<std::size_t, std::string> NumberOrder(const std::string& name)
{
    return {name.size(), name};
}

}  // namespace

std::string Describe(const SerialDevice& device)
{
    if (!device.usbAdapter) return "on-board serial port";
    std::string text = device.maker;
    if (!device.product.empty()) text += (text.empty() ? "" : " ") + device.product;
    if (text.empty()) text = "USB serial adapter";
    if (!device.serialNumber.empty()) text += ", serial " + device.serialNumber;
    return text;
}

std::vector<SerialDevice> ListSerialDevices(const fs::path& root)
{
    std::error_code error;
    const fs::path sysTop = fs::weakly_canonical(root / "sys", error);
    const auto stableNames = StableNames(root);
    std::vector<SerialDevice> adapters;
    std::vector<SerialDevice> onBoard;

    for (const auto& entry : fs::directory_iterator(root / "sys/class/tty", error)) {
        if (!IsPortOfADevice(sysTop, entry.path())) continue;
        const std::string name = entry.path().filename().string();
        SerialDevice device;
        device.node = (root / "dev" / name).string();
        device.usbAdapter = ReadUsbIdentity(sysTop, entry.path(), device);
        if (device.usbAdapter) {
            if (auto it = stableNames.find(name); it != stableNames.end())
                device.stableName = it->second;
            adapters.push_back(std::move(device));
        } else if (!HasNoUart(entry.path())) {
            onBoard.push_back(std::move(device));
        }
    }

    // Adapters with a by-id name sort by it; one without (an old udev) after them, by node.
    std::sort(adapters.begin(), adapters.end(), [](const SerialDevice& a, const SerialDevice& b) {
        return std::make_tuple(a.stableName.empty(), a.stableName, NumberOrder(a.node)) <
               std::make_tuple(b.stableName.empty(), b.stableName, NumberOrder(b.node));
    });
    std::sort(onBoard.begin(), onBoard.end(), [](const SerialDevice& a, const SerialDevice& b) {
        return NumberOrder(a.node) < NumberOrder(b.node);
    });
    adapters.insert(adapters.end(), onBoard.begin(), onBoard.end());
    return adapters;
}

}  // namespace zqv
