#pragma once
// Where a COM number lives on this machine.

#include <string>

namespace platform {

// Device path of COM n (1-based). When the environment variable VT_COMDIR names a folder, its
// entry "COMn" (a device node or a symlink to one, such as a simulated device's pseudo-terminal);
// otherwise COM1-16 are /dev/ttyS0-15 and COM17-32 are /dev/ttyUSB0-15. Empty when the number
// maps to nothing (n outside 1..32 without VT_COMDIR, or n < 1).
std::string comDevicePath(int comNumber);

}  // namespace platform
