/*
 * Finds serial ports by opening each index in turn, and words the count for the message box.
 */
#include "stations/utilities/PortDetection.h"

#include "devlib/serutil.h"

std::vector<int> OpenablePorts(int count, int baudRate, bool closeFirst) {
    std::vector<int> found;
    for (int i = 0; i < count; ++i) {
        if (closeFirst) serutilClose(i);
        if (serutilOpen(i, baudRate, 0) != 1) continue;
        // Indexes are 0-based, so 0 stands for COM1.
        found.push_back(i);
        // Closed at once, so a caller can open the port itself afterwards.
        serutilClose(i);
    }
    return found;
}

int CountSerialPorts() {
    return static_cast<int>(OpenablePorts(kDetectPortCount, kDetectBaudRate, false).size());
}

std::string DetectedPortsText(int count) {
    return "Detected " + std::to_string(count) + " Serial Ports.";
}
