#pragma once

namespace sim {

// The line speed the host set on the terminal whose master is fd (any rate, standard or not);
// -1 when it cannot be read.
int ptyHostBaud(int masterFd);

// Puts the terminal's line discipline in raw mode at 115200 baud, so nothing the device sends
// is echoed or translated before the host has set the port up itself.
bool ptyMakeRaw(int slaveFd);

}  // namespace sim
