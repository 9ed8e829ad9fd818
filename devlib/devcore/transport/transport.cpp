// Command transport: one frame to one device, its reply gathered from the port's buffer without
// blocking, the blocking wait and the command with retries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kPollSeconds = 0.001;
constexpr double kQueuedWaitSeconds = 0.0001;  // a queued wait waits on the port, never spins
constexpr double kGapSeconds = 0.0001;         // old firmware needs this after its last reply
constexpr double kPlainTimeout = 0.1;

// Whether a reply check failure or time-out reaches the last-error text.
bool reporting(unsigned traceFlag) {
    return g_devcore.switches.report || (g_devcore.texts.traceFlags & traceFlag);
}

// Old firmware of unidentified devices, the second kind of hub and the delay timer misses a
// command that follows its reply too closely.
bool needsGap(const DeviceRecord& r) {
    return r.frame.type == DEVCORE_TYPE_UNKNOWN || (devcoreIsHub2(r) && r.build <= 19) ||
           (devcoreIsDelayTimer(r) && r.build <= 5);
}

// The failed reply at the offset of the port's buffer as the SERREP trace line shows it.
void traceFailedReply(const DeviceRecord& r, const DevcoreFrameTarget& layout, int d, int offset) {
    const StationPort& port = *r.port;
    const uint8_t* rx = port.rx + offset;
    const int held = port.held - offset;
    if (held <= 0) {
        devcoreTrace("SERREP ", "Nothing received");
        return;
    }
    const int header = devcoreReplyHeaderSize(layout, r.expectedEcho);
    const int total = devcoreReplyLength(layout, r.expectedEcho, d);
    std::string line;
    char part[16];
    auto add = [&](const char* format, int value) {
        std::snprintf(part, sizeof part, format, value);
        line += part;
    };
    auto byteAt = [&](int i) { return i < held ? rx[i] : -1; };
    add("p:%x ", port.index + 1);
    int i = 0;
    if (header == 5) {
        const char* formats[4] = {"l:%02x:", "%02x ", "i:%02x:", "%02x "};
        for (; i < 4 && i < held; ++i) add(formats[i], byteAt(i));
    }
    if (i < held) add("h:%02x ", byteAt(i++));
    for (; i < header + d && i < held; ++i) add("%02x ", byteAt(i));
    if (held >= total && i < total) {
        line += "c";
        for (; i < total; ++i) add(":%02x", byteAt(i));
    }
    devcoreTrace("SERREP ", "%s", line.c_str());
}

// The send of devcoreSendCommand and devcoreSendCommandNoWait: with waitForLine the frame has
// left the port when it returns.
int sendFrame(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout, int waitForLine) {
    if (command == nullptr || n < 1 || n > DEVCORE_MAX_COMMAND) {
        devcoreSetError("Command length out of range");
        return 0;
    }
    if (d < -1 || d > DEVCORE_MAX_REPLY_DATA) {
        devcoreSetError("Reply length out of range");
        return 0;
    }
    // The builder keeps only the low four bits: a larger code would become another command.
    if (command[0] > DEVCORE_CMD_LAST) {
        devcoreSetError("Command code out of range");
        return 0;
    }
    StationPort& port = *record->port;
    {
        // A frame the builder refuses (a linked frame over its 7-bit length) is refused before
        // anything else happens; the dry run leaves the record's notes as they are.
        DevcoreFrameTarget probe = record->frame;
        uint8_t scratch[DEVCORE_BUFFER_SIZE];
        int length = 0;
        if (!devcoreBuildFrame(probe, command, n, scratch, sizeof scratch, &length, nullptr)) {
            devcoreSetError("Command length out of range");
            return 0;
        }
    }
    if (port.replyPending && !port.queued) {
        if (record->modeWord == 0 && record->autoComplete && record->replyPending) {
            devcoreWaitReply(record, nullptr);
        } else if (record->replyPending) {
            devcoreSetError("Reply pending for %s", record->name);
            return 0;
        }
        port.replyPending = 0;
    }
    const int result = devcoreTriggerLowForSend() ? 1 : 0;
    int frameLength = 0;
    uint8_t echo = 0;
    devcoreBuildFrame(record->frame, command, n, port.tx, sizeof port.tx, &frameLength, &echo);
    const double gap = devcoreSendAllowedAt(record) - timeutilNow();
    if (gap > 0) timeutilSleep(gap);
    if (!port.queued && !devcoreFlushPort(&port)) return 0;
    if (!serutilSendBuffer(port.index, port.tx, frameLength, waitForLine)) {
        ++port.writeErrors;
        if (port.kind != DEVCORE_PORT_BLUETOOTH || (g_devcore.texts.traceFlags & DEVCORE_TRACE_TIMEOUTS))
            devcoreSetError("Write failed on %s (%s)", port.name, devcoreSerialError());
        return 0;
    }
    // The reply's time-out runs from the estimated end of the frame on the line.
    if (d != -1)
        devcoreSetReplyPending(record, echo, d, timeout, timeutilNow() + frameLength * port.charTime);
    return result;
}

}  // namespace

