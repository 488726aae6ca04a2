// Which device each COM port stands for on Windows, which ports the system lists, and why a
// port did not open.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "serial/CommPort.h"
#include "serial/win/OpenFailure_win.h"
#include "serial/PortAssignment.h"
#include "serial/PortPresence.h"
#include "serial/DeviceDiscovery.h"
#include "tests/support/ComSimulator.h"
#include "tests/support/PortOverride.h"

namespace zqv {
namespace {

using testing::PortOverride;
using testing::RunningUnderWine;
using testing::SimulatorComPort;

constexpr const char* kOpenFailed = "Unable to CreateFile HANDLE for CommPort";

// Gives the full device path, such as \\.\COM12 for 12. Paths and nodes are compared with it as
// plain strings, so they must have exactly this form.
std::string Com(int portNumber)
{
    return "\\\\.\\COM" + std::to_string(portNumber);
}

std::vector<std::string> Nodes(const std::vector<SerialDevice>& devices)
{
    std::vector<std::string> nodes;
    for (const SerialDevice& device : devices) nodes.push_back(device.node);
    return nodes;
}

TEST(WindowsOpenFailure, EachRefusalOfCreateFileHasTheCauseTheUserCanActOn)
{
    struct Case {
        const char* device;
        // Separates two cases with the same Windows error: ERROR_FILE_NOT_FOUND means NoDevice for
        // the port's own device, but Missing for a path that was set for it.
        bool portsOwnDevice;
        unsigned long windowsError;
        OpenError error;
        int systemError;
    };
    const Case cases[] = {
        // Nothing connected as COM3, or a path set for the port that names nothing.
        {"\\\\.\\COM3", true, ERROR_FILE_NOT_FOUND, OpenError::NoDevice, ENOENT},
        {"\\\\.\\COM42", false, ERROR_FILE_NOT_FOUND, OpenError::Missing, ENOENT},
        {"\\\\.\\COM42", false, ERROR_PATH_NOT_FOUND, OpenError::Missing, ENOENT},
        // Another program holds the port.
        {"\\\\.\\COM3", true, ERROR_ACCESS_DENIED, OpenError::Busy, EBUSY},
        {"\\\\.\\COM3", true, ERROR_SHARING_VIOLATION, OpenError::Busy, EBUSY},
        // The rest, with the nearest errno so that the cause reads as elsewhere.
        {"\\\\.\\COM3", true, ERROR_INVALID_NAME, OpenError::Unusable, EINVAL},
        {"\\\\.\\COM3", true, ERROR_GEN_FAILURE, OpenError::Unusable, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " error " + std::to_string(c.windowsError));
        const OpenFailure failure = WindowsOpenFailure(c.device, c.portsOwnDevice, c.windowsError);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(failure.systemError, c.systemError);
        EXPECT_EQ(failure.device, std::string(c.device).substr(4)) << "shown as people name it";
    }
    // An empty path has no prefix to strip, and must still give a cause.
    EXPECT_EQ(WindowsOpenFailure("", true, ERROR_FILE_NOT_FOUND).error, OpenError::NoDevice);
}

TEST(PortDevicesOnWindows, EachPortIsItsOwnDeviceUnlessOneIsSetForIt)
{
    EXPECT_EQ(DevicePathForPort(3), Com(3));
    EXPECT_EQ(DevicePathForPort(12), Com(12)) << "numbers above 9 need the device namespace";
    // Numbers below the first port give an empty path, not a malformed one such as \\.\COM0.
    EXPECT_EQ(DevicePathForPort(0), "");
    EXPECT_EQ(DevicePathForPort(-1), "");
    {
        const int unused = testing::UnusedComNumber();
        // Holds the setting for port 3 until the block closes; the check after the block relies on
        // that.
        const PortOverride set(3, Com(unused));
        EXPECT_EQ(DevicePathForPort(3), Com(unused));
        const std::vector<PortAssignment> ports = AssignPorts();
        // Stops the test before the list is indexed. The list starts at port 1, so ports[2] is
        // port 3 and ports[3] is port 4, the neighbour that must stay untouched.
        ASSERT_EQ(ports.size(), 8u);
        EXPECT_EQ(ports[2].path, Com(unused));
        EXPECT_TRUE(ports[2].set);
        // A port can be set and still have no device: the path comes from the setting, the device
        // only from what the system lists.
        EXPECT_FALSE(ports[2].device) << "nothing is listed as COM" << unused;
        EXPECT_FALSE(IsPresent(ports[2])) << "the system does not list COM" << unused;
        EXPECT_EQ(ports[3].path, Com(4));
        EXPECT_FALSE(ports[3].set);
    }
    EXPECT_EQ(DevicePathForPort(3), Com(3)) << "an empty path removes the setting";
}

class PortsOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SimulatorComPort() == 0) GTEST_SKIP() << testing::kNoSimulator;
    }
};

TEST_F(PortsOnSimulator, TheSystemListsTheSimulatorsPortAndItsNumberStandsForIt)
{
    const std::vector<SerialDevice> devices = ListSerialDevices({});
    const std::vector<std::string> nodes = Nodes(devices);
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), Com(SimulatorComPort())), nodes.end())
        << "not listed by the system";

    // The index is the distance from the first port, so the simulator has to be on one of the
    // eight ports in the list.
    const PortAssignment port = AssignPorts()[SimulatorComPort() - kFirstPort];
    EXPECT_EQ(port.path, Com(SimulatorComPort()));
    EXPECT_FALSE(port.set);
    // Has to come before the next line, which dereferences the device.
    ASSERT_TRUE(port.device);
    EXPECT_EQ(port.device->node, port.path);
    EXPECT_TRUE(IsPresent(port));
}

