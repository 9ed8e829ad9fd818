// Open and detect: the range and settings of an open, the pools emptied, every port brought up
// and probed, then the set-ups in their order and the status arrays.
#include <cstdint>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"

namespace {

// Carries out an open in which the helpers pass results through g_devcore rather than to each
// other. A first open, or one of all ports, starts from an empty pool; a single port opened later
// adds to the devices already known. A re-detection keeps the range, sync port and board mode of
// the open before it. Each port's outcome is kept in its status, which a later set-up may turn
// into PORT_SETUP_FAILED before the caller's arrays are filled. Refused arguments leave an error
// text and return 0.
constexpr int kMaxMultiplier = 50;
constexpr int kMaxPortsPerUnit = 4;
constexpr int kSyncBaud = 115200;
constexpr int kBoardPorts = 8;

enum PortOption { OPTION_ALL = -1, OPTION_BOARD = -2 };

// The multiplier sits in bits 16 to 23 of the flags. Zero means 1, and 0x00640000, which holds
// 100, is cut to 50.
int timingMultiplier(unsigned flags) {
    const int m = static_cast<int>((flags >> 16) & 0xFF);
    if (m == 0) return 1;
    return m > kMaxMultiplier ? kMaxMultiplier : m;
}

// The count sits in bits 24 to 31: 0x02000000 gives 2, and anything above 4 is cut to 4. The
// default for zero depends on boardMode, so devcoreOpen calls this only after choosing the mode.
int portsPerUnit(unsigned flags) {
    const int n = static_cast<int>((flags >> 24) & 0xFF);
    if (n == 0) return g_devcore.open.boardMode ? 1 : kMaxPortsPerUnit;
    return n > kMaxPortsPerUnit ? kMaxPortsPerUnit : n;
}

void fillStatus(int* portStatus, int* stationStatus) {
    devcoreGetPortStatus(portStatus);
    devcoreGetStationStatus(stationStatus);
}

// Empties the pool and the lists and gives every port its broadcast record.
void freshDetection(unsigned flags) {
    // Restoring acts on the devices of the last detection, so it has to run before their records
    // are wiped below.
    if (flags & DEVCORE_OPEN_REDETECT)
        devcoreRestoreDevices();
    else
        devcoreClosePorts();
    g_devcore.switches.retry = 1;
    for (int i = 0; i < DEVCORE_POOL_RECORDS; ++i) g_devcore.records[i] = DeviceRecord{};
    g_devcore.deviceCount = 0;
    for (int i = 0; i < DEVCORE_PORTS; ++i) {
        g_devcore.ports[i].status = PORT_NOT_SCANNED;
        devcoreInitDevice(&devcoreBroadcastRecord(i), &g_devcore.ports[i], DEVCORE_BROADCAST_ADDRESS,
                          DEVCORE_TYPE_TRANSMITTER, DEVCORE_LINK_BROADCAST);
    }
    devcoreInitClassLists();
    // Set after the lists are initialised, so that the initialisation cannot undo it.
    if (flags & DEVCORE_OPEN_EXTRA_SYNC) devcoreClass(CLASS_HUBS).flags |= DEVCORE_HUBS_REPORT_ERRORS;
    // This also clears the display's start column and first port, so devcoreLcdShowPorts must run
    // after it.
    g_devcore.acquisition = DevcoreAcquisitionState{};
    g_devcore.open.syncSource = g_devcore.open.boardMode ? 1 : 3;
    g_devcore.open.dio = nullptr;
}

// Opens a sync port that is not open yet and powers it off: status 6, or 2.
void openSyncPort(int portIndex) {
    StationPort& port = g_devcore.ports[portIndex];
    // A port that is already open keeps its power and status, so devices found on it stay usable.
    if (port.open) return;
    if (!devcoreOpenPort(portIndex, kSyncBaud)) {
        port.status = PORT_CANNOT_OPEN;
        return;
    }
    devcoreSetPower(&port, 0);
    port.status = PORT_SYNC_INPUT;
}

void fullDetect(unsigned flags, const uint16_t* linkIds) {
    const int wake = (flags & DEVCORE_OPEN_NO_WAKE) ? 0 : 1;
    if (devcoreHasLinkIds(linkIds)) {
        devcoreFindLinks(nullptr, linkIds, DEVCORE_RADIO_2048, 0);
        devcoreFindLinks(nullptr, linkIds, DEVCORE_RADIO_4096, 0);
        // With link ids the wake pass is a separate search, made after both plain ones and for the
        // 2048 kind only; a channel scan takes the wake setting directly.
        if (wake) devcoreFindLinks(nullptr, linkIds, DEVCORE_RADIO_2048, 1);
    } else {
        devcoreScanChannels(nullptr, DEVCORE_RADIO_2048, wake);
        devcoreScanChannels(nullptr, DEVCORE_RADIO_4096, wake);
    }
}

// PORT_SETUP_FAILED counts too, because the hub set-up that runs earlier may have put it in place
// of PORT_DEVICES_FOUND.
bool portScanned(int portIndex) {
    const StationPort& port = g_devcore.ports[portIndex];
    return port.status == PORT_DEVICES_FOUND || port.status == PORT_SETUP_FAILED;
}

// The set-ups after the probes, in their order.
void setUpDevices() {
    ClassList& links = devcoreClass(CLASS_LINKS);
    for (int i = 0; i < links.handleCount; ++i) devcoreFillLinkInfo(&links.handles[i]);
    ClassList& hubs = devcoreClass(CLASS_HUBS);
    for (int i = 0; i < hubs.deviceCount; ++i)
        if (devcoreSetupHub(hubs.devices[i]) != 1) hubs.devices[i]->port->status = PORT_SETUP_FAILED;
    devcoreSetupDelayTimers();
    if (g_devcore.open.sdpHardware == 2 && g_devcore.open.syncPort < 0)
        devcoreSetError("Failed to open trigger interface");  // the GPIO back end has no trigger
    devcoreSummariseModes(&devcoreClass(CLASS_IMUS));
    devcoreSummariseModes(&devcoreClass(CLASS_URMS));
    ClassList& generics = devcoreClass(CLASS_GENERICS);
    for (int i = 0; i < generics.handleCount; ++i) {
        DeviceHandle* h = &generics.handles[i];
        if (h->classType != DEVCORE_TYPE_STATION) continue;
        if (g_devcore.open.redetect && !portScanned(h->record->port->index)) continue;
        // A port added to an earlier detection leaves the stations set up then as they are: set
        // up again they would gain their joystick and sub-unit handles twice.
        if (!g_devcore.open.redetect && h->record->setUp) continue;
        devcoreSetupStation(h);
    }
    devcoreSetupUndescribed();
    // In board mode the radio records of linked IMUs are stored, except those that came from the
    // cache.
    if (g_devcore.open.boardMode) {
        const ClassList& imus = devcoreClass(CLASS_IMUS);
        for (int i = 0; i < imus.deviceCount; ++i)
            if (devcoreIsLinked(*imus.devices[i]) && !imus.devices[i]->fromCache)
                devcoreWriteRfRecord(imus.devices[i]);
    }
    // Every IMU in the list starts its timing afresh, including those known from an earlier
    // detection.
    const ClassList& imus = devcoreClass(CLASS_IMUS);
    for (int i = 0; i < imus.deviceCount; ++i) {
        imus.devices[i]->timing = SampleTiming{};
        imus.devices[i]->timing.firstSample = 1;
    }
}

// Corrin trackers need the precise time base.
void requirePreciseTime() {
    const ClassList& corrin = devcoreClass(CLASS_CORRIN);
    // Nothing is changed when there is no Corrin device or the precise base is already in force.
    if (corrin.deviceCount == 0 || g_devcore.switches.highResTime) return;
    if (timeutilSetBase(3)) {
        g_devcore.switches.highResTime = 1;
        return;
    }
    devcoreSetError("High-performance timer required for Corrin");
    // The devices stay in the pool, so devcoreOpen can still return 1; the failure shows in the
    // port status and the error text.
    for (int i = 0; i < corrin.deviceCount; ++i) corrin.devices[i]->port->status = PORT_SETUP_FAILED;
}

}  // namespace

