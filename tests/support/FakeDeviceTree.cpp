/*
 * Builds a throwaway imitation of the parts of /sys, /dev and /run/lock that describe serial
 * ports, made of ordinary files, folders and links under one temporary root. The constructor lays
 * down the folders that the other methods link into, and the destructor removes the whole tree.
 * Adding a device makes its folder under sys/devices, the link to it in sys/class/tty and its node
 * in dev; a recorded listing can add entries of any shape.
 */
#include "tests/support/FakeDeviceTree.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zqv::testing {
namespace fs = std::filesystem;
namespace {

// Creates missing parent folders first, because a stream cannot; a file already there is
// overwritten.
void Write(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

}  // namespace

FakeDeviceTree::FakeDeviceTree()
{
    std::string pattern = (fs::temp_directory_path() / "zqv-devices-XXXXXX").string();
    m_root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    fs::create_directories(m_root / "sys/class/tty");
    fs::create_directories(m_root / "dev");
    fs::create_directories(m_root / "run/lock");
}

FakeDeviceTree::~FakeDeviceTree()
{
    std::error_code ignored;
    // remove_all deletes links without following them, so a real device that a node points to is
    // not touched.
    fs::remove_all(m_root, ignored);
}

void FakeDeviceTree::MakeDevNode(const std::string& node, const std::string& target)
{
    // With a target the node leads to something that can be opened, such as a pseudo-terminal;
    // without one it is an empty file that merely has the name.
    if (target.empty())
        Write(m_root / "dev" / node, "");
    else
        fs::create_symlink(target, m_root / "dev" / node);
}

// /sys/devices/pci0000:00/.../usb1/1-N/ holds the USB device's identity; its interface
// 1-N:1.0 holds the tty; /sys/class/tty/<node> links to the tty, whose "device" link points
// at the interface (ttyACM) or at a port folder inside it (ttyUSB), as the drivers do.
void FakeDeviceTree::AddUsbAdapter(const Adapter& adapter)
{
    // Counting up first gives "1-1", then "1-2", which keeps the folders of several adapters
    // apart.
    const std::string usbName = "1-" + std::to_string(++m_usbCount);
    const fs::path usbDevice = m_root / "sys/devices/pci0000:00/0000:00:14.0/usb1" / usbName;
    const fs::path interface = usbDevice / (usbName + ":1.0");
    Write(usbDevice / "idVendor", "0403\n");
    // An empty text leaves the file out, so a reader meets a missing attribute and not a blank
    // one.
    if (!adapter.maker.empty()) Write(usbDevice / "manufacturer", adapter.maker + "\n");
    if (!adapter.product.empty()) Write(usbDevice / "product", adapter.product + "\n");
    if (!adapter.serialNumber.empty()) Write(usbDevice / "serial", adapter.serialNumber + "\n");

    const bool acm = adapter.node.starts_with("ttyACM");
    // For the first adapter, ttyACM0 ends up in 1-1:1.0/tty/ttyACM0 and ttyUSB0 in
    // 1-1:1.0/ttyUSB0/tty/ttyUSB0.
    const fs::path deviceFolder = acm ? interface : interface / adapter.node;
    const fs::path ttyFolder = deviceFolder / "tty" / adapter.node;
    fs::create_directories(ttyFolder);
    fs::create_symlink(deviceFolder, ttyFolder / "device");
    fs::create_symlink(ttyFolder, m_root / "sys/class/tty" / adapter.node);

    MakeDevNode(adapter.node, adapter.devicePath);
    if (!adapter.byId.empty()) {
        fs::create_directories(m_root / "dev/serial/by-id");
        // Relative to dev/serial/by-id, two levels up is dev, where the node lies.
        fs::create_symlink("../../" + adapter.node, m_root / "dev/serial/by-id" / adapter.byId);
    }
}

void FakeDeviceTree::AddOnBoardPort(const std::string& node, int uartType)
{
    const fs::path platform = m_root / "sys/devices/platform/serial8250";
    const fs::path ttyFolder = platform / "tty" / node;
    fs::create_directories(ttyFolder);
    Write(ttyFolder / "type", std::to_string(uartType) + "\n");
    fs::create_symlink(platform, ttyFolder / "device");
    fs::create_symlink(ttyFolder, m_root / "sys/class/tty" / node);
    MakeDevNode(node, "");
}

// Unlike the ports above, it gets no "device" link.
void FakeDeviceTree::AddVirtualTerminal(const std::string& node)
{
    const fs::path ttyFolder = m_root / "sys/devices/virtual/tty" / node;
    fs::create_directories(ttyFolder);
    fs::create_symlink(ttyFolder, m_root / "sys/class/tty" / node);
    MakeDevNode(node, "");
}

void FakeDeviceTree::AddListing(const fs::path& listing)
{
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind, path, rest;
        words >> kind >> path;
        // Skips the blanks after the path and takes the rest of the line whole, so content may
        // contain spaces: "file a/product USB Serial" writes "USB Serial" and a newline.
        std::getline(words >> std::ws, rest);
        if (kind == "dir") {
            fs::create_directories(m_root / path);
        } else if (kind == "file") {
            Write(m_root / path, rest.empty() ? "" : rest + "\n");
        } else if (kind == "link") {
            fs::create_directories((m_root / path).parent_path());
            // The target is used as written, so it may be relative and need not exist yet.
            fs::create_symlink(rest, m_root / path);
        }
    }
}

void FakeDeviceTree::AddLockFile(const std::string& fileName, const std::string& content)
{
    // The content goes in unchanged, with no newline added.
    Write(m_root / "run/lock" / fileName, content);
}

}  // namespace zqv::testing
