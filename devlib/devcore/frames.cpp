/*
 * Turns a command into the bytes sent to a device and decides whether the bytes that come back are
 * its reply. Building a frame yields an echo byte and leaves the short-reply note in the target.
 * The reply functions derive header size, total length and check type from those two, so a reply
 * must be judged with the same target before another frame is built for it. devcoreReplyBegins can
 * turn down a partial reply early, while devcoreCheckReply judges a complete one.
 */
#include "devlib/devcore/frames.h"

#include "devlib/devcore/transport/commands.h"
#include "devlib/devutil.h"

namespace {

bool isLinked(const DevcoreFrameTarget& t) {
    return t.linkKind != 0;
}

// Codes whose reply from a linked IMU or Corrin tracker, or at the broadcast address, has the short
// header: the starts, and 12, which the core itself never sends to them.
bool codeHasShortReply(int code) {
    return code == DEVCORE_CMD_START || code == DEVCORE_CMD_CORRIN_START || code == 12 ||
           code == DEVCORE_CMD_URM_START;
}

}  // namespace

// The bytes A5 35 sum to 0xDA, so the result is 0x26, and all three then sum to 0x100, whose low
// byte is 0. devcoreCheckReply uses this in reverse: over a block that includes its check byte, a
// result of 0 means the sum is right.
uint8_t devcoreFrameChecksum(const uint8_t* bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<uint8_t>(-sum);
}

int devcoreBuildFrame(DevcoreFrameTarget& target, const uint8_t* command, int n, uint8_t* frame, int capacity,
                      int* frameLength, uint8_t* echo) {
    if (command == nullptr || frame == nullptr || n < 1 || n > DEVCORE_MAX_COMMAND) return 0;
    // Only the low nibble of the first byte is the code. The high nibble is dropped without an
    // error, because addrCmd puts the address there.
    const int code = command[0] & 0x0F;
    const bool linked = isLinked(target);
    const bool withLinkId = linked && code != DEVCORE_CMD_PING && target.address != DEVCORE_BROADCAST_ADDRESS;
    // The second kind of beacon hub takes a register write with a 0 byte after the command byte.
    const bool hubPad = target.type == 15 && code == DEVCORE_CMD_SET_REGISTER;
    // A 3-byte command without the pad takes 3 + 2 = 5 bytes direct, 3 + 3 + 2 = 8 linked with a
    // link ID, and 6 as a linked broadcast. This sum must agree with the writes below: it is the
    // length sent in a linked frame and the only guard on capacity.
    const int total = n + (linked ? 3 : 2) + (withLinkId ? 2 : 0) + (hubPad ? 1 : 0);
    // Bit 7 of the linked length byte is the short-reply flag, so the length has 7 bits.
    if (linked && total > 0x7F) return 0;
    if (total > capacity) return 0;

    uint8_t addrCmd = static_cast<uint8_t>((target.address << 4) | code);
    // Bit 7 is the top bit of the address nibble, so address 3 goes out as 0xB. The altered byte
    // is also handed back as the echo, so the reply has to carry it in this form.
    if (target.type == 15 && (code == DEVCORE_CMD_SET_REGISTER || code == DEVCORE_CMD_SELECT_BEACONS))
        addrCmd |= 0x80;

    int pos = 0;
    // Cleared for every frame, since a note left by an earlier short-reply command would make the
    // next long reply be parsed with a 1-byte header.
    target.shortReply = 0;
    if (linked) {
        uint8_t lengthByte = static_cast<uint8_t>(total);
        const bool shortType =
            target.type == 1 || target.type == 12 || target.address == DEVCORE_BROADCAST_ADDRESS;
        if (shortType && codeHasShortReply(code)) {
            lengthByte |= 0x80;
            target.shortReply = 1;
        }
        frame[pos++] = DEVCORE_LINKED_START;
        frame[pos++] = lengthByte;
    } else {
        frame[pos++] = DEVCORE_DIRECT_START;
    }
    frame[pos++] = addrCmd;
    if (hubPad) frame[pos++] = 0;
    for (int i = 1; i < n; ++i) frame[pos++] = command[i];
    if (withLinkId) {
        frame[pos++] = static_cast<uint8_t>(target.linkId >> 8);
        frame[pos++] = static_cast<uint8_t>(target.linkId & 0xFF);
    }
    // Has to come last: the sum covers everything from the start byte on, including the length
    // byte and link ID.
    frame[pos] = devcoreFrameChecksum(frame, pos);
    ++pos;
    if (frameLength) *frameLength = pos;
    if (echo) *echo = addrCmd;
    return 1;
}

int devcoreReplyUsesCrc(const DevcoreFrameTarget& target, uint8_t echo) {
    if (!target.crcReply) return 0;
    const int code = echo & 0x0F;
    const bool sample = code == DEVCORE_CMD_READ_IMU || code == DEVCORE_PUSH_CORRIN_BOTH ||
                        code == DEVCORE_CMD_CORRIN_READ_IMU || code == DEVCORE_CMD_CORRIN_READ_URM;
    return sample ? 1 : 0;
}

