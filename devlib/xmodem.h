// XMODEM transfers over a serutil port: a receiver of 128- and 1024-byte blocks (CRC-16 or
// 8-bit checksum, chosen by its first request) and a sender of 1024-byte blocks, with a
// progress percentage. One transfer at a time.
#pragma once

#include <atomic>
#include <cstdint>

// Results besides a byte count.
inline constexpr int XMODEM_CANCELLED = -1;   // the peer sent CAN CAN
inline constexpr int XMODEM_NO_START = -2;    // no block (receive) or request (send) in time
inline constexpr int XMODEM_TOO_MANY = -3;    // receive: a block repeated or rejected too often
inline constexpr int XMODEM_REFUSED = -4;     // send: a block refused 25 times
inline constexpr int XMODEM_NO_END_ACK = -5;  // send: the end of the transfer was not acknowledged
inline constexpr int XMODEM_OVERRUN = -6;     // receive: the sender went on far past the buffer
inline constexpr int XMODEM_ABANDONED = -7;   // receive: abandoned, and no sound block came

// A sender that sends nothing for this long while its receive is abandoned has stopped: one
// that is sending answers within a few character times.
inline constexpr int XMODEM_ABANDONED_QUIET_MS = 100;

// Receives a transfer from the port into buffer (room for size bytes); data beyond size is
// acknowledged and dropped, up to 64 KiB past it. expectedLength only drives the progress.
// Returns the number of bytes stored, or XMODEM_CANCELLED, XMODEM_NO_START, XMODEM_TOO_MANY (25
// repeats of the last block, or 10 rejected blocks in a row), XMODEM_OVERRUN (the sender went on
// more than 64 KiB past the buffer; the transfer is cancelled). While abandon (when given) is set,
// by any thread, no request is sent (no 'C' or NAK, not even for a damaged block), and a sender
// silent for 100 ms, or a block that cannot be taken, is given up (the transfer cancelled,
// XMODEM_ABANDONED); a sender that keeps sending sound blocks is received to the end.
int xmodemReceive(int port, uint8_t* buffer, int size, int expectedLength,
                  const std::atomic<int>* abandon = nullptr);

// Sends length bytes in 1024-byte blocks, the last padded with 0x1A and zeros (a length that is
// a multiple of 1024 gets one more block of padding). Returns the bytes sent (1024 per block), or
// XMODEM_CANCELLED, XMODEM_NO_START, XMODEM_REFUSED or XMODEM_NO_END_ACK.
int xmodemSend(int port, const uint8_t* data, int length);

// Progress of the current or last transfer, 0..100.
int xmodemProgress();

// CRC-16/XMODEM (polynomial 0x1021, initial 0) of length bytes.
uint16_t xmodemCrc16(const uint8_t* data, int length);