void devcoreReportTimeout(const DeviceRecord& record, double elapsed) {
    if ((g_devcore.switches.report && !record.autoComplete) ||
        (g_devcore.texts.traceFlags & DEVCORE_TRACE_TIMEOUTS))
        devcoreSetError("Reply timed out for %s (%d ms)", record.name,
                        static_cast<int>(std::lround(elapsed * 1000.0)));
}

void devcoreSetReplyPending(DeviceRecord* record, uint8_t echo, int d, double timeout, double sendEnd) {
    const DevcoreSwitches& sw = g_devcore.switches;
    record->port->replyPending = 1;
    record->replyPending = 1;
    record->expectedEcho = echo;
    record->expectedLength = d;
    record->sendEnd = sendEnd;
    double stored = timeout;
    if (!sw.highResTime) {
        stored = kPlainTimeout;
    } else if (timeout < 1.0) {
        if (record->port->kind == DEVCORE_PORT_BLUETOOTH) stored *= 20;
        stored *= sw.timingMultiplier;
    }
    record->replyTimeout = stored;
}

double devcoreSendAllowedAt(const DeviceRecord* record) {
    return needsGap(*record) ? record->receiveTime + kGapSeconds : 0.0;
}

int devcoreSendCommand(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout) {
    return sendFrame(record, command, n, d, timeout, 1);
}

int devcoreSendCommandNoWait(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout) {
    return sendFrame(record, command, n, d, timeout, 0);
}

