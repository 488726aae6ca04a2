#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zqv::cli {

// A port named on the command line, and the port number the operations will open for it.
struct ChosenPort {
    std::string label;  // COMn for a port given by number, else as given: /dev/ttyUSB0
    int number = 0;     // 1 to 8 for COM1 to COM8; past 8 for a device path or network address
};

// Why a --port value (or a line of a port list) names no port; empty when it names one:
// COMn (any case) or n for COM1 to COM8, a device path (a relative one from the current
// folder), or a well-formed network address.
std::string PortValueProblem(const std::string& value);

// Turns --port values into port numbers: "COMn" (any case) and "n" name COM1 to COM8 as
// mapped now; each device path or network address, in any number, is given a number of its
// own past COM8, pointed at it. Run before any job starts: the mapping is process-wide. Empty,
// with the reason in `error`, when a value names no port or one device is named twice (by
// where it came from, when `origins` says that for each value: "plant.txt:12").
std::optional<std::vector<ChosenPort>> ChoosePorts(const std::vector<std::string>& values,
                                                   std::string& error,
                                                   const std::vector<std::string>& origins = {});

// Whether two --port values name the same port: one COM number, or one device by any of its
// names.
bool SamePort(const std::string& a, const std::string& b);

// Whether a --port value names the row's port: its COMn (or number) or its device path.
bool NamesPort(const std::string& value, const struct PortRow& row);

// COM1 to COM8 as mapped now (the profile's "Ports" section, then the devices found), with
// their devices.
struct PortRow {
    std::string port;         // COM1
    std::string device;       // the device path; empty when the port stands for nothing
    std::string description;  // what the device says of itself, for a device found
    bool present = false;
    bool canOpen = false;  // the operations' open would take it now
    std::string whyNot;    // present but not to be opened: why, in a few words
    // False for a network port: only an open would tell whether its server is there and free,
    // and an open would take the port from whoever uses it. present and canOpen mean nothing
    // then.
    bool tried = true;
};
std::vector<PortRow> PortTable();

}  // namespace zqv::cli
