#include "chiptools/common/ReplyReaders.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "app/routines/FrameChecksum.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"

namespace {

// A reply usually comes within a fraction of a millisecond: for the first empty reads the reader
// only yields. After that it sleeps, the pauses growing so that a long wait (up to 5 s for the
// built-in test) does not hold a core. Time is the platform's clock, so a test clock runs the
// limit exactly.
constexpr int kYieldReads = 100;
constexpr double kFirstPause = 50e-6;
constexpr double kLongestPause = 1e-3;
// Longer than any reply of the chip (the calibration block's 10 bytes).
constexpr int kLongestReply = 64;

enum class Gathered { Complete, TimedOut, ReadFailed };

// Reads into buffer until n bytes have come. After each read, more than limitMs since the start
// ends the gathering as timed out, even when that read completed the reply.
Gathered gather(uint8_t* buffer, int n, int limitMs) {
    const int port = g_sxPort;
    const double start = platform::monotonicSeconds();
    const double limit = limitMs / 1000.0;
    double pause = kFirstPause;
    int emptyReads = 0;
    int have = 0;
    while (have < n) {
        int got = 0;
        if (!serutilRead(port, buffer + have, n - have, &got)) return Gathered::ReadFailed;
        have += got;
        if (platform::monotonicSeconds() - start > limit) return Gathered::TimedOut;
        if (have >= n) break;
        if (got > 0) {
            pause = kFirstPause;
            emptyReads = 0;
        } else if (++emptyReads <= kYieldReads) {
            std::this_thread::yield();
        } else {
            platform::sleepSeconds(pause);
            pause = std::min(pause * 2, kLongestPause);
        }
    }
    return Gathered::Complete;
}

}  // namespace

int CheckReply(const uint8_t* expected, int n, int timeLimitMs) {
    if (n <= 0) return -1;
    uint8_t received[kLongestReply];
    if (n > kLongestReply) return -1;
    if (timeLimitMs <= 0) {
        int got = 0;
        if (!serutilRead(g_sxPort, received, n, &got) || got < n) return -1;
    } else if (gather(received, n, timeLimitMs) != Gathered::Complete) {
        return -1;
    }
    return std::memcmp(received, expected, static_cast<size_t>(n)) == 0 ? 1 : -2;
}

int CheckReplyEither(const uint8_t* first, const uint8_t* second, int n, int timeLimitMs) {
    if (n <= 0) return -1;
    uint8_t received[kLongestReply];
    if (n > kLongestReply) return -1;
    if (gather(received, n, std::max(timeLimitMs, 0)) != Gathered::Complete) return -1;
    if (std::memcmp(received, second, static_cast<size_t>(n)) == 0) return -3;
    if (std::memcmp(received, first, static_cast<size_t>(n)) != 0) return -2;
    return 1;
}

int ReadRegisterReply(uint8_t* buffer, int n, int timeLimitMs) {
    if (n <= 0) return -1;
    const int port = g_sxPort;
    if (gather(buffer, n, std::max(timeLimitMs, 0)) != Gathered::Complete) {
        serutilRxFlush(port);
        return -1;
    }
    serutilRxFlush(port);
    const bool echoRight = buffer[0] == vsdpAddressCommand(g_sxAddress, VSDP_CMD_GET_REGISTER);
    return echoRight && IsFrameChecksumValid(buffer, n) ? 1 : -2;
}
