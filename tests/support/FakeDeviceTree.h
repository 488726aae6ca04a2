#pragma once

#include <filesystem>
#include <string>

namespace zqv::testing {

// A made-up computer's /sys and /dev in a temporary folder, shaped as the kernel and udev lay
// them out, for SetSystemRoot. Removed with everything in it when it goes.
class FakeDeviceTree {
public:
    FakeDeviceTree();
    ~FakeDeviceTree();
    FakeDeviceTree(const FakeDeviceTree&) = delete;
    FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::string Dev(const std::string& name) const { return (m_root / "dev" / name).string(); }

    struct Adapter {
        std::string node;  // ttyUSB0, ttyACM0
        std::string byId;  // file name under /dev/serial/by-id; empty for none
        std::string maker, product, serialNumber;
        std::string
            devicePath;  // what /dev/<node> links to (a pseudo-terminal, say); empty: a plain file
    };
    void AddUsbAdapter(const Adapter& adapter);
    // A ttyS node with the UART type the kernel found (0: none).
    void AddOnBoardPort(const std::string& node, int uartType);
    // A terminal with no device behind it, as tty0 or console.
    void AddVirtualTerminal(const std::string& node);

    // The tree a listing file describes, one entry a line: "dir PATH", "file PATH TEXT",
    // "link PATH TARGET", paths from the root; "#" starts a comment.
    void AddListing(const std::filesystem::path& listing);

    // A UUCP lock file holding a process id, in run/lock.
    void AddLockFile(const std::string& fileName, const std::string& content);

private:
    void MakeDevNode(const std::string& node, const std::string& target);
    std::filesystem::path m_root;
    int m_usbCount = 0;
};

}  // namespace zqv::testing
