// The ports of a scan: bringing each up (open, trigger, power, the wait after the last close,
// the probes at their speeds), putting the devices back before the ports close, and the two
// status arrays handed to the caller.
#include <cstdint>

#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/timeutil.h"
#include "devlib/vsdp/vsdp.h"

namespace {

constexpr int kScanBaud = 115200;
constexpr int kSecondBaud = 230400;
constexpr int kMoreBauds[] = {460800, 921600, 38400};
constexpr double kCloseWait = 1.0;
constexpr double kBoardCloseWait = 3.0;
constexpr double kBridgeWait = 0.7;
constexpr int kLastScanAddress = 4;
constexpr int kCameraBaudRegister = 8;
constexpr int kReceiverDividerRegister = 11;

void waitSinceLastClose(double seconds) {
    const double wait = g_devcore.open.lastPortClose + seconds - timeutilNow();
    if (wait > 0) timeutilSleep(wait);
}

// What the probe passes of one port found.
struct Passes {
    int found = 0;
    int failed = 0;
    bool probed = false;
    bool receiver = false;
};

void probe(StationPort& port, int last, unsigned flags, const uint16_t* linkIds, Passes* p) {
    p->probed = true;
    if (devcoreProbePort(&port, 0, last, flags, linkIds, &p->found, &p->failed)) p->receiver = true;
}

// Probes address 0 alone at the speed; false when the port cannot be set to it.
bool probeAtSpeed(StationPort& port, int baud, unsigned flags, const uint16_t* linkIds, Passes* p) {
    if (!devcoreSetPortSpeed(&port, baud)) return false;
    probe(port, 0, flags, linkIds, p);
    return true;
}

// The divider a radio receiver needs for 115200 baud, 0 when its kind needs none.
int receiverDivider(const DeviceRecord& r) {
    const int kind = devcoreRadioKind(&r);
    if (kind == DEVCORE_RADIO_4096) return 8;
    if (kind == DEVCORE_RADIO_2048 && r.radio.timerResolution != 0)
        return static_cast<int>(2.0 / (r.radio.timerResolution * kScanBaud) - 1.0);
    return 0;
}

// Whether the record is one of those a restore puts back: every record, or those of one port.
bool onPort(const DeviceRecord& r, const StationPort* only) {
    return only == nullptr || r.port == only;
}

void restoreReceivers(const StationPort* only) {
    const ClassList& links = devcoreClass(CLASS_LINKS);
    for (int i = 0; i < links.deviceCount; ++i) {
        DeviceRecord* r = links.devices[i];
        if (!devcoreIsReceiver(*r) || !onPort(*r, only)) continue;
        const int divider = receiverDivider(*r);
        if (divider == 0 || divider == r->radio.baudDivider) continue;
        const uint8_t value = static_cast<uint8_t>(divider);
        if (devcoreSetMemoryBlock(r, kReceiverDividerRegister, 1, &value) != 1) {
            devcoreSetError("Failed to set baud divider for %s", r->name);
            continue;
        }
        r->radio.baudDivider = value;
        if (!devcoreSetPortSpeed(r->port, kScanBaud))
            devcoreSetError("Failed to restore speed for %s", r->port->name);
    }
}

int writeBaudRegister(DeviceRecord* r, int reg) {
    const uint8_t value = VSDP_DEFAULT_BAUD_DIVISOR;
    return devcoreWriteRegisters(r, reg, 1, &value, "Failed to set baud rate for %s");
}

}  // namespace

void devcoreBringUpPort(int portIndex, unsigned flags, const uint16_t* linkIds) {
    StationPort& port = g_devcore.ports[portIndex];
    const DevcoreOpenSettings& o = g_devcore.open;
    if (!port.open) {
        if (flags & DEVCORE_OPEN_REDETECT) {
            port.status = PORT_NOTHING_FOUND;
            return;
        }
        if (!devcoreOpenPort(portIndex, kScanBaud)) {
            port.status = PORT_CANNOT_OPEN;
            return;
        }
    }
    port.status = PORT_NOT_SCANNED;
    // A GPIO board without sync port has no trigger line: nothing to drive low.
    if (devcoreHasTriggerLine() && !devcoreSetTrigger(&port, 0)) {
        port.status = PORT_LINE_FAILED;
        devcoreClosePort(&port);
        return;
    }
    waitSinceLastClose(o.boardMode ? kBoardCloseWait : kCloseWait);
    if (!devcoreSetPower(&port, 1)) {
        port.status = PORT_LINE_FAILED;
        devcoreClosePort(&port);
        return;
    }
    if (port.kind == DEVCORE_PORT_BLUETOOTH) devcoreBluetoothFastMode(portIndex);
    if ((port.kind == DEVCORE_PORT_USB_BRIDGE && !o.boardMode) || port.kind == DEVCORE_PORT_BLUETOOTH ||
        (o.boardMode && (flags & DEVCORE_OPEN_REDETECT)))
        timeutilSleep(kBridgeWait);

    Passes passes;
    // A port kept open from the last detection may run at the speed its devices were raised
    // to; they answer at 115200 once put back. A speed that cannot be set finds nothing.
    if (port.baud == kScanBaud || devcoreSetPortSpeed(&port, kScanBaud)) {
        probe(port, kLastScanAddress, flags, linkIds, &passes);
        if (!o.boardMode && passes.found == 0) probeAtSpeed(port, kSecondBaud, flags, linkIds, &passes);
        if (flags & DEVCORE_OPEN_MORE_SPEEDS)
            for (int baud : kMoreBauds)
                if (passes.found == 0 && !probeAtSpeed(port, baud, flags, linkIds, &passes)) break;
    }
    // Only after every speed: a receiver at a later one is deaf to the passes before it, and the
    // files of the devices behind it must stay for it.
    if (passes.probed && !passes.receiver) devcoreDeleteRfFiles(portIndex);

    if (passes.found > 0) {
        port.status = passes.failed ? PORT_SETUP_FAILED : PORT_DEVICES_FOUND;
    } else if (o.boardMode && portIndex == o.syncPort) {
        port.status = PORT_SYNC_INPUT;
        devcoreSetPower(&port, 0);
    } else {
        // A write failure during the probe stands; the port closes either way.
        if (port.status != PORT_LINE_FAILED) port.status = PORT_NOTHING_FOUND;
        devcoreClosePort(&port);
    }
}

