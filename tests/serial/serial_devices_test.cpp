/*
 * Checks how serial devices are found in a device tree and how COM numbers are given to them.
 * ListSerialDevices reads the tree under a root and returns the devices in a settled order;
 * AssignPorts and DevicePathForPort lay the numbers 1 to 8 over that order, passing over devices
 * that a port set by SetPortDevice has claimed. The first tests hand the root in directly. The
 * assignment tests set it with SetSystemRoot, so their fixture has to put back both the root and
 * the ports that were set.
 */
#include <gtest/gtest.h>

#include "serial/PortAssignment.h"
#include "serial/DeviceDiscovery.h"
#include "tests/support/FakeDeviceTree.h"

namespace zqv {
namespace {

using testing::FakeDeviceTree;

// path() is the by-id name where a device has one and the node otherwise, so comparing these lists
// checks the choice of the name and the order together.
std::vector<std::string> Paths(const std::vector<SerialDevice>& devices)
{
    std::vector<std::string> paths;
    for (const SerialDevice& device : devices) paths.push_back(device.path());
    return paths;
}

TEST(SerialDevices, AnAdapterIsFoundByItsByIdNameWithMakerProductAndSerialNumber)
{
    FakeDeviceTree tree;
    // The fields are the node, the by-id name, maker, product and serial number; the last is empty
    // here.
    tree.AddUsbAdapter({"ttyUSB0", "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "FTDI",
                        "FT232R USB UART", "A1B2C3", ""});

    const auto devices = ListSerialDevices(tree.root());

    // Fatal, because the lines below index the list.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].usbAdapter);
    EXPECT_EQ(devices[0].node, tree.Dev("ttyUSB0"));
    EXPECT_EQ(devices[0].path(),
              tree.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));
    EXPECT_EQ(devices[0].maker, "FTDI");
    EXPECT_EQ(devices[0].product, "FT232R USB UART");
    EXPECT_EQ(devices[0].serialNumber, "A1B2C3");
    EXPECT_EQ(Describe(devices[0]), "FTDI FT232R USB UART, serial A1B2C3");
}

TEST(SerialDevices, OnBoardPortsCountOnlyWithARealUartAndVirtualTerminalsNever)
{
    FakeDeviceTree tree;
    tree.AddOnBoardPort("ttyS0", 4);  // a 16550A
    tree.AddOnBoardPort("ttyS1", 0);  // a node with nothing behind it
    // Added before ttyS2, and as text it would also sort before it. The expected list has it last,
    // so the numbers in the names are compared as numbers.
    tree.AddOnBoardPort("ttyS10", 4);
    tree.AddOnBoardPort("ttyS2", 4);
    tree.AddVirtualTerminal("tty0");
    tree.AddVirtualTerminal("ttyS9");  // no device link: not a port

    const auto devices = ListSerialDevices(tree.root());

    EXPECT_EQ(Paths(devices),
              (std::vector<std::string>{tree.Dev("ttyS0"), tree.Dev("ttyS2"), tree.Dev("ttyS10")}));
    ASSERT_FALSE(devices.empty());
    EXPECT_FALSE(devices[0].usbAdapter);
    EXPECT_EQ(Describe(devices[0]), "on-board serial port");
}

TEST(SerialDevices, AdaptersComeFirstInByIdOrderThenThoseWithoutThenOnBoardPorts)
{
    FakeDeviceTree tree;
    // The devices are added in another order than the expected one, so the result cannot simply be
    // the order in which they were made.
    tree.AddOnBoardPort("ttyS0", 4);
    tree.AddUsbAdapter({"ttyUSB0", "usb-Prolific_PL2303-if00-port0", "Prolific", "PL2303", "", ""});
    tree.AddUsbAdapter({"ttyACM0", "usb-Arduino_Uno_7543-if00", "Arduino", "Uno", "7543", ""});
    tree.AddUsbAdapter({"ttyUSB1", "", "", "", "", ""});  // no by-id link, no identity

    const auto devices = ListSerialDevices(tree.root());

    // The by-id name decides between the first two: Arduino comes before Prolific although it was
    // added later. ttyUSB1 has no such name, so its node is its path and it follows them, still
    // ahead of the on-board port.
    EXPECT_EQ(Paths(devices),
              (std::vector<std::string>{tree.Dev("serial/by-id/usb-Arduino_Uno_7543-if00"),
                                        tree.Dev("serial/by-id/usb-Prolific_PL2303-if00-port0"),
                                        tree.Dev("ttyUSB1"), tree.Dev("ttyS0")}));
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(Describe(devices[0]), "Arduino Uno, serial 7543");
    EXPECT_EQ(Describe(devices[1]), "Prolific PL2303");
    EXPECT_EQ(Describe(devices[2]), "USB serial adapter");
}

TEST(SerialDevices, EveryTtyOfADeviceCountsWhateverItsNameAndNoVirtualOneDoes)
{
    FakeDeviceTree tree;
    // ZQV_TREES_DIR has to be a string literal, as the compiler joins it to the file name that
    // follows.
    tree.AddListing(ZQV_TREES_DIR "/onboard-usb-platform.txt");

    const auto devices = ListSerialDevices(tree.root());

    // ttyAMA0 counts although it is not named ttyS, and it comes after ttyS0, so on-board ports
    // are not in plain text order.
    EXPECT_EQ(
        Paths(devices),
        (std::vector<std::string>{
            tree.Dev("serial/by-id/usb-Arduino__www.arduino.cc__Uno_7543-if00"),
            tree.Dev("serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"),
            tree.Dev("ttyS0"), tree.Dev("ttyAMA0")}))
        << "no ttyS1 (no UART behind it), tty0, console or ptmx";
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(Describe(devices[1]), "Prolific Technology Inc. USB-Serial Controller");
    EXPECT_EQ(Describe(devices[3]), "on-board serial port");
}

TEST(SerialDevices, NothingAtAllOrNoTreeGivesNoDevices)
{
    FakeDeviceTree tree;
    EXPECT_TRUE(ListSerialDevices(tree.root()).empty());
    // A root that does not exist has to give an empty list, not an exception.
    EXPECT_TRUE(ListSerialDevices(tree.root() / "no-such-folder").empty());
}

// The COM numbers over the devices found, and the ports the profile has set.
class PortAssignmentTest : public ::testing::Test {
protected:
    PortAssignmentTest() { SetSystemRoot(tree.root().string()); }
    ~PortAssignmentTest() override
    {
        // Set ports outlast a single test, so they are cleared here; the next test would otherwise
        // start with ports already claimed.
        ClearPortDevices();
        SetSystemRoot("/");
    }
    FakeDeviceTree tree;
};

TEST_F(PortAssignmentTest, UnsetPortsTakeTheDevicesPresentInOrderAndTheRestStandForNothing)
{
    tree.AddOnBoardPort("ttyS0", 4);
    tree.AddUsbAdapter({"ttyUSB0", "usb-B-if00-port0", "", "", "", ""});
    tree.AddUsbAdapter({"ttyUSB1", "usb-A-if00-port0", "", "", "", ""});

    // The by-id names decide, not the nodes: adapter A is COM1 although its node is ttyUSB1. The
    // on-board port comes after both.
    EXPECT_EQ(DevicePathForPort(1), tree.Dev("serial/by-id/usb-A-if00-port0"));
    EXPECT_EQ(DevicePathForPort(2), tree.Dev("serial/by-id/usb-B-if00-port0"));
    EXPECT_EQ(DevicePathForPort(3), tree.Dev("ttyS0"));
    // 4 and 8 are valid numbers with no device left for them, while 0 and 9 lie outside 1 to 8.
    // Both kinds give the empty path and no error.
    EXPECT_EQ(DevicePathForPort(4), "");
    EXPECT_EQ(DevicePathForPort(8), "");
    EXPECT_EQ(DevicePathForPort(0), "");
    EXPECT_EQ(DevicePathForPort(9), "");
}

TEST_F(PortAssignmentTest, ASetPortKeepsItsDeviceAndOthersSkipIt)
{
    tree.AddUsbAdapter({"ttyUSB0", "usb-A-if00-port0", "", "", "", ""});
    tree.AddUsbAdapter({"ttyUSB1", "usb-B-if00-port0", "", "", "", ""});
    // By order A would be COM1. Claimed by COM3 it is passed over, and B moves up to COM1.
    SetPortDevice(3, tree.Dev("serial/by-id/usb-A-if00-port0"));
    SetPortDevice(5, "/nowhere/ttyUSB7");

    const auto ports = AssignPorts();

    // ports[n] is COM n + 1, so ports[2] is COM3 and ports[4] is COM5.
    ASSERT_EQ(ports.size(), 8u);
    EXPECT_EQ(ports[0].path, tree.Dev("serial/by-id/usb-B-if00-port0")) << "A is taken by COM3";
    EXPECT_FALSE(ports[0].set);
    EXPECT_EQ(ports[1].path, "");
    EXPECT_FALSE(ports[1].device);
    EXPECT_EQ(ports[2].path, tree.Dev("serial/by-id/usb-A-if00-port0"));
    EXPECT_TRUE(ports[2].set);
    ASSERT_TRUE(ports[2].device);
    EXPECT_EQ(ports[2].device->node, tree.Dev("ttyUSB0"));
    // A set port keeps its path even when nothing in the tree answers to it; only device stays
    // empty.
    EXPECT_EQ(ports[4].path, "/nowhere/ttyUSB7");
    EXPECT_TRUE(ports[4].set);
    EXPECT_FALSE(ports[4].device);

    // An empty path unsets the port, which releases A, and A is COM1 again.
    SetPortDevice(3, "");
    EXPECT_EQ(DevicePathForPort(1), tree.Dev("serial/by-id/usb-A-if00-port0"));
    ClearPortDevices();
    EXPECT_EQ(DevicePathForPort(5), "");
}

TEST_F(PortAssignmentTest, APortSetByNodeNameClaimsTheDeviceOfItsByIdName)
{
    tree.AddUsbAdapter({"ttyUSB0", "usb-A-if00-port0", "", "", "", ""});
    // The two names lead to one device, and the claim has to hold for the device and not for the
    // text of the path. Compared as text, the adapter would appear a second time as COM1.
    SetPortDevice(2, tree.Dev("ttyUSB0"));
    EXPECT_EQ(DevicePathForPort(1), "");
    // The path comes back as it was set, not turned into the by-id name.
    EXPECT_EQ(DevicePathForPort(2), tree.Dev("ttyUSB0"));
}

}  // namespace
}  // namespace zqv
