/*
 * Runs one bootloader request as a bounded loop: send, sleep, then one read with a limit of 0, so
 * the sleep before it is the chip's time to answer.
 */
#include "chiptools/firmware/SendUntilAcknowledged.h"

#include "app/shared/StatusLines.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/firmware/BootloaderLink.h"
#include "platform/clock.h"

int SendUntilAcknowledged(const VsdpFrame& request, bool sendWait, uint8_t ackStatus, int tries, int waitMs,
                          const MissedTry& onMiss) {
    const BootReply ack = BootReplyOf(ackStatus);
    // Stays -1 when tries is 0 or less, so a call that sends nothing reads as no reply.
    int result = -1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (!SendToChip(request, sendWait)) {
            g_statusLines.set(17, kPortErrorText);
            return kRequestNotSent;
        }
        platform::sleepMilliseconds(waitMs);
        result = CheckReply(ack.bytes, VSDP_REPLY_BOOT, 0);
        if (result == 1) return 1;
        if (onMiss) onMiss(attempt, result);
    }
    return result;
}
