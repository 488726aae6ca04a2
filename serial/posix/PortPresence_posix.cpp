/*
 * An empty path counts as absent; otherwise existence is enough, readable or not.
 */
#include "serial/PortPresence.h"

#include <unistd.h>

namespace zqv {

bool IsPresent(const PortAssignment& port)
{
    return !port.path.empty() && ::access(port.path.c_str(), F_OK) == 0;
}

}  // namespace zqv
