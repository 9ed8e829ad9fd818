/*
 * Finds serial ports by trial opening, and takes a failed receive count as a lost line.
 */
#include "chiptools/common/PortProbe.h"

#include "devlib/serutil.h"

std::vector<int> ProbeSerialPorts(int portsToSearch) {
    std::vector<int> found;
    for (int i = 0; i < portsToSearch; ++i) {
        // Closing first lets a port the program already holds be probed; its user must reopen it
        // afterwards.
        serutilClose(i);
        if (serutilOpen(i, kPortProbeBaudRate, 0) == 1) found.push_back(i);
        serutilClose(i);
    }
    return found;
}

bool LineHungUp(int port) {
    int count = 0;
    return serutilRxCount(port, &count) == 0;
}
