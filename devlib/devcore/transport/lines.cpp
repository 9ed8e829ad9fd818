// The lines of a port: trigger (RTS, or nothing on the GPIO board), power (DTR, or the board's
// power pins), and the flush and speed change of one port.
#include <cstdint>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/gpio.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kPulseSeconds = 0.00012;
constexpr double kInvertedPowerWait = 3.0;
constexpr double kSpeedSettle = 0.05;
constexpr int kInvertedPowerPort = 4;

// Power pins of the board by port slot: one table for one port per unit, one for more.
constexpr uint32_t kPowerMasks[2][6] = {
    {0x10001, 0x20002, 0x40004, 0x80008, 0x400020, 0x100010},
    {0x10001, 0x20002, 0, 0, 0x400020, 0x100010},
};
constexpr uint32_t kPowerOffExtra = 0x180;  // switched off with the pin 0x400000

bool gpioBoard() {
    return g_devcore.open.sdpHardware == 2;
}

// The board's GPIO back end offers no trigger line; with a sync port the trigger is its RTS.
bool noTriggerLine() {
    return gpioBoard() && g_devcore.open.syncPort < 0;
}

int setRts(StationPort& port, int level) {
    if (!port.open || !port.triggerEnabled) return 1;
    if (serutilSetRts(port.index, level)) return 1;
    devcoreSetError("Error asserting trigger for %s (%s)", port.name, devcoreSerialError());
    return 0;
}

// The trigger on the port given, or on the sync port (board mode) or every port of the range.
int setTriggerLines(StationPort* port, int level) {
    if (port) return setRts(*port, level);
    const DevcoreOpenSettings& o = g_devcore.open;
    if (o.boardMode)
        return o.syncPort >= 0 && o.syncPort < DEVCORE_PORTS ? setRts(g_devcore.ports[o.syncPort], level) : 1;
    for (int i = o.firstPort; i <= o.lastPort && i < DEVCORE_PORTS; ++i)
        if (i >= 0 && !setRts(g_devcore.ports[i], level)) return 0;
    return 1;
}

}  // namespace

int devcoreHasTriggerLine() {
    return noTriggerLine() ? 0 : 1;
}

int devcoreSetTrigger(StationPort* port, int level) {
    if (noTriggerLine()) {
        gpioNotSupported();
        devcoreSetError("Error setting trigger");
        return 0;
    }
    return setTriggerLines(port, level);
}

int devcoreTriggerLowForSend() {
    // Nothing to drive on a board whose trigger has no line: every send would fail otherwise.
    if (noTriggerLine()) return 1;
    return setTriggerLines(nullptr, 0);
}

int devcoreToggleTrigger(StationPort* port) {
    if (noTriggerLine()) {
        gpioNotSupported();
        devcoreSetError("Error toggling trigger");
        return 0;
    }
    if (!devcoreSetTrigger(port, 1)) {
        devcoreSetError("Error toggling trigger");
        return 0;
    }
    timeutilSleep(kPulseSeconds);
    if (!devcoreSetTrigger(port, 0)) {
        devcoreSetError("Error toggling trigger");
        return 0;
    }
    return 1;
}

int devcoreSetPower(StationPort* port, int on) {
    if (gpioBoard()) {
        const int slot = port->index - g_devcore.open.firstPort;
        if (slot < 0 || slot > 5) return 1;
        uint32_t mask = kPowerMasks[g_devcore.open.portsPerUnit <= 1 ? 0 : 1][slot];
        if ((mask & 0x400000) && !on) mask |= kPowerOffExtra;
        if (!gpioSetOutputs(mask, on ? 0xFFFFFFFFu : 0u)) {
            devcoreSetError("Error setting power for %s (%s)", port->name, gpioLastError());
            return 0;
        }
        return 1;
    }
    int level = on ? 1 : 0;
    if (g_devcore.open.boardMode && port->index == kInvertedPowerPort &&
        port->kind != DEVCORE_PORT_USB_BRIDGE && port->kind != DEVCORE_PORT_PCI3) {
        level = !level;
        if (on) timeutilSleep(kInvertedPowerWait);
    }
    if (port->kind == DEVCORE_PORT_BLUETOOTH) return 1;
    if (!serutilSetDtr(port->index, level)) {
        devcoreSetError("Error setting DTR for %s (%s)", port->name, devcoreSerialError());
        return 0;
    }
    return 1;
}

int devcoreFlushPort(StationPort* port) {
    if (!serutilRxFlush(port->index)) {
        devcoreSetError("Failed to flush %s (%s)", port->name, devcoreSerialError());
        return 0;
    }
    port->held = 0;
    return 1;
}

int devcoreSetPortSpeed(StationPort* port, int baud) {
    if (!serutilSetSpeed(port->index, baud) && !serutilSetSpeed(port->index, baud)) return 0;
    timeutilSleep(kSpeedSettle);
    const int flushed = devcoreFlushPort(port);
    port->baud = baud;
    port->charTime = 10.0 / baud;
    return flushed;
}