// The short header is the echo byte alone; the long one is a 2-byte length, a 2-byte link ID and
// then the echo. In both, the echo is the last header byte.
int devcoreReplyHeaderSize(const DevcoreFrameTarget& target, uint8_t echo) {
    if (!isLinked(target) || target.shortReply || echo == 0xFF) return 1;
    return 5;
}

// With a long header and d = 4 this gives 5 + 4 + 1 = 10 bytes, or 11 with CRC-16. With d = 0 it
// is the bare header.
int devcoreReplyLength(const DevcoreFrameTarget& target, uint8_t echo, int d) {
    const int check = d == 0 ? 0 : (devcoreReplyUsesCrc(target, echo) ? 2 : 1);
    return devcoreReplyHeaderSize(target, echo) + d + check;
}

int devcoreCheckReply(DevcoreFrameTarget& target, uint8_t echo, const uint8_t* reply, int length, int d,
                      const uint8_t** data, DevcoreReplyProblem* problem) {
    auto fail = [problem](DevcoreReplyProblem p) {
        if (problem) *problem = p;
        return 0;
    };
    if (d < 0 || d > DEVCORE_MAX_REPLY_DATA) return fail(DevcoreReplyProblem::DataOutOfRange);
    const int header = devcoreReplyHeaderSize(target, echo);
    const int total = devcoreReplyLength(target, echo, d);
    // Extra bytes beyond total are tolerated and ignored; only a shortage is refused.
    if (reply == nullptr || length < total) return fail(DevcoreReplyProblem::Incomplete);

    if (header == 5) {
        const int lengthField = (reply[0] << 8) | reply[1];
        // The field doesn't count its own two bytes, so a 10-byte reply announces 8.
        if (lengthField != total - 2) return fail(DevcoreReplyProblem::WrongLength);
        const uint16_t linkId = static_cast<uint16_t>((reply[2] << 8) | reply[3]);
        target.lastLinkId = linkId;
        // A target whose ID is still 0 accepts any sender, and the ID noted just above tells the
        // caller who answered, even when the comparison refuses the reply.
        if (target.linkId != 0 && target.linkId != linkId) return fail(DevcoreReplyProblem::LinkIdMismatch);
    }
    if (reply[header - 1] != echo) return fail(DevcoreReplyProblem::EchoMismatch);
    if (d > 0) {
        // The check starts at the echo, leaving out the length and link ID. For the 10-byte reply
        // that is 6 bytes: echo, four data bytes and the checksum.
        const uint8_t* checked = reply + header - 1;
        const int count = total - (header - 1);
        const bool ok = devcoreReplyUsesCrc(target, echo) ? devutilCrc16Check(checked, count) == 1
                                                          : devcoreFrameChecksum(checked, count) == 0;
        if (!ok) return fail(DevcoreReplyProblem::BadChecksum);
    }
    if (data) *data = reply + header;
    if (problem) *problem = DevcoreReplyProblem::None;
    return 1;
}

int devcoreReplyBegins(const DevcoreFrameTarget& target, uint8_t echo, const uint8_t* reply, int have,
                       int d) {
    const int header = devcoreReplyHeaderSize(target, echo);
    if (header == 5) {
        const int lengthField = devcoreReplyLength(target, echo, d) - 2;
        const uint8_t fixed[4] = {static_cast<uint8_t>(lengthField >> 8), static_cast<uint8_t>(lengthField),
                                  static_cast<uint8_t>(target.linkId >> 8),
                                  static_cast<uint8_t>(target.linkId)};
        // Until the link ID is learned, only the two length bytes can be predicted, so the ID
        // bytes are passed over. With have = 0 nothing contradicts the reply and the result is 1.
        const int known = target.linkId != 0 ? 4 : 2;
        for (int i = 0; i < known && i < have; ++i)
            if (reply[i] != fixed[i]) return 0;
    }
    return have < header || reply[header - 1] == echo;
}

// The text for DataOutOfRange is the one refusal without a %s.
const char* devcoreReplyProblemText(DevcoreReplyProblem problem) {
    switch (problem) {
        case DevcoreReplyProblem::None:
            return "";
        case DevcoreReplyProblem::Incomplete:
            return "Incomplete reply from %s";
        case DevcoreReplyProblem::WrongLength:
            return "Wrong reply length for %s";
        case DevcoreReplyProblem::LinkIdMismatch:
            return "Link ID mismatch for %s";
        case DevcoreReplyProblem::EchoMismatch:
            return "Echo mismatch for %s";
        case DevcoreReplyProblem::BadChecksum:
            return "Bad checksum from %s";
        case DevcoreReplyProblem::DataOutOfRange:
            return "Reply length out of range";
    }
    return "";
}
