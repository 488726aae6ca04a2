#include "serial/win/OpenFailure_win.h"

#include <windows.h>

#include <cerrno>

#include "serial/win/ComNames_win.h"

namespace zqv {
namespace {

struct Refusal {
    DWORD windowsError;
    OpenError error;
    int systemError;
};

// A port that another program holds answers "access denied": COM ports are opened without
// sharing, and their access rights rarely keep a user out.
constexpr Refusal kRefusals[] = {
    {ERROR_FILE_NOT_FOUND, OpenError::Missing, ENOENT},
    {ERROR_PATH_NOT_FOUND, OpenError::Missing, ENOENT},
    {ERROR_ACCESS_DENIED, OpenError::Busy, EBUSY},
    {ERROR_SHARING_VIOLATION, OpenError::Busy, EBUSY},
    {ERROR_INVALID_NAME, OpenError::Unusable, EINVAL},
    {ERROR_BAD_UNIT, OpenError::Unusable, ENODEV},
    {ERROR_DEV_NOT_EXIST, OpenError::Unusable, ENODEV},
    {ERROR_NOT_READY, OpenError::Unusable, ENXIO},
};

}  // namespace

OpenFailure WindowsOpenFailure(const std::string& device, bool portsOwnDevice,
                               unsigned long windowsError)
{
    OpenFailure failure;
    failure.device = UserFacingName(device);
    if (device.empty()) {
        failure.error = OpenError::NoDevice;
        return failure;
    }
    failure.error = OpenError::Unusable;
    failure.systemError = EIO;  // what a refusal not in the table reads as
    for (const Refusal& refusal : kRefusals) {
        if (refusal.windowsError != windowsError) continue;
        failure.error = refusal.error;
        failure.systemError = refusal.systemError;
    }
    if (failure.error == OpenError::Missing && portsOwnDevice) failure.error = OpenError::NoDevice;
    return failure;
}

}  // namespace zqv
