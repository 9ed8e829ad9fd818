/*
 * Checks the building of command frames and the checking of their replies, byte for byte and
 * without a device. A target record carries the device type, address and link settings from one
 * function to the other: building a frame notes in it whether the reply will be short, and
 * checking a reply reads that note and stores the link ID that arrived. Where a reply is checked
 * alone, the tests set the note and the CRC flag by hand. The last tests cover the judging of a
 * partly received reply, the reply sizes and the error texts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"

namespace {

using Bytes = std::vector<uint8_t>;

DevcoreFrameTarget direct(int type, uint8_t address) {
    DevcoreFrameTarget t;
    t.type = type;
    t.address = address;
    return t;
}

// A linkId of 0 stands for an ID not yet learned: the reply check then accepts an ID it has not
// seen, while another value has to match.
DevcoreFrameTarget linked(int type, uint8_t address, uint16_t linkId, int kind = 1024) {
    DevcoreFrameTarget t = direct(type, address);
    t.linkKind = kind;
    t.linkId = linkId;
    return t;
}

struct BuildCase {
    const char* what;
    DevcoreFrameTarget target;
    Bytes command;
    Bytes frame;
    uint8_t echo;
    int shortReply;
};

// A direct frame is 0xA5, a byte with the address in its high and the code in its low four bits,
// the data, and a checksum that brings the sum to 0 modulo 256: 0xA5 + 0x20 + 0x3B = 0x100. A
// linked frame begins with 0xB4 and the length of the whole frame, and puts the link ID, high byte
// first, before the checksum. A request for a short reply adds 0x80 to the length, so six bytes
// give 0x86.
TEST(DevcoreFrames, BuildsEveryLayout) {
    // A register write to a type-15 hub gets a 0 after its code byte, and the code byte has 0x80
    // added: address 1 and code 2 give 0x92, not 0x12. The expected echo follows the changed byte.
    // The linked case then has length 9, pad and link ID included.
    const BuildCase cases[] = {
        {"ping of a direct device at address 2", direct(22, 2), {0}, {0xA5, 0x20, 0x3B}, 0x20, 0},
        {"get register at address 0", direct(22, 0), {1, 16}, {0xA5, 0x01, 0x10, 0x4A}, 0x01, 0},
        {"linked code 0 carries no link ID", linked(1, 1, 0x1234), {0}, {0xB4, 0x04, 0x10, 0x38}, 0x10, 0},
        {"linked start to an IMU asks for the short reply",
         linked(1, 1, 0x1234),
         {5},
         {0xB4, 0x86, 0x15, 0x12, 0x34, 0x6B},
         0x15,
         1},
        {"broadcast code 15 has no link ID and echo 0xFF",
         linked(16, 15, 0x5555, 6144),
         {15},
         {0xB4, 0x84, 0xFF, 0xC9},
         0xFF,
         1},
        {"register write to a type-15 hub gets the pad byte",
         direct(15, 1),
         {2, 0x10, 0x20},
         {0xA5, 0x92, 0x00, 0x10, 0x20, 0x99},
         0x92,
         0},
        {"linked register write to a type-15 hub counts the pad byte",
         linked(15, 2, 0x0102),
         {2, 0x10, 0x20},
         {0xB4, 0x09, 0xA2, 0x00, 0x10, 0x20, 0x01, 0x02, 0x6E},
         0xA2,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DevcoreFrameTarget t = c.target;
        t.shortReply = 1 - c.shortReply;  // the builder must overwrite the old note
        uint8_t frame[DEVCORE_MAX_FRAME];
        int length = 0;
        uint8_t echo = 0;
        ASSERT_EQ(devcoreBuildFrame(t, c.command.data(), static_cast<int>(c.command.size()), frame,
                                    sizeof frame, &length, &echo),
                  1);
        EXPECT_EQ(Bytes(frame, frame + length), c.frame);
        EXPECT_EQ(echo, c.echo);
        EXPECT_EQ(t.shortReply, c.shortReply);
        EXPECT_EQ(devcoreFrameChecksum(frame, length), 0) << "frame must sum to 0";
    }
}

// The command of zeros has code 0 and so no pad byte: the direct frame is 2 bytes longer than its
// command, for the header and the checksum. Three command bytes need 5, which is why a buffer of 4
// is refused. A null echo pointer is accepted.
TEST(DevcoreFrames, RefusesCommandsOutOfRange) {
    DevcoreFrameTarget t = direct(22, 0);
    uint8_t command[DEVCORE_MAX_COMMAND + 1] = {};
    uint8_t frame[DEVCORE_MAX_FRAME + 1];
    int length = -1;
    EXPECT_EQ(devcoreBuildFrame(t, command, 0, frame, sizeof frame, &length, nullptr), 0);
    EXPECT_EQ(devcoreBuildFrame(t, command, DEVCORE_MAX_COMMAND + 1, frame, sizeof frame, &length, nullptr),
              0);
    EXPECT_EQ(devcoreBuildFrame(t, command, DEVCORE_MAX_COMMAND, frame, sizeof frame, &length, nullptr), 1);
    EXPECT_EQ(length, DEVCORE_MAX_COMMAND + 2);
    EXPECT_EQ(devcoreBuildFrame(t, command, 3, frame, 4, &length, nullptr), 0) << "frame buffer too small";
}

// Five bytes surround the command of a linked frame: 0xB4, the length, two for the link ID and the
// checksum. 122 + 5 = 127 just fits in seven bits; 123 + 5 = 128 would need the eighth, which is
// the request for a short reply.
TEST(DevcoreFrames, LinkedFrameMustFitItsSevenBitLength) {
    DevcoreFrameTarget t = linked(1, 1, 0x1234);
    uint8_t command[200] = {3};
    uint8_t frame[DEVCORE_MAX_FRAME];
    int length = 0;
    EXPECT_EQ(devcoreBuildFrame(t, command, 0x7F - 5, frame, sizeof frame, &length, nullptr), 1);
    EXPECT_EQ(length, 0x7F);
    EXPECT_EQ(frame[1], 0x7F);
    EXPECT_EQ(devcoreBuildFrame(t, command, 0x7F - 4, frame, sizeof frame, &length, nullptr), 0);
}

struct ReplyCase {
    const char* what;
    DevcoreFrameTarget target;
    uint8_t echo;
    int d;
    Bytes reply;
    int ok;
    DevcoreReplyProblem problem;
    // Where the data begin in an accepted reply: 1 after a lone echo, 5 after the long header.
    int dataOffset;
};

// A short reply is echo, data and checksum, with 0x21 + 0x07 + 0xD8 = 0x100. The long one puts a
// two-byte length and the link ID before the echo. The length leaves itself out, so 8 bytes give
// 6, and the checksum runs from the echo on: 0x11 + 0x01 + 0x02 + 0xEC = 0x100. With no data there
// is no checksum in either form.
TEST(DevcoreFrames, ChecksReplies) {
    DevcoreFrameTarget shortLinked = linked(1, 1, 0x1234);
    shortLinked.shortReply = 1;
    DevcoreFrameTarget crc = direct(12, 1);
    crc.crcReply = 1;
    // The wrong-echo reply has a valid checksum, so the echo alone refuses it. A length of 291 is
    // reported as out of range, not as an incomplete reply, although one byte is supplied: the
    // range of d is tested first.
    const ReplyCase cases[] = {
        {"direct echo alone", direct(22, 2), 0x22, 0, {0x22}, 1, DevcoreReplyProblem::None, 1},
        {"direct register value",
         direct(22, 2),
         0x21,
         1,
         {0x21, 0x07, 0xD8},
         1,
         DevcoreReplyProblem::None,
         1},
        {"wrong echo", direct(22, 2), 0x21, 1, {0x01, 0x07, 0xF8}, 0, DevcoreReplyProblem::EchoMismatch, 0},
        {"bad checksum", direct(22, 2), 0x21, 1, {0x21, 0x07, 0xD9}, 0, DevcoreReplyProblem::BadChecksum, 0},
        {"too short", direct(22, 2), 0x21, 1, {0x21, 0x07}, 0, DevcoreReplyProblem::Incomplete, 0},
        {"long header, unknown link ID accepted",
         linked(1, 1, 0),
         0x11,
         2,
         {0x00, 0x06, 0xAB, 0xCD, 0x11, 0x01, 0x02, 0xEC},
         1,
         DevcoreReplyProblem::None,
         5},
        {"long header, other device's link ID",
         linked(1, 1, 0x1234),
         0x11,
         2,
         {0x00, 0x06, 0xAB, 0xCD, 0x11, 0x01, 0x02, 0xEC},
         0,
         DevcoreReplyProblem::LinkIdMismatch,
         0},
        {"long header, wrong length field",
         linked(1, 1, 0),
         0x11,
         2,
         {0x00, 0x07, 0xAB, 0xCD, 0x11, 0x01, 0x02, 0xEC},
         0,
         DevcoreReplyProblem::WrongLength,
         0},
        {"long header, check covers neither length nor link ID",
         linked(1, 1, 0),
         0x11,
         2,
         {0x00, 0x06, 0xAB, 0xCD, 0x11, 0x01, 0x02, 0xED},
         0,
         DevcoreReplyProblem::BadChecksum,
         0},
        {"linked with the short-reply note",
         shortLinked,
         0x15,
         1,
         {0x15, 0x09, 0xE2},
         1,
         DevcoreReplyProblem::None,
         1},
        {"broadcast echo 0xFF is short",
         linked(16, 15, 0, 6144),
         0xFF,
         1,
         {0xFF, 0x02, 0xFF},
         1,
         DevcoreReplyProblem::None,
         1},
        {"linked d = 0 is complete after the long header",
         linked(1, 1, 0),
         0x12,
         0,
         {0x00, 0x03, 0x00, 0x07, 0x12},
         1,
         DevcoreReplyProblem::None,
         5},
        {"CRC-16 reply", crc, 0x16, 2, {0x16, 0xAA, 0xBB, 0x7E, 0xAB}, 1, DevcoreReplyProblem::None, 1},
        {"CRC-16 bytes swapped",
         crc,
         0x16,
         2,
         {0x16, 0xAA, 0xBB, 0xAB, 0x7E},
         0,
         DevcoreReplyProblem::BadChecksum,
         0},
        {"CRC device, other code keeps the checksum",
         crc,
         0x11,
         1,
         {0x11, 0x01, 0xEE},
         1,
         DevcoreReplyProblem::None,
         1},
        {"data length out of range",
         direct(22, 0),
         0x01,
         291,
         {0x01},
         0,
         DevcoreReplyProblem::DataOutOfRange,
         0},
        {"negative data length", direct(22, 0), 0x01, -1, {0x01}, 0, DevcoreReplyProblem::DataOutOfRange, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the check writes the received link ID into the target.
        DevcoreFrameTarget t = c.target;
        const uint8_t* data = nullptr;
        DevcoreReplyProblem problem = DevcoreReplyProblem::None;
        EXPECT_EQ(devcoreCheckReply(t, c.echo, c.reply.data(), static_cast<int>(c.reply.size()), c.d, &data,
                                    &problem),
                  c.ok);
        EXPECT_EQ(problem, c.problem);
        if (c.ok) {
            // The data pointer leads into the caller's reply buffer, so it is valid no longer than
            // that buffer.
            EXPECT_EQ(data, c.reply.data() + c.dataOffset);
        }
    }
}

// After a refusal lastLinkId still tells which ID answered. Both output pointers may be null.
TEST(DevcoreFrames, LongHeaderStoresTheLinkIdEvenWhenItIsRefused) {
    DevcoreFrameTarget t = linked(1, 1, 0x1234);
    const Bytes reply = {0x00, 0x06, 0xAB, 0xCD, 0x11, 0x01, 0x02, 0xEC};
    EXPECT_EQ(devcoreCheckReply(t, 0x11, reply.data(), 8, 2, nullptr, nullptr), 0);
    EXPECT_EQ(t.lastLinkId, 0xABCD);
}

// A partial reply is judged by the bytes that are already known: the length, the link ID once
// learned, and the echo. For two data bytes the length must be 0x0006 (2 for the ID, 1 for the
// echo, 2 data, 1 checksum), so 0x01 fails at the first byte and 0x07 at the second.
TEST(DevcoreFrames, TellsWhetherTheBytesSoFarCanBeginAReply) {
    const DevcoreFrameTarget learned = linked(1, 1, 0x1234);
    const DevcoreFrameTarget unlearned = linked(1, 1, 0);
    struct Case {
        const char* what;
        DevcoreFrameTarget target;
        Bytes bytes;  // echo 0x21 (direct) or 0x11 (linked), 1 or 2 data bytes
        int begins;
    } cases[] = {
        {"direct, nothing yet", direct(22, 2), {}, 1},
        {"direct, its echo", direct(22, 2), {0x21}, 1},
        {"direct, another echo", direct(22, 2), {0x01}, 0},
        {"linked, the length field's high byte", learned, {0x00}, 1},
        {"linked, a wrong high byte", learned, {0x01}, 0},
        {"linked, a wrong length", learned, {0x00, 0x07}, 0},
        {"linked, the link ID's first byte", learned, {0x00, 0x06, 0x12}, 1},
        {"linked, another link ID", learned, {0x00, 0x06, 0x12, 0x35}, 0},
        {"linked, any link ID before it is learned", unlearned, {0x00, 0x06, 0xAB, 0xCD, 0x11}, 1},
        {"linked, another echo", learned, {0x00, 0x06, 0x12, 0x34, 0x10}, 0},
    };
    for (const Case& c : cases) {
        const uint8_t echo = c.target.linkKind ? 0x11 : 0x21;
        const int d = c.target.linkKind ? 2 : 1;
        EXPECT_EQ(devcoreReplyBegins(c.target, echo, c.bytes.data(), static_cast<int>(c.bytes.size()), d),
                  c.begins)
            << c.what;
    }
    // Every start of a reply the check accepts can begin it.
    DevcoreFrameTarget t = learned;
    const Bytes reply = {0x00, 0x06, 0x12, 0x34, 0x11, 0x01, 0x02, 0xEC};
    ASSERT_EQ(devcoreCheckReply(t, 0x11, reply.data(), 8, 2, nullptr, nullptr), 1);
    for (int have = 0; have <= 8; ++have)
        EXPECT_EQ(devcoreReplyBegins(t, 0x11, reply.data(), have, 2), 1) << have;
}

// The total is header, data and check bytes, and the check is left out when d is 0. For the CRC
// device 5 + 4 + 2 = 11, but 5 + 0 = 5 although the CRC answer is 1. Code 5 (echo 0x35) keeps the
// one-byte checksum: 5 + 1 + 1 = 7.
TEST(DevcoreFrames, ReplyLayoutSizes) {
    DevcoreFrameTarget crc = linked(12, 3, 7);
    crc.crcReply = 1;
    struct Case {
        DevcoreFrameTarget target;
        uint8_t echo;
        int d;
        int header;
        int usesCrc;
        int total;
    };
    const Case cases[] = {
        {direct(22, 0), 0x02, 0, 1, 0, 1},
        {direct(22, 0), 0x01, 1, 1, 0, 3},
        {linked(1, 1, 7), 0x11, 4, 5, 0, 10},
        {crc, 0x36, 4, 5, 1, 11},
        {crc, 0x3A, 0, 5, 1, 5},
        {crc, 0x3D, 1, 5, 1, 8},
        {crc, 0x3E, 1, 5, 1, 8},
        {crc, 0x35, 1, 5, 0, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(devcoreReplyHeaderSize(c.target, c.echo), c.header);
        EXPECT_EQ(devcoreReplyUsesCrc(c.target, c.echo), c.usesCrc);
        EXPECT_EQ(devcoreReplyLength(c.target, c.echo, c.d), c.total);
    }
}

// Each problem text here holds one %s for the device name; the text for no problem is empty and
// takes none.
TEST(DevcoreFrames, ProblemTextsNameTheDevice) {
    EXPECT_EQ(std::string(devcoreReplyProblemText(DevcoreReplyProblem::EchoMismatch)),
              "Echo mismatch for %s");
    EXPECT_EQ(std::string(devcoreReplyProblemText(DevcoreReplyProblem::BadChecksum)), "Bad checksum from %s");
    EXPECT_EQ(std::string(devcoreReplyProblemText(DevcoreReplyProblem::WrongLength)),
              "Wrong reply length for %s");
    EXPECT_EQ(std::string(devcoreReplyProblemText(DevcoreReplyProblem::LinkIdMismatch)),
              "Link ID mismatch for %s");
    EXPECT_EQ(std::string(devcoreReplyProblemText(DevcoreReplyProblem::None)), "");
}

}  // namespace
