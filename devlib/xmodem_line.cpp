/*
 * Polls the serial port for the transfers: timed waits for one byte, draining of input, and
 * sending.
 */
#include "devlib/xmodem_line.h"

#include "devlib/serutil.h"
#include "platform/clock.h"

namespace xmodem {

// Waits are measured on the monotonic clock, so a transfer also ends before the library's time
// base is chosen.
int waitByte(int port, int milliseconds, const std::atomic<int>* abandon, double quietSince) {
    const double start = platform::monotonicSeconds();
    const double deadline = start + milliseconds / 1000.0;
    // A caller may pass an earlier time so that silence adds up across waits: 80 ms quiet
    // beforehand leaves about 20 ms here once abandoned.
    if (quietSince < 0) quietSince = start;
    while (true) {
        unsigned char byte = 0;
        int got = 0;
        // A failed read looks like a timeout to the caller.
        if (!serutilReadByte(port, &byte, &got)) return -1;
        if (got) return byte;
        const double now = platform::monotonicSeconds();
        if (now >= deadline) return -1;
        if (abandon && *abandon && now - quietSince >= XMODEM_ABANDONED_QUIET_MS / 1000.0) return -1;
        platform::sleepSeconds(0.001);
    }
}

void flush(int port) {
    const double giveUp = platform::monotonicSeconds() + 3.0;
    double quietUntil = platform::monotonicSeconds() + 0.25;
    uint8_t sink[512];
    while (true) {
        int got = 0;
        if (!serutilRead(port, sink, sizeof sink, &got)) return;
        double now = platform::monotonicSeconds();
        // Each arrival restarts the 250 ms, but giveUp stays fixed.
        if (got > 0) quietUntil = now + 0.25;
        if (now >= quietUntil || now >= giveUp) return;
        if (got == 0) platform::sleepSeconds(0.001);
    }
}

void send(int port, const uint8_t* data, int length) {
    serutilSendBuffer(port, data, length, 0);
}

void sendByte(int port, uint8_t byte) {
    serutilSendByte(port, byte, 0);
}

void cancel(int port) {
    // The transfers here take two CANs in a row as a cancel, so one may be lost.
    const uint8_t cans[3] = {CAN, CAN, CAN};
    send(port, cans, 3);
}

}  // namespace xmodem
