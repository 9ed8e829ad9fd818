/*
 * Runs a thread that reads the serial port, finds packets in the byte stream and appends the
 * accepted ones to the shared buffer. start ends an earlier thread before launching a new one, and
 * body loops until run_ is cleared, the port closes or the line hangs up. Bytes of an incomplete
 * packet stay in the local buffer and are joined by the next read.
 */
#include "chiptools/viewer/StreamReceiver.h"

#include <cstring>
#include <memory>

#include "chiptools/common/PortProbe.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/packets.h"
#include "platform/clock.h"

namespace sxview {

namespace {
// Empty reads between two checks of the line: about every 30 ms of silence.
constexpr int kEmptyReadsPerLineCheck = 30;
}  // namespace

StreamReceiver::~StreamReceiver() {
    stopAndJoin();
}

void StreamReceiver::start(const ReceiverSettings& settings, std::function<bool()> portOpen,
                           std::function<void()> lineLost) {
    // The old thread has to end first: assigning to a joinable std::thread terminates the program.
    stopAndJoin();
    notConnected_ = false;
    run_ = true;
    thread_ = std::thread([this, settings, portOpen = std::move(portOpen), lineLost = std::move(lineLost)] {
        body(settings, portOpen, lineLost);
    });
}

void StreamReceiver::stopAndJoin() {
    // The thread looks at the flag between steps, so join can wait for a read or a sleep to
    // finish.
    run_ = false;
    if (thread_.joinable()) thread_.join();
}

void StreamReceiver::body(ReceiverSettings s, std::function<bool()> portOpen,
                          std::function<void()> lineLost) {
    buffer_.clear();
    // Catches a stop requested before the thread got this far.
    if (!run_) return;
    auto local = std::make_unique<uint8_t[]>(kLocalBuffer);
    const int L = s.length;
    int pos = 0;
    int misses = 0;  // offsets refused since the last accepted packet, modulo L
    bool first = true;
    int emptyReads = 0;
    while (portOpen()) {
        int got = 0;
        if (!serutilRead(s.port, local.get() + pos, kReadChunk, &got)) {
            platform::sleepSeconds(0.002);
        } else if (got == 0) {
            if (++emptyReads >= kEmptyReadsPerLineCheck) {
                emptyReads = 0;
                if (LineHungUp(s.port)) {
                    // Runs on the receive thread, so the callback must not call stopAndJoin, which
                    // would make the thread wait for itself.
                    if (lineLost) lineLost();
                    break;
                }
            }
            platform::sleepSeconds(0.001);
        } else {
            emptyReads = 0;
            const int end = pos + got;
            int o = 0;
            // Needs a whole packet at o. With L = 20, 5 bytes kept and 40 read, end is 45; packets
            // at 0 and 20 leave o at 40 and 5 bytes over.
            while (o <= end - L) {
                if (!run_) return;
                if (CheckPacket(local.get() + o, s.header, s.type, L)) {
                    misses = 0;
                    // The result is not used: the buffer itself counts a packet that does not fit.
                    buffer_.append(local.get() + o, L);
                    dataReceived_ = true;
                    // Refused offsets before the first good packet are not counted, as reading may
                    // begin in mid-packet.
                    first = false;
                    o += L;
                    continue;
                }
                // One count per lost stretch: the first refused offset after a good packet, and
                // again every L offsets while no packet is found.
                if (misses == 0 && !first) {
                    ++badChecksums_;
                    serutilRxFlush(s.port);
                }
                if (++misses == L) misses = 0;
                // Moves on by one byte, so that packet alignment is found again after lost or
                // damaged bytes.
                ++o;
            }
            pos = end - o;
            if (pos > L) {
                ++badChecksums_;
                serutilRxFlush(s.port);
                pos = 0;
                continue;
            }
            // The kept tail can overlap its new place, so memcpy would not do.
            std::memmove(local.get(), local.get() + o, static_cast<size_t>(pos));
            platform::sleepSeconds(0.002);
        }
        if (!run_) return;
    }
    // Reached when the port closed or the line hung up; a stop seen inside the loop returns
    // without setting this.
    notConnected_ = true;
    run_ = false;
}

}  // namespace sxview