// portOption is -1 for all ports, -2 for the board, or a port number counted from the first of the
// range. The result is 1 on success and 0 on failure.
int devcoreOpen(int portOption, unsigned flags, const uint16_t* linkIds, int* portStatus,
                int* stationStatus) {
    DevcoreSwitches& sw = g_devcore.switches;
    DevcoreOpenSettings& o = g_devcore.open;
    sw.timingMultiplier = timingMultiplier(flags);
    devcoreClearError();
    sw.report = 1;
    // The time base is selected only while no device is known; opening a further port keeps the
    // one in force.
    if (g_devcore.deviceCount == 0) sw.highResTime = timeutilSelectBase(0) == 3 ? 1 : 0;
    o.redetect = 0;
    o.flags = flags;

    if (!(flags & DEVCORE_OPEN_REDETECT)) {
        o.syncPort = -1;
        o.boardMode = 0;
        o.extraSyncPort = -1;
        // These are starting values, which devcoreReadHardwareCfg may replace further down.
        if (portOption == OPTION_BOARD) {
            o.boardMode = 1;
            o.syncPort = 0;
            o.firstPort = 0;
            o.lastPort = kBoardPorts - 1;
        } else if (portOption == OPTION_ALL || (portOption >= 0 && portOption < DEVCORE_PORTS)) {
            o.firstPort = 0;
            o.lastPort = DEVCORE_PORTS - 1;
        } else {
            devcoreSetError("Unsupported port option specified");
            return 0;
        }
    }
    o.portsPerUnit = portsPerUnit(flags);

    const bool single = portOption >= 0;
    int singlePort = -1;
    if (single) {
        // The port counts from the first of the range, which may leave no room for it.
        if (portOption > DEVCORE_PORTS - 1 || portOption + o.firstPort > DEVCORE_PORTS - 1) {
            devcoreSetError("Invalid port number specified");
            return 0;
        }
        if (flags & DEVCORE_OPEN_FULL_DETECT) {
            devcoreSetError("Full detect not supported when opening single port");
            return 0;
        }
        singlePort = portOption + o.firstPort;
        if (g_devcore.ports[singlePort].open) {
            // Push mode must be off before an open port is used again, and failing to cancel it
            // ends the open.
            if (devcoreCancelPush(nullptr, 0) != 1) {
                devcoreSetError("Unable to cancel push mode");
                return 0;
            }
            // Without the re-detect flag an open port is not probed again: the caller gets the
            // present status and success.
            if (!(flags & DEVCORE_OPEN_REDETECT)) {
                fillStatus(portStatus, stationStatus);
                return 1;
            }
            o.redetect = 1;
        }
    }

    // The file can move the range and the sync port, so it is read before the display, the
    // power-up and the probes use them.
    if (o.boardMode) {
        int hardware = 0, voltage = 0;
        devcoreReadHardwareCfg(&hardware, &voltage);
    }
    // A single port added while devices are known skips this, which keeps their records, lists and
    // handles.
    if (g_devcore.deviceCount == 0 || !single) freshDetection(flags);
    if (flags & (DEVCORE_OPEN_FULL_DETECT | DEVCORE_OPEN_CLEAR_RADIO_CACHE)) devcoreDeleteRfFiles(-1);
    if (o.boardMode && !single) devcoreLcdShowPorts(o.firstPort, o.lastPort);
    if (o.boardMode && !(flags & DEVCORE_OPEN_REDETECT)) devcoreBoardPowerUp();

    if (single) {
        // Found again in place, the port's devices must be at the speed the probe starts with,
        // as the re-detection of every port leaves them.
        if (o.redetect) devcoreRestorePortDevices(&g_devcore.ports[singlePort]);
        devcoreBringUpPort(singlePort, flags, linkIds);
    } else {
        for (int i = o.firstPort; i <= o.lastPort; ++i) {
            devcoreBringUpPort(i, flags, linkIds);
            if (o.boardMode && g_devcore.ports[i].status != PORT_DEVICES_FOUND) devcoreLcdMarkPort(i, 2);
        }
    }
    // Done after the probes, so that a sync port inside the range has had its chance to be opened
    // for devices.
    if (o.syncPort >= 0) openSyncPort(o.syncPort);
    if (flags & DEVCORE_OPEN_FULL_DETECT) fullDetect(flags, linkIds);
    // Needs the generics list that the probes have filled.
    if (o.boardMode) devcoreFindDioDevice();

    setUpDevices();
    requirePreciseTime();
    fillStatus(portStatus, stationStatus);

    int result = g_devcore.deviceCount > 0 ? 1 : 0;
    // The board counts as open without any device as long as one port of its range could be
    // opened. Elsewhere an open that finds no device closes everything again; the status arrays
    // were filled before that and still show what each port did.
    if (!result && o.boardMode) {
        for (int i = o.firstPort; i <= o.lastPort; ++i)
            if (g_devcore.ports[i].status != PORT_CANNOT_OPEN) result = 1;
    } else if (!result) {
        devcoreCloseAll();
    }
    // The extra sync port is the second of the range: a first port of 0 gives port 1, while 31
    // leaves no room for one.
    if (result && (flags & DEVCORE_OPEN_EXTRA_SYNC) && o.firstPort + 1 < DEVCORE_PORTS) {
        o.extraSyncPort = o.firstPort + 1;
        openSyncPort(o.extraSyncPort);
    }
    return result;
}
