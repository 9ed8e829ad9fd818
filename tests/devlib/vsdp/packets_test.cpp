/*
 * Checks the packet codec against bytes written out by hand, then against its own encoder. A
 * packet starts with a byte holding the device address in the high nibble and 5 in the low one,
 * then its type, and ends in a checksum. CheckPacket judges header, type, length and checksum;
 * GetPacketIdAndFBit and DecodePacket then pull out the fields. SxDecodeState carries counters and
 * held magnetometer samples from one DecodePacket call to the next, so the tests that decode
 * declare their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/packets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A packet from its bytes without the checksum, which is appended.
Bytes packet(Bytes body) {
    body.push_back(devcoreFrameChecksum(body.data(), static_cast<int>(body.size())));
    return body;
}

void putWord(Bytes& b, size_t offset, uint16_t w) {
    b[offset] = w & 0xFF;
    b[offset + 1] = w >> 8;
}

TEST(PacketLength, KnownTypesAndTypesWithoutALength) {
    // A full packet is 6 header bytes, two bytes per word and a checksum: type 3 has six words, 6
    // + 12 + 1 = 19. The compact types 1 and 2 have only 2 bytes ahead of their words, so type 1
    // with six words is 2 + 12 + 1 = 15.
    const std::pair<int, int> known[] = {{1, 15}, {2, 17}, {3, 19},   {4, 21},   {5, 13},   {6, 15},  {7, 25},
                                         {8, 27}, {9, 29}, {200, 43}, {202, 51}, {203, 83}, {204, 59}};
    for (auto [type, length] : known) EXPECT_EQ(PacketLength(type), length) << type;
    for (int type : {0, 10, 11, 101, 150, 199, 201, 205, 255, 256, -1})
        EXPECT_EQ(PacketLength(type), 0) << type;
}

TEST(CheckPacket, HeaderTypeChecksumAndLengthLimits) {
    Bytes p = packet({0x35, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(p.size(), 21u);
    EXPECT_TRUE(CheckPacket(p.data(), 0x35, 4, 21));
    EXPECT_FALSE(CheckPacket(p.data(), 0x05, 4, 21)) << "viewer of a chip at address 0";
    EXPECT_FALSE(CheckPacket(p.data(), 0x35, 3, 21)) << "other packet type";
    // Flips one data bit and leaves the appended checksum as it was, so only the checksum test can
    // refuse the packet.
    p[10] ^= 1;
    EXPECT_FALSE(CheckPacket(p.data(), 0x35, 4, 21));
    EXPECT_FALSE(CheckPacket(nullptr, 0x35, 4, 1025)) << "refused before any byte is read";
    // A length below 3 (a type without a length gives 0) is refused, so no scan can stall on it.
    const uint8_t zeros[3] = {0x05, 0, 0};
    for (int length : {0, 1, 2, -4}) EXPECT_FALSE(CheckPacket(zeros, 0x05, 0, length)) << length;
}

TEST(DecodePacket, CompactTypeOneFromItsWords) {
    Bytes p(15);
    p[0] = 0x05;
    p[1] = 1;
    // The top nibbles of words 0 and 1 give the id, 3 and 4, and those of words 2 to 5 the
    // timestamp, 1, 2, 3, 5. Bit 10 of 0x4400 is left for the F bit. The low ten bits of 0x3200
    // are 0x200, which is -512 as a signed ten-bit number; the low twelve of 0x2800 are 0x800, or
    // -2048.
    const uint16_t words[6] = {0x3200, 0x4400, 0x1000, 0x2800, 0x3000, 0x5000};
    for (int i = 0; i < 6; ++i) putWord(p, 2 + 2 * i, words[i]);
    p[14] = devcoreFrameChecksum(p.data(), 14);
    uint8_t id = 0;
    int fbit = 0;
    GetPacketIdAndFBit(p.data(), 1, &id, &fbit);
    EXPECT_EQ(id, 0x34);
    EXPECT_EQ(fbit, 1);
    SxDecodeState state;
    SxChannels out;
    DecodePacket(p.data(), 1, state, out);
    EXPECT_EQ(out.timestamp, 0x1235);
    EXPECT_EQ(out.ch[3], -512) << "delta V X";
    EXPECT_EQ(out.ch[0], -2048) << "delta theta X";
    EXPECT_EQ(out.ch[4], 0);
    EXPECT_EQ(out.ch[6], 0) << "type 1 has no magnetometer";
    EXPECT_EQ(state.packetCounter, 1);
}

TEST(DecodePacket, CompactTypeTwoHoldsTheOtherMagnetometerAxes) {
    Bytes p(17);
    p[0] = 0x05;
    p[1] = 2;
    // The top two bits name the axis and the low fourteen hold a signed sample, here 0x2000, the
    // lowest value they can take. Only that axis is replaced in heldMag; the other two channels
    // are filled from what was held.
    putWord(p, 14, 0x6000);  // axis 1 (X), sample -8192
    p[16] = devcoreFrameChecksum(p.data(), 16);
    SxDecodeState state;
    state.heldMag[1] = 77;
    state.heldMag[2] = -5;
    SxChannels out;
    DecodePacket(p.data(), 2, state, out);
    EXPECT_EQ(out.ch[6], -8192);
    EXPECT_EQ(out.ch[7], 77);
    EXPECT_EQ(out.ch[8], -5);
    EXPECT_EQ(state.heldMag[0], -8192);
    // The sample 0x123 is dropped, and channel 6 is filled again from the -8192 that the first
    // packet left in state.
    putWord(p, 14, 0x0123);  // axis 0 updates nothing
    DecodePacket(p.data(), 2, state, out);
    EXPECT_EQ(out.ch[6], -8192);
}

TEST(DecodePacket, FullTypesFromKnownBytes) {
    struct Case {
        const char* what;
        int type;
        Bytes body;                 // without checksum
        std::vector<int> channels;  // expected channel values from 0
        int timestamp;
    };
    // Words follow the 6 header bytes, low byte first. In types 3, 4, 8 and 9 the first three go
    // to channels 3 to 5 and the next three to channels 0 to 2. The low two bits of the flags byte
    // pick the magnetometer channel: 0x03 sends 0xFF9C, -100, to channel 8. Words after that
    // sample start at channel 9.
    const Case cases[] = {
        {"type 3",
         3,
         {0x05, 3, 9, 0x00, 0x34, 0x12, 1, 0, 0xFF, 0xFF, 2, 0, 0xFD, 0xFF, 4, 0, 0xFB, 0xFF},
         {-3, 4, -5, 1, -1, 2},
         0x1234},
        {"type 4, axis Z",
         4,
         {0x05, 4, 9, 0x03, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x9C, 0xFF},
         {4, 5, 6, 1, 2, 3, 0, 0, -100},
         0},
        {"type 5 Euler", 5, {0x05, 5, 1, 0, 0, 0, 0x80, 0x00, 0x00, 0xFF, 0x10, 0x27}, {128, -256, 10000}, 0},
        {"type 6 quaternion",
         6,
         {0x05, 6, 1, 0, 0, 0, 0xFF, 0x7F, 1, 0, 2, 0, 0xFF, 0xFF},
         {32767, 1, 2, -1},
         0},
        {"type 7 matrix",
         7,
         {0x05, 7, 1, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         0},
        {"type 8, axis Y",
         8,
         {0x05, 8, 1, 0x02, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 50, 0, 7, 0, 8, 0, 9, 0},
         {4, 5, 6, 1, 2, 3, 0, 50, 0, 7, 8, 9},
         0},
        {"type 9, axis X",
         9,
         {0x05, 9, 1, 0x11, 0x10, 0x00, 1,    0,    2, 0, 3, 0, 4, 0,
          5,    0, 6, 0,    0x00, 0x80, 0xFF, 0x7F, 0, 0, 0, 0, 1, 0},
         {4, 5, 6, 1, 2, 3, -32768, 0, 0, 32767, 0, 0, 1},
         16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes p = packet(c.body);
        ASSERT_EQ(static_cast<int>(p.size()), PacketLength(c.type));
        ASSERT_TRUE(CheckPacket(p.data(), 0x05, c.type, PacketLength(c.type)));
        SxDecodeState state;
        SxChannels out;
        out.ch[40] = 99;  // must be cleared
        DecodePacket(p.data(), c.type, state, out);
        for (size_t i = 0; i < c.channels.size(); ++i) EXPECT_EQ(out.ch[i], c.channels[i]) << "channel " << i;
        for (size_t i = c.channels.size(); i < SX_CHANNELS; ++i) EXPECT_EQ(out.ch[i], 0) << "channel " << i;
        EXPECT_EQ(out.timestamp, c.timestamp);
    }
}

TEST(DecodePacket, TypeThreeCountsFlagBitThreeAndFactoryTypesClearTheChannels) {
    SxDecodeState state;
    SxChannels out;
    Bytes counted = packet({0x05, 3, 0, SX_FLAG_COUNTED, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    DecodePacket(counted.data(), 3, state, out);
    DecodePacket(counted.data(), 3, state, out);
    EXPECT_EQ(state.flagCount, 2);
    // Has neither header nor checksum, yet the final packetCounter of 4 includes it: DecodePacket
    // leaves such checks to CheckPacket, so callers must run that first.
    Bytes type4(21, 0);
    type4[3] = SX_FLAG_COUNTED;
    DecodePacket(type4.data(), 4, state, out);
    EXPECT_EQ(state.flagCount, 2) << "only type 3 counts";
    // Bytes of 0x11 would show up as non-zero channels if they were decoded.
    Bytes factory(43, 0x11);
    DecodePacket(factory.data(), 200, state, out);
    for (int i = 0; i < SX_CHANNELS; ++i) EXPECT_EQ(out.ch[i], 0);
    EXPECT_EQ(state.packetCounter, 4);
}

TEST(GetPacketIdAndFBit, ByType) {
    Bytes full(29, 0);
    full[2] = 0xAB;
    full[3] = SX_FLAG_FBIT | 0x03;
    struct Case {
        int type;
        uint8_t id;
        int fbit;
    };
    const Case cases[] = {{3, 0xAB, 1}, {9, 0xAB, 1}, {200, 0xAB, 0}, {204, 0xAB, 0},
                          {0, 0, 0},    {10, 0, 0},   {150, 0, 0}};
    for (const auto& c : cases) {
        // Both start non-zero, so a type that should give 0 fails unless the call writes it.
        uint8_t id = 1;
        int fbit = 1;
        GetPacketIdAndFBit(full.data(), c.type, &id, &fbit);
        EXPECT_EQ(id, c.id) << c.type;
        EXPECT_EQ(fbit, c.fbit) << c.type;
    }
}

TEST(EncodePacket, EveryTypeDecodesBackToItsFields) {
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 202, 203, 204}) {
        SCOPED_TRACE(type);
        SxPacketFields f;
        f.id = 0xC7;
        f.flags = SX_FLAG_FBIT | 2;
        f.timestamp = 0xBEEF;
        // Signs alternate and sizes differ, so swapped channels show. The values also fit the
        // compact types' narrow fields: channel 5 is -190, and ten signed bits hold -512 to 511.
        for (int i = 0; i < SX_CHANNELS; ++i) f.ch[i] = (i % 2 ? -1 : 1) * (i * 37 + 5);
        Bytes out(static_cast<size_t>(PacketLength(type)));
        ASSERT_EQ(EncodePacket(type, 6, f, out.data()), PacketLength(type));
        ASSERT_TRUE(CheckPacket(out.data(), 0x65, type, PacketLength(type)));
        uint8_t id = 0;
        int fbit = 0;
        GetPacketIdAndFBit(out.data(), type, &id, &fbit);
        EXPECT_EQ(id, 0xC7);
        if (type >= 200) continue;
        EXPECT_EQ(fbit, 1);
        SxDecodeState state;
        SxChannels d;
        DecodePacket(out.data(), type, state, d);
        EXPECT_EQ(d.timestamp, 0xBEEF);
        const int used = type == 5   ? 3
                         : type == 6 ? 4
                         : type == 7 ? 9
                         : type == 8 ? 12
                         : type == 9 ? 13
                         : type % 2  ? 6
                                     : 9;
        for (int i = 0; i < used; ++i) {
            if (i >= 6 && i <= 8 && i != 7) continue;  // only the axis carried (Y) arrives
            EXPECT_EQ(d.ch[i], f.ch[i]) << "channel " << i;
        }
    }
    SxPacketFields f;
    uint8_t out[8];
    EXPECT_EQ(EncodePacket(10, 0, f, out), 0);
}

}  // namespace
