/*
 * Wraps the serial layer for the bootloader exchanges: sending, timed gathering of replies, and
 * closing, reopening or flushing the port. The port number is loaded from g_sxPort anew for each
 * serial call.
 */
#include "chiptools/firmware/BootloaderLink.h"

#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "platform/clock.h"

bool SendToChip(const uint8_t* bytes, int length, bool wait) {
    return serutilSendBuffer(g_sxPort.load(), bytes, length, wait ? 1 : 0) == 1;
}

bool SendToChip(const VsdpFrame& frame, bool wait) {
    return SendToChip(frame.data(), frame.size(), wait);
}

int GatherReply(uint8_t* buffer, int n, int polls, double since) {
    int have = 0;
    const double start = since >= 0 ? since : platform::monotonicSeconds();
    for (int i = 1; i <= polls && have < n; ++i) {
        platform::sleepUntilPrecisely(start + i * 0.001);
        // A failed or empty read leaves got at 0 and just uses up one poll. Asking for n - have
        // keeps the read inside the buffer: with 2 of 3 bytes held, one more may be stored.
        int got = 0;
        serutilRead(g_sxPort.load(), buffer + have, n - have, &got);
        if (got > 0) have += got;
    }
    return have;
}

bool ReopenChipPort(int baudRate) {
    serutilClose(g_sxPort.load());
    return serutilOpen(g_sxPort.load(), baudRate, 0) == 1;
}

void CloseChipPort() {
    serutilClose(g_sxPort.load());
}

void DiscardChipInput() {
    serutilRxFlush(g_sxPort.load());
}

BootReply BootReplyOf(uint8_t status) {
    VsdpFrame reply = vsdpBootReply(status);
    BootReply r{};
    for (int i = 0; i < VSDP_REPLY_BOOT; ++i) r.bytes[i] = reply.bytes[i];
    return r;
}