namespace {

// devcoreReadReply for a reply that begins at the offset of the port's buffer (past the frames
// other devices pushed ahead of it); while undecided (the bytes there may still become another
// device's frame) it is not complete, and only its time-out runs.
int readReplyAt(DeviceRecord* record, int offset, int d, bool undecided, int* headerSize, int* total) {
    StationPort& port = *record->port;
    const int header = devcoreReplyHeaderSize(record->frame, record->expectedEcho);
    const int length = devcoreReplyLength(record->frame, record->expectedEcho, d);
    if (headerSize) *headerSize = header;
    if (total) *total = length;
    const int end = offset + length;

    int result = 98;
    if (!undecided && port.held >= end) {
        result = 1;
    } else if (length > DEVCORE_BUFFER_SIZE) {
        devcoreSetError("Command too long");
        result = 0;
    } else if (!record->replyPending) {
        devcoreSetError("Reply not pending for %s", record->name);
        result = 0;
    } else {
        int got = 0;
        if (!undecided && !devcoreGatherInput(&port, end, &got)) {
            devcoreSetError("Read failed for %s (%s)", record->name, devcoreSerialError());
            result = 0;
        } else {
            const double now = timeutilNow();
            if (!undecided && port.held == end) {
                record->receiveTime = now;
                result = 1;
            } else if (!undecided && port.held > end) {
                devcoreSetError("Read count mismatch for %s", record->name);
                result = 0;
            } else {
                const double elapsed = now - record->sendEnd;
                // An empty buffer is given up as soon as the whole reply could no longer arrive
                // in time; a started one when nothing more came after its time-out.
                const bool timedOut =
                    (port.held == offset && elapsed > record->replyTimeout - length * port.charTime) ||
                    (got == 0 && elapsed > record->replyTimeout);
                if (timedOut) {
                    result = 99;
                    devcoreReportTimeout(*record, elapsed);
                }
            }
        }
    }
    if (!port.queued) {
        if (result != 98) port.replyPending = 0;
        if (result == 99 || result == 0) record->replyPending = 0;
    }
    if (result != 98) record->frame.shortReply = 0;
    return result;
}

// Whether the record's pending reply stands whole at the head of its port's buffer with its
// checks right; then *data points at its data and *layout holds the link id it carried. Reads
// what the port has, as far as the reply goes; takes nothing.
bool replyAtHead(const DeviceRecord& record, DevcoreFrameTarget* layout, const uint8_t** data) {
    StationPort& port = *record.port;
    DevcoreFrameTarget checked = *layout;
    const int length = devcoreReplyLength(checked, record.expectedEcho, record.expectedLength);
    int got = 0;
    if (length > DEVCORE_BUFFER_SIZE || !devcoreGatherInput(&port, length, &got)) return false;
    if (port.held < length || !devcoreCheckReply(checked, record.expectedEcho, port.rx, length,
                                                 record.expectedLength, data, nullptr))
        return false;
    *layout = checked;
    return true;
}

// A failed check that does not end the wait: 98 within the reply's time-out, else 99 (reported).
int waitOnWithinTimeout(const DeviceRecord& record) {
    const double elapsed = timeutilNow() - record.sendEnd;
    if (elapsed <= record.replyTimeout) return DEV_PENDING;
    devcoreReportTimeout(record, elapsed);
    return DEV_TIMEOUT;
}

// Where a reply is looked for on a queued port.
enum class ReplyPlace {
    Head,                  // at the head alone: the frame the port service takes there
    BehindOthers,          // behind the whole frames other devices pushed ahead of it
    BehindOthersOrSample,  // there, where the record's own pushed sample answers as well
};

// devcoreReceiveReply with the reply looked for at its place. With the sample answering, the
// record's own pushed sample at the reply's place answers as well and is left for the reads, and
// a byte that begins neither is passed over without a report until the reply's time-out.
int receive(DeviceRecord* record, uint8_t* data, ReplyPlace place) {
    StationPort& port = *record->port;
    const int d = record->expectedLength;
    // The layout is the one the send chose; reading the reply ends its short-reply note.
    DevcoreFrameTarget layout = record->frame;
    // On a queued port the reply comes behind what other devices pushed before it, which stays
    // in the buffer for the port service to give them.
    const bool sampleAnswers = place == ReplyPlace::BehindOthersOrSample;
    const uint8_t* replyData = nullptr;
    const bool lookBehind = port.queued && place != ReplyPlace::Head;
    const bool checkedAtHead = lookBehind && replyAtHead(*record, &layout, &replyData);
    int at = 0;
    bool undecided = false;
    if (lookBehind && !checkedAtHead) {
        undecided = devcoreFramesAhead(record, &at) == DEV_PENDING;
        if (sampleAnswers && !undecided) {
            const int own = devcoreOwnSampleAt(record, at);
            if (own == 1) return 1;
            undecided = own == DEV_PENDING;
        }
    }
    int total = 0;
    int result = readReplyAt(record, at, d, undecided, nullptr, &total);
    bool checkFailed = false;
    if (result == 1) {
        DevcoreReplyProblem problem = DevcoreReplyProblem::None;
        const bool ok = checkedAtHead || devcoreCheckReply(layout, record->expectedEcho, port.rx + at, total,
                                                           d, &replyData, &problem);
        record->frame.lastLinkId = layout.lastLinkId;
        if (ok) {
            if (data && d > 0) std::memcpy(data, replyData, static_cast<size_t>(d));
        } else {
            result = 0;
            checkFailed = true;
            if (!sampleAnswers && reporting(DEVCORE_TRACE_REPLY_CHECKS))
                devcoreSetError(devcoreReplyProblemText(problem), record->name);
        }
    }
    if (result == 0 && (g_devcore.texts.traceFlags & DEVCORE_TRACE_REPLY_CHECKS))
        traceFailedReply(*record, layout, d, at);
    if (result == 98) return result;

    if (port.queued) {
        if (result == 1) {
            port.queueErrors = 0;
            devcoreTakeBytes(&port, at, total);
        } else if (result == 0) {
            ++port.queueErrors;
            if (port.held > at) devcoreTakeBytes(&port, at, 1);
        } else {
            port.queueErrors = 0;
        }
        return checkFailed && sampleAnswers ? waitOnWithinTimeout(*record) : result;
    }
    port.held = 0;
    // Replies of other devices share a radio port: a linked device waits on for its own, but
    // only within its time-out, or a busy radio port would hold the wait for ever.
    if (checkFailed && devcoreIsLinked(*record) && record->replyPending) {
        result = waitOnWithinTimeout(*record);
        if (result == DEV_PENDING) return result;
    }
    record->replyPending = 0;
    return result;
}

// Polls receive until it gives something other than 98.
int waitFor(DeviceRecord* record, uint8_t* data, ReplyPlace place) {
    for (;;) {
        const int result = receive(record, data, place);
        if (result != 98) return result;
        if (record->port->queued)
            serutilWaitInput(record->port->index, kQueuedWaitSeconds);
        else
            timeutilSleep(kPollSeconds);
    }
}

}  // namespace

