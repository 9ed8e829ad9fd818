// The threads that close and reopen a Bluetooth port during a recovery (a Bluetooth open takes
// up to four tries half a second apart, a close pauses half a second: the acquisition does not
// wait for either), and their end when the core closes.
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/serutil.h"
#include "devlib/threadutil.h"

unsigned devcoreReopenThread(void* argument) {
    StationPort* port = static_cast<StationPort*>(argument);
    if (threadStopRequested()) return 0;
    if (serutilOpen(port->index, port->baud, 1) != 1) return 0;
    // The core closed meanwhile: nobody would take the port over, so it must not stay open.
    if (threadStopRequested()) {
        serutilClose(port->index);
        return 0;
    }
    port->reopen.result = 1;
    return 1;
}

unsigned devcoreCloseThread(void* argument) {
    const StationPort* port = static_cast<const StationPort*>(argument);
    serutilClose(port->index);
    return 1;
}

void devcoreEndPortThreads() {
    for (StationPort& port : g_devcore.ports) {
        if (port.reopen.thread == nullptr) continue;
        threadKill(port.reopen.thread);
        port.reopen.thread = nullptr;
        // A reopen that got through before it was stopped leaves the serial port open behind a
        // port record that says closed.
        if (!port.open && port.reopen.result) serutilClose(port.index);
        port.reopen.result = 0;
    }
}
