/*
 * Holds the connection's VSDP records; VsdpInfoAt checks an index before it hands one out.
 */
#include "app/connection/ConnectionRecords.h"

std::atomic<int> g_totalDevices{0};
std::atomic<int> g_currentStation{0};
VsdpOps g_vsdpOps;
VsdpInfo g_vsdpInfo[kMaxDevicesPerClass];

const VsdpInfo* VsdpInfoAt(int index) {
    // A count of 40 is cut to 32, so index 32 gives nullptr.
    const int count = g_vsdpOps.count < kMaxDevicesPerClass ? g_vsdpOps.count : kMaxDevicesPerClass;
    if (index < 0 || index >= count) return nullptr;
    return &g_vsdpInfo[index];
}

void ResetConnectionRecordsForTests() {
    g_totalDevices = 0;
    g_currentStation = 0;
    g_vsdpOps = VsdpOps{};
    for (VsdpInfo& info : g_vsdpInfo) info = VsdpInfo{};
}
