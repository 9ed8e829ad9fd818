/*
 * Turns a COM number into a device path, by folder entry or by fixed ranges.
 */
#include "platform/comport.h"

#include <cstdlib>

namespace platform {

std::string comDevicePath(int comNumber) {
    if (comNumber < 1) return {};
    const char* dir = std::getenv("VT_COMDIR");
    // An empty VT_COMDIR counts as unset.
    if (dir && *dir) {
        std::string path = dir;
        if (path.back() != '/') path += '/';
        return path + "COM" + std::to_string(comNumber);
    }
    if (comNumber <= 16) return "/dev/ttyS" + std::to_string(comNumber - 1);
    // COM17 gives 17 - 17 = 0, so /dev/ttyUSB0.
    if (comNumber <= 32) return "/dev/ttyUSB" + std::to_string(comNumber - 17);
    return {};
}

}  // namespace platform
