/*
 * Runs one device search and publishes its outcome in global tables. OpenDevices picks the port
 * and flags, opens the library, then copies the operation tables, and from their counts fetches
 * handles and totals the devices. ConnectThreadProc wraps this for the worker thread and stores
 * the station count as its last step.
 */
#include "stations/connection/OpenDevices.h"

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/Stations.h"
#include "app/shared/TestSettings.h"

namespace {
constexpr int kAllPorts = -1;
constexpr int kEmbeddedBoard = -2;

template <class Ops>
void takeHandles(const Ops& ops, DeviceHandle** handles) {
    // A count past the arrays would overrun them: such a search keeps no handles.
    if (ops.count > 0 && ops.count <= kMaxDevicesPerClass && ops.getHandles) ops.getHandles(handles);
}
}  // namespace

void OpenDevices() {
    const bool board = g_embeddedBoardMode.load() == 1;
    const int port = board ? kEmbeddedBoard : kAllPorts;
    // The condition groups as (!board && slow mode), so the embedded board gets flags 0 even while
    // slow mode is set.
    const unsigned flags = !board && g_sxSlowMode.load() ? DEVCORE_OPEN_BLUETOOTH_SEARCH : 0u;
    // Zero-filled, so a station the open call does not write is published as 0.
    int stationStatus[DEVCORE_STATION_COUNT] = {};
    devcoreOpen(port, flags, g_linkIdList, g_portStatus, stationStatus);
    for (int i = 0; i < DEVCORE_STATION_COUNT; ++i) g_stationStatus[i] = stationStatus[i];

    devcoreGetImuOps(g_imuOps);
    devcoreGetVsdpOps(g_vsdpOps);
    devcoreGetUrmOps(g_urmOps);
    devcoreGetHubOps(g_hubOps);
    devcoreGetGenericOps(g_genericOps);
    devcoreGetJoystickOps(g_joystickOps);
    devcoreGetSyncOps(g_syncOps);
    devcoreGetLinkOps(g_linkOps);
    devcoreGetCameraOps(g_cameraOps);
    devcoreGetPsecOps(g_psecOps);

    // These calls read count and getHandles from the tables filled just above, so they must follow
    // them. The sync table is copied without fetching handles.
    takeHandles(g_genericOps, g_genericHandles);
    takeHandles(g_imuOps, g_imuHandles);
    takeHandles(g_vsdpOps, g_vsdpHandles);
    takeHandles(g_cameraOps, g_cameraHandles);
    takeHandles(g_urmOps, g_urmHandles);
    takeHandles(g_hubOps, g_hubHandles);
    takeHandles(g_joystickOps, g_joystickHandles);
    takeHandles(g_linkOps, g_linkHandles);
    takeHandles(g_psecOps, g_psecHandles);

    g_totalDevices = JoystickCount() + UrmCount() + CameraCount() + VsdpCount() + ImuCount();
}

void ConnectThreadProc() {
    g_testStatus = 0;
    OpenDevices();
    g_connectResult.store(CountDetectedStations());
}
