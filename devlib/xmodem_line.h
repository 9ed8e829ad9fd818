// Byte-level line handling of the XMODEM transfers (private to xmodem).
#pragma once

#include <atomic>
#include <cstdint>

#include "devlib/xmodem.h"

namespace xmodem {

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18, CRC_REQUEST = 'C';
constexpr uint8_t FILL = 0x1A;

// The next byte within the time limit, or -1; while abandon (when given) is set, -1 also once
// nothing has come for XMODEM_ABANDONED_QUIET_MS since quietSince (on the monotonic clock; the
// wait's start when not given).
int waitByte(int port, int milliseconds, const std::atomic<int>* abandon = nullptr, double quietSince = -1);
// Drops input until the line is quiet for 250 ms, and never longer than 3 s, so a peer that keeps
// sending cannot hold the transfer.
void flush(int port);
void send(int port, const uint8_t* data, int length);
void sendByte(int port, uint8_t byte);
// Three CAN bytes: the transfer is abandoned.
void cancel(int port);

}  // namespace xmodem
