// Opening and closing one port of the scan.
#include <cstdio>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/serutil.h"

// Opening resets the port's entry in g_devcore.ports before trying the serial port, and sets open
// only on success; index 0 becomes COM1, and charTime is ten bit times, about 1.04 ms at 9600
// baud. Closing cuts power first, while the port can still be used.
int devcoreOpenPort(int portIndex, int baud) {
    if (portIndex < 0 || portIndex >= DEVCORE_PORTS || baud <= 0) return 0;
    StationPort& port = g_devcore.ports[portIndex];
    port = StationPort{};
    std::snprintf(port.name, sizeof port.name, "COM%d", portIndex + 1);
    port.index = portIndex;
    port.baud = baud;
    port.charTime = 10.0 / baud;
    port.triggerEnabled = 1;
    if (!serutilOpen(portIndex, baud, 1)) return 0;
    port.kind = serutilPortKind(portIndex, 1);
    port.open = 1;
    return 1;
}

void devcoreClosePort(StationPort* port) {
    if (port->open) {
        devcoreSetPower(port, 0);
        serutilClose(port->index);
    }
    port->open = 0;
}
