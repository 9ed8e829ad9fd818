/*
 * Finds the serial ports that open and carries the command interface's raw bytes to and from one
 * of them. Probing closes each port again, so a port has to be reopened at its working rate before
 * it can be used. Sending and reading are independent: a send pauses briefly but collects no
 * answer.
 */
#include "chiptools/prottest/commandport.h"

#include <chrono>
#include <climits>
#include <thread>

#include "chiptools/prottest/commandtext.h"
#include "devlib/serutil.h"

namespace {

constexpr int kAfterSendMs = 20;

}  // namespace

std::vector<int> ProbeCommandPorts(int portsToSearch) {
    std::vector<int> found;
    for (int i = 0; i < portsToSearch; ++i) {
        // Closed first so that a port this program holds open can be opened by the probe; such a
        // port is left closed afterwards.
        serutilClose(i);
        if (serutilOpen(i, kCommandProbeBaudRate, 0) == 1) found.push_back(i);
        serutilClose(i);
    }
    return found;
}

bool ReopenCommandPort(int port, int baudRate) {
    serutilClose(port);
    return serutilOpen(port, baudRate, 0) == 1;
}

bool SendCommandBytes(int port, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
    // Only a result of 1 counts as sent; the pause follows either way.
    const bool sent = serutilSendBuffer(port, bytes.data(), static_cast<int>(bytes.size()), 0) == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kAfterSendMs));
    return sent;
}

std::string ReadCommandResponse(int port) {
    uint8_t buffer[kCommandResponseMaxBytes];
    int got = 0;
    serutilRead(port, buffer, kCommandResponseMaxBytes, &got);
    // Keeps the conversion inside the buffer when the count makes no sense.
    if (got < 0 || got > kCommandResponseMaxBytes) got = 0;
    return BytesToHexText(buffer, got);
}