TEST_F(PortsOnSimulator, AnOpenSaysWhyItFailedAndASuccessWhereItWent)
{
    // One CommPort goes through all three opens, two failures and then a success, so the last
    // checks can show that a success replaces the failure recorded before it.
    CommPort port(99, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.errorText(), kOpenFailed);
    EXPECT_EQ(port.openFailure().error, OpenError::NoDevice);
    EXPECT_EQ(port.openFailure().device, "COM99");

    const int unused = testing::UnusedComNumber();
    // Port 4 now has a path set for it, so its absent device counts as Missing, where 99 without a
    // setting gave NoDevice.
    const PortOverride set(4, Com(unused));
    port.SetCommPort(4, 38400);
    EXPECT_EQ(port.OpenCommPort(2000, true), 1);
    EXPECT_EQ(port.openFailure().error, OpenError::Missing);
    EXPECT_EQ(port.openFailure().device, "COM" + std::to_string(unused));

    port.SetCommPort(SimulatorComPort(), 38400);
    ASSERT_EQ(port.OpenCommPort(2000, true), 0) << port.errorText();
    EXPECT_EQ(port.openFailure().error, OpenError::None) << "the earlier failure stayed";
    EXPECT_EQ(port.openFailure().device, "COM" + std::to_string(SimulatorComPort()));
}

// The system's list of ports, with entries of the kinds of driver added for the test. Writing
// it is for a throw-away Wine prefix only: on a real system it belongs to the drivers.
class SystemPortList : public ::testing::Test {
protected:
    // Windows keeps its serial ports under this key of HKEY_LOCAL_MACHINE: each value is named
    // after the driver's device and holds the port name, such as COM21.
    static constexpr const wchar_t* kKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

    void SetUp() override
    {
        if (!RunningUnderWine())
            GTEST_SKIP() << "writes the system's list of serial ports: only in a Wine prefix";
        // Opens the key if it exists and creates it otherwise. A key created here is volatile, so
        // it is not kept on disk.
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // Removes only the values this test added and leaves the key and its other entries.
        // GoogleTest runs TearDown after a skipped SetUp too; then the list is empty and m_key is
        // null, so nothing happens.
        for (const std::wstring& name : m_added) ::RegDeleteValueW(m_key, name.c_str());
        if (m_key) ::RegCloseKey(m_key);
    }

    // Stored as drivers may store it: without the terminating zero.
    void Add(const std::wstring& driver, const std::wstring& port)
    {
        // The size is given in bytes without a terminator: COM21 is 5 characters, so 10 bytes. A
        // reader has to go by that size. A failed ASSERT leaves only this helper, not the test
        // that called it.
        ASSERT_EQ(::RegSetValueExW(m_key, driver.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(port.data()),
                                   static_cast<DWORD>(port.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        // Reached only after a successful write, so TearDown deletes nothing that was not stored.
        m_added.push_back(driver);
    }

    // The result points into the given vector, so it is valid only while that vector lives
    // unchanged. It is null when the port is not listed.
    const SerialDevice* Find(const std::vector<SerialDevice>& devices, int portNumber)
    {
        for (const SerialDevice& device : devices)
            if (device.node == Com(portNumber)) return &device;
        return nullptr;
    }

private:
    HKEY m_key = nullptr;
    std::vector<std::wstring> m_added;
};

TEST_F(SystemPortList, TheDriverTellsTheKindOfPortAndPortsComeInNumberOrder)
{
    // Added as 21, 19, 30, 20, so that number order cannot simply be the order of writing.
    Add(L"\\Device\\VCP0", L"COM21");
    Add(L"\\Device\\USBSER000", L"COM19");
    Add(L"\\Device\\com0com10", L"COM30");
    Add(L"\\Device\\Serial17", L"COM20");

    const std::vector<SerialDevice> devices = ListSerialDevices({});

    const SerialDevice* ftdi = Find(devices, 21);
    const SerialDevice* modemClass = Find(devices, 19);
    const SerialDevice* virtualPort = Find(devices, 30);
    const SerialDevice* onBoard = Find(devices, 20);
    // Also catches an entry that Add could not write, before the pointers are used.
    ASSERT_TRUE(ftdi && modemClass && virtualPort && onBoard);
    EXPECT_TRUE(ftdi->usbAdapter);
    EXPECT_TRUE(modemClass->usbAdapter);
    EXPECT_FALSE(virtualPort->usbAdapter);
    EXPECT_FALSE(onBoard->usbAdapter);
    EXPECT_EQ(Describe(*ftdi), "USB serial adapter");
    EXPECT_EQ(Describe(*virtualPort), "com0com10");
    EXPECT_EQ(Describe(*onBoard), "on-board serial port");
    // All four point into the same vector, so comparing the pointers compares the positions in the
    // list.
    EXPECT_TRUE(modemClass < onBoard && onBoard < ftdi && ftdi < virtualPort)
        << "COM19, COM20, COM21, COM30 in this order";
}

}  // namespace
}  // namespace zqv