int devcoreGatherInput(StationPort* port, int upTo, int* got) {
    *got = 0;
    const int wanted = std::min(upTo, DEVCORE_BUFFER_SIZE) - port->held;
    if (wanted <= 0) return 1;
    if (!serutilRead(port->index, port->rx + port->held, wanted, got)) return 0;
    port->held += *got;
    return 1;
}

void devcoreTakeBytes(StationPort* port, int offset, int count) {
    const int rest = port->held - offset - count;
    if (rest > 0) std::memmove(port->rx + offset, port->rx + offset + count, static_cast<size_t>(rest));
    port->held = offset + std::max(rest, 0);
}

int devcoreReadReply(DeviceRecord* record, int d, int* headerSize, int* total) {
    return readReplyAt(record, 0, d, false, headerSize, total);
}

int devcoreReceiveReply(DeviceRecord* record, uint8_t* data) {
    return receive(record, data, ReplyPlace::BehindOthers);
}

int devcoreReceiveFrameAtHead(DeviceRecord* record, uint8_t* data) {
    return receive(record, data, ReplyPlace::Head);
}

int devcoreWaitReply(DeviceRecord* record, uint8_t* data) {
    return waitFor(record, data, ReplyPlace::BehindOthers);
}

int devcoreWaitReplyOrSample(DeviceRecord* record) {
    return waitFor(record, nullptr, ReplyPlace::BehindOthersOrSample);
}

int devcoreCommand(DeviceRecord* record, const uint8_t* command, int n, uint8_t* data, int d,
                   double timeout) {
    DevcoreSwitches& sw = g_devcore.switches;
    const int limit = devcoreIsLinked(*record) ? 30 : 3;
    const int savedReport = sw.report;
    sw.report = 0;
    StationPort& port = *record->port;
    if (port.replyPending && port.queued) {
        const int cancelled = devcoreCancelPush(&port, 0);
        if (cancelled != 1) {
            devcoreSetError("Failed to cancel push mode");
            if (savedReport) sw.report = 1;
            return cancelled;
        }
    }
    int result = 0;
    for (int attempts = 0;;) {
        if (savedReport && (attempts >= limit || !sw.retry)) sw.report = 1;
        result = devcoreSendCommand(record, command, n, d, timeout);
        if (result != 1) {
            devcoreSetError("Error sending command to %s", record->name);
            break;
        }
        result = devcoreWaitReply(record, data);
        if (result == 1) break;
        if (sw.report) devcoreSetError("Error waiting for reply from %s", record->name);
        ++attempts;
        if (attempts > limit || !sw.retry) break;
    }
    if (savedReport) sw.report = 1;
    return result;
}
