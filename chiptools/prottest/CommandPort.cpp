/*
 * Wraps the serial layer for the command interface: a port is reopened at a given rate, bytes go
 * out with a short pause after them, and what has arrived comes back as hex text.
 */
#include "chiptools/prottest/CommandPort.h"

#include <climits>

#include "chiptools/prottest/CommandText.h"
#include "devlib/serutil.h"
#include "platform/clock.h"

namespace {

constexpr int kAfterSendMs = 20;

}  // namespace

bool ReopenCommandPort(int port, int baudRate) {
    serutilClose(port);
    return serutilOpen(port, baudRate, 0) == 1;
}

bool SendCommandBytes(int port, const std::vector<uint8_t>& bytes) {
    // The serial layer takes an int count, which a larger size would not fit.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
    const bool sent = serutilSendBuffer(port, bytes.data(), static_cast<int>(bytes.size()), 0) == 1;
    platform::sleepMilliseconds(kAfterSendMs);
    return sent;
}

std::string ReadCommandResponse(int port) {
    uint8_t buffer[kCommandResponseMaxBytes];
    int got = 0;
    serutilRead(port, buffer, kCommandResponseMaxBytes, &got);
    // A count outside the buffer becomes 0, so BytesToHexText never reads past the end.
    if (got < 0 || got > kCommandResponseMaxBytes) got = 0;
    return BytesToHexText(buffer, got);
}
