#pragma once
// The application's copies of what the standard mode's last station connection found: the
// station count, the chosen station and the VSDP (chip-based) devices with their records. The
// chip page reads them to preselect its port and to accept only ports with a VSDP device. They
// stay zeroed until a connection fills them.
#include <atomic>

#include "devlib/devcore/devcore.h"

// Most devices of one class that a connection records.
inline constexpr int kMaxDevicesPerClass = 32;

// Stations found by the last connection (IMU + VSDP + URM + camera + joystick); 0 when none.
extern std::atomic<int> g_totalDevices;
// Index of the chosen station within its class.
extern std::atomic<int> g_currentStation;
extern VsdpOps g_vsdpOps;
extern VsdpInfo g_vsdpInfo[kMaxDevicesPerClass];

// The VSDP record at index, or nullptr when the table's count does not cover it.
const VsdpInfo* VsdpInfoAt(int index);

// Zeroes every value above (tests).
void ResetConnectionRecordsForTests();
