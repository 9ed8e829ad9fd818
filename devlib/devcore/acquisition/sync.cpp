// The sync inputs of the board, the raw command, and the extra sync port's trigger.
#include "devlib/devcore/acquisition/acquisition.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/serutil.h"

namespace {

// Reads the board's sync input from a serial modem line, keeps the chosen source, and passes raw
// commands and trigger levels on to the transport code. The source and ports live in the shared
// open settings, so a change of source affects the next read.
constexpr double kIssueTimeout = 0.05;

enum SyncSource { SYNC_TTL = 1, SYNC_NTSC = 2, SYNC_NONE = 3 };

}  // namespace

// The level is 0 on each failure, and also outside board mode, where the call succeeds without
// touching a port.
int devcoreReadSync(int& level) {
    level = 0;
    const DevcoreOpenSettings& o = g_devcore.open;
    if (!o.boardMode) return 1;
    if (o.syncSource == SYNC_NONE) {
        devcoreSetError("Can't read sync: %s", "no sync source");
        return 0;
    }
    if (o.syncPort < 0 || o.syncPort >= DEVCORE_PORTS || !g_devcore.ports[o.syncPort].open) {
        devcoreSetError("Can't read sync - port not open");
        return 0;
    }
    int on = 0;
    // NTSC sync is read from the RLSD line, TTL sync from DSR.
    if (o.syncSource == SYNC_NTSC) {
        if (!serutilGetRlsd(o.syncPort, &on)) {
            devcoreSetError("Failed to read NTSC sync: %s", devcoreSerialError());
            return 0;
        }
    } else if (!serutilGetDsr(o.syncPort, &on)) {
        devcoreSetError("Failed to read TTL sync: %s", devcoreSerialError());
        return 0;
    }
    level = on;
    return 1;
}

int devcoreSetSync() {
    if (!g_devcore.open.boardMode) return 1;
    devcoreSetError("Can't set sync: %s", "not supported");
    return 0;
}

int devcoreGetSyncSource(int& source) {
    source = g_devcore.open.syncSource;
    return 1;
}

// Accepts 1 to 3. SYNC_NONE is a valid choice, but in board mode later reads then fail.
int devcoreSetSyncSource(int& source) {
    if (source < SYNC_TTL || source > SYNC_NONE) {
        devcoreSetError("Illegal sync input source %d", source);
        return 0;
    }
    g_devcore.open.syncSource = source;
    return 1;
}

int devcoreIssueCommand(DeviceHandle* handle, const uint8_t* command, int n, uint8_t* reply, int d) {
    DeviceRecord* record = devcoreSlotRecord(handle, 0, 0, "Can't issue command with supplied handle", true);
    if (record == nullptr) return 0;
    // Retries are off so that a raw command is not repeated by itself; they are switched on again
    // before the result is checked, so a failure leaves them on too.
    g_devcore.switches.retry = 0;
    const int result = devcoreCommand(record, command, n, reply, d, kIssueTimeout);
    g_devcore.switches.retry = 1;
    if (result != 1) {
        devcoreSetError("Failed to issue command to %s", record->name);
        return 0;
    }
    return 1;
}

// Having no extra sync port counts as success and sets nothing.
int devcoreSyncTrigger(int level) {
    const int port = g_devcore.open.extraSyncPort;
    if (port < 0 || port >= DEVCORE_PORTS) return 1;
    return devcoreSetTrigger(&g_devcore.ports[port], level);
}

// Both ends count: ports 2 to 5 give 4.
int devcorePortCount() {
    return g_devcore.open.lastPort - g_devcore.open.firstPort + 1;
}