void devcoreRestorePortDevices(const StationPort* only) {
    const ClassList& imus = devcoreClass(CLASS_IMUS);
    for (int i = 0; i < imus.deviceCount; ++i) {
        DeviceRecord* r = imus.devices[i];
        if (!onPort(*r, only) || !devcoreIsRadioDevice(*r) || r->modeWord == 0 ||
            devcoreActiveReply(*r).state == READ_ASLEEP)
            continue;
        int changed = 0;
        if (devcoreSetImuRate(r, 0, 0.0, &changed) != 1)
            devcoreSetError("Failed to set pull mode for %s", r->name);
    }
    restoreReceivers(only);
    ClassList& vsdp = devcoreClass(CLASS_VSDP);
    for (int i = 0; i < vsdp.deviceCount; ++i) {
        DeviceRecord* r = vsdp.devices[i];
        if (onPort(*r, only) && r->vsdp.baudSetting != VSDP_DEFAULT_BAUD_DIVISOR &&
            writeBaudRegister(r, VSDP_REG_BAUD_DIVISOR) == 1)
            r->vsdp.baudSetting = VSDP_DEFAULT_BAUD_DIVISOR;
    }
    ClassList& cameras = devcoreClass(CLASS_CAMERAS);
    for (int i = 0; i < cameras.deviceCount; ++i)
        if (onPort(*cameras.devices[i], only)) writeBaudRegister(cameras.devices[i], kCameraBaudRegister);
}

int devcoreRestoreDevices() {
    devcoreCancelPush(nullptr, 0);
    devcoreRestorePortDevices(nullptr);
    // The trigger interface of the board needs no closing here.

    // Every list is emptied, the cameras, PSECs and VSDP devices too: a later restore must not
    // write to devices of ports closed since.
    g_devcore.deviceCount = 0;
    for (ClassList& list : g_devcore.classes) {
        list.deviceCount = 0;
        list.handleCount = 0;
    }
    g_devcore.open.dio = nullptr;
    return 1;
}

int devcoreClosePorts() {
    // The recovery's port threads end first: the restore must not write to a port a thread is
    // opening or closing.
    devcoreEndPortThreads();
    devcoreRestoreDevices();
    bool closed = false;
    for (StationPort& port : g_devcore.ports) {
        if (port.open) {
            devcoreClosePort(&port);
            closed = true;
        }
    }
    if (closed) g_devcore.open.lastPortClose = timeutilNow();
    return 1;
}

int devcoreCloseAll() {
    devcoreClosePorts();
    return devcoreCloseTrace();
}

void devcoreGetPortStatus(int* portStatus) {
    if (portStatus == nullptr) return;
    const int first = g_devcore.open.firstPort;
    for (int i = 0; i < DEVCORE_PORT_STATUS_COUNT; ++i)
        portStatus[i] = i < DEVCORE_PORTS - first ? g_devcore.ports[first + i].status : PORT_BEYOND_RANGE;
}

void devcoreGetStationStatus(int* stationStatus) {
    if (stationStatus == nullptr) return;
    for (int i = 0; i < DEVCORE_STATION_COUNT; ++i) stationStatus[i] = STATION_NONE;
    const ClassList& generics = devcoreClass(CLASS_GENERICS);
    for (int i = 0; i < generics.handleCount; ++i) {
        const DeviceHandle& h = generics.handles[i];
        if (h.classType != DEVCORE_TYPE_STATION || h.record == nullptr) continue;
        const int n = h.record->stationNumber;
        if (n >= 0 && n < DEVCORE_STATION_COUNT) stationStatus[n] = h.status;
    }
    for (DevcoreClass c : {CLASS_CAMERAS, CLASS_PSECS}) {
        const ClassList& list = devcoreClass(c);
        for (int i = 0; i < list.deviceCount; ++i) {
            const int n = list.devices[i]->stationNumber;
            if (n >= 0 && n < DEVCORE_STATION_COUNT && stationStatus[n] == STATION_NONE)
                stationStatus[n] = STATION_NO_DESCRIPTOR;
        }
    }
}
