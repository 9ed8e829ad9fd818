// Decoding of stream packets into SxData, and the packet id and byte-order helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sample/Strixel.h"
#include "sample/StrixelDecode.h"

namespace {

// A packet of the given type with the little-endian words put at their offsets and the
// checksum filled in.
std::vector<uint8_t> packet(int type, const std::vector<std::pair<int, uint16_t>>& words) {
    // The type must be one that has a length, 1 to 9: for others the vector is empty and the
    // writes below would fall outside it. The offsets must likewise leave room for two bytes
    // before the checksum.
    std::vector<uint8_t> p(static_cast<size_t>(sxPacketLength(type)), 0);
    p[0] = 0x05;
    p[1] = static_cast<uint8_t>(type);
    for (auto [offset, word] : words) {
        p[static_cast<size_t>(offset)] = static_cast<uint8_t>(word & 0xFF);
        p[static_cast<size_t>(offset) + 1] = static_cast<uint8_t>(word >> 8);
    }
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) sum += p[i];
    // The last byte brings the sum of the whole packet to 0 modulo 256. If the others add up to
    // 0x106, it becomes 0xFA, and 0x106 + 0xFA = 0x200.
    p.back() = static_cast<uint8_t>(-sum);
    return p;
}

// A record whose every field holds a mark, to see which fields a decode leaves alone.
SxData marked() {
    SxData d;
    std::memset(&d, 0x5A, sizeof d);
    return d;
}

// What an untouched 16-bit field of marked() reads as, two bytes of 0x5A. Expected values must
// differ from it, or a skipped field would pass as a decoded one.
constexpr int16_t kMark = 0x5A5A;

}  // namespace

TEST(StrixelDecode, PacketLengthsByType) {
    // The index is the packet type, and a length of 0 means that the type is not supported.
    const int expected[] = {0, 15, 17, 19, 21, 13, 15, 25, 27, 29, 0};
    for (int type = 0; type <= 10; ++type) EXPECT_EQ(sxPacketLength(type), expected[type]) << "type " << type;
    EXPECT_EQ(sxPacketLength(200), 0);
}

TEST(StrixelDecode, CompactPacketUnpacksIdFlagsTimestampAndSignedSamples) {
    // Words W2..W12 of a type 1 packet with known high nibbles and sign-bit samples.
    auto p = packet(1, {{2, 0x3200}, {4, 0x4400}, {6, 0x1000}, {8, 0x2800}, {10, 0x3000}, {12, 0x5000}});
    // The top nibbles of W2 and W4 make the id, 3 and 4 giving 0x34, and those of W6 to W12 make
    // the timestamp, 1, 2, 3, 5 giving 0x1235. The low 10 bits of W2 are 0x200, which is -512, and
    // the low 12 bits of W8 are 0x800, which is -2048.
    SxData d = marked();
    ASSERT_EQ(sxDecodePacket(p.data(), &d), 1);
    EXPECT_EQ(d.type, 1);
    EXPECT_EQ(d.id, 0x34);
    EXPECT_EQ(d.timestamp, 0x1235);
    EXPECT_EQ(d.deltaV[0], -512);
    EXPECT_EQ(d.deltaV[1], 0);
    EXPECT_EQ(d.deltaTheta[0], -2048);
    EXPECT_EQ(d.flags, 0x10) << "W4 bit 10 is the F-Bit, flags bit 4";
    EXPECT_EQ(d.mag, kMark) << "type 1 carries no magnetometer";
    EXPECT_EQ(d.euler[0], kMark);
}

TEST(StrixelDecode, CompactFlagsComeFromThreeWords) {
    // Flag bits 7:6 in W2 bits 11:10, 5:4 in W4 bits 11:10, 3:2 in W6 bits 11:10.
    auto p = packet(1, {{2, 0x0C00}, {4, 0x0400}, {6, 0x0800}});
    SxData d = marked();
    ASSERT_EQ(sxDecodePacket(p.data(), &d), 1);
    // The three bit pairs are 3, 1 and 2, so the result is 0xD8. The record starts with 0x5A in
    // its flags, so this also shows that bits 1:0 are cleared and not left over.
    EXPECT_EQ(d.flags, 0xC0 | 0x10 | 0x08);
}

TEST(StrixelDecode, CompactSamplesSignExtendFromTheirWidth) {
    struct Case {
        uint16_t word;
        int16_t deltaV;      // low 10 bits
        int16_t deltaTheta;  // low 12 bits
    } cases[] = {
        {0x0000, 0, 0},     {0x01FF, 511, 511}, {0x0200, -512, 512}, {0x03FF, -1, 1023},
        {0x07FF, -1, 2047}, {0x0800, 0, -2048}, {0xFFFF, -1, -1},
    };
    for (const auto& c : cases) {
        // The same word serves both widths. In 0x0200 bit 9 is the sign of the 10-bit sample,
        // giving -512, but an ordinary bit of the 12-bit one, giving 512. Bits above each width
        // must not leak into the sample.
        auto p = packet(1, {{2, c.word}, {8, c.word}});
        SxData d = {};
        ASSERT_EQ(sxDecodePacket(p.data(), &d), 1);
        EXPECT_EQ(d.deltaV[0], c.deltaV) << std::hex << c.word;
        EXPECT_EQ(d.deltaTheta[0], c.deltaTheta) << std::hex << c.word;
    }
}

TEST(StrixelDecode, CompactMagPacketAddsFourteenBitSampleAndItsAxis) {
    // W14 = 0x6000: axis 1 (X) in bits 15:14, sample -8192 in bits 13:0.
    auto p = packet(2, {{14, 0x6000}});
    SxData d = marked();
    ASSERT_EQ(sxDecodePacket(p.data(), &d), 1);
    // Bit 13 is the sign, so 0x2000 reads as 8192 - 16384 = -8192.
    EXPECT_EQ(d.mag, -8192);
    EXPECT_EQ(d.flags & 0x03, 1);
}

TEST(StrixelDecode, FullPacketsWriteOnlyTheFieldsTheirTypeCarries) {
    // Every word from offset 6 on holds its own offset, so each field shows where it came from.
    for (int type = 3; type <= 9; ++type) {
        std::vector<std::pair<int, uint16_t>> words = {{2, 0x0207}, {4, 0xFFFE}};
        // Stops before the checksum byte: type 3 has 19 bytes, so the last word goes to offset 16
        // and byte 18 stays free for the checksum.
        for (int off = 6; off + 2 < sxPacketLength(type); off += 2)
            words.push_back({off, static_cast<uint16_t>(off)});
        auto p = packet(type, words);
        SxData d = marked();
        ASSERT_EQ(sxDecodePacket(p.data(), &d), 1) << type;
        // The word 0x0207 at offset 2 is stored as 07 02, so the id is the byte at offset 2 and
        // the flags the byte at offset 3.
        EXPECT_EQ(d.id, 0x07) << type;
        EXPECT_EQ(d.flags, 0x02) << type;
        EXPECT_EQ(d.timestamp, -2) << type;
        const bool motion = type == 3 || type == 4 || type == 8 || type == 9;
        EXPECT_EQ(d.deltaV[0], motion ? 6 : kMark) << type;
        EXPECT_EQ(d.deltaV[2], motion ? 10 : kMark) << type;
        EXPECT_EQ(d.deltaTheta[0], motion ? 12 : kMark) << type;
        EXPECT_EQ(d.mag, (type == 4 || type == 8 || type == 9) ? 18 : kMark) << type;
        // Euler angles start at offset 6 when they stand alone in type 5, but at 20 in type 8,
        // where motion and magnetometer data come first. The quaternion moves in the same way
        // between types 6 and 9.
        EXPECT_EQ(d.euler[0], type == 5 ? 6 : type == 8 ? 20 : kMark) << type;
        EXPECT_EQ(d.euler[2], type == 5 ? 10 : type == 8 ? 24 : kMark) << type;
        EXPECT_EQ(d.quaternion[3], type == 6 ? 12 : type == 9 ? 26 : kMark) << type;
        EXPECT_EQ(d.rotation[0][0], type == 7 ? 6 : kMark) << type;
        // The matrix is stored row by row, so element [1][2] is the sixth word: 6 + 5 * 2 = 16.
        EXPECT_EQ(d.rotation[1][2], type == 7 ? 16 : kMark) << type;
        EXPECT_EQ(d.rotation[2][2], type == 7 ? 22 : kMark) << type;
    }
}

TEST(StrixelDecode, UnknownTypeIsRefused) {
    // The buffer is as long as the longest packet, type 9, so the type is what gets it refused.
    uint8_t p[29] = {0x05, 12};
    SxData d = {};
    EXPECT_EQ(sxDecodePacket(p, &d), 0);
}

TEST(StrixelPacketId, FollowsByOneAndWrapsAfter255) {
    struct Case {
        uint8_t previous, current;
        int valid;
    } cases[] = {{255, 0, 1}, {7, 9, 0}, {0, 1, 1}, {7, 7, 0}, {254, 255, 1}, {0, 255, 0}, {255, 1, 0}};
    // A repeated id, a skipped one and a step backwards are all refused; 255 to 0 is the one step
    // down that counts as following.
    for (const auto& c : cases) {
        EXPECT_EQ(sxValidatePacketId(c.previous, c.current), c.valid)
            << int(c.previous) << " -> " << int(c.current);
    }
}

TEST(StrixelByteOrder, LittleEndianSignedValues) {
    const uint8_t bytes[] = {0x0D, 0x76, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    // The same first bytes read as 0x760D = 30221 in two bytes and as 0x0001760D = 95757 in four.
    EXPECT_EQ(sxLittleEndian16(bytes), 0x760D);
    EXPECT_EQ(sxLittleEndian32(bytes), 95757);
    EXPECT_EQ(sxLittleEndian16(bytes + 4), -1);
    EXPECT_EQ(sxLittleEndian32(bytes + 4), -1);
}

TEST(StrixelBaudRate, HostRateOfDivisor) {
    EXPECT_EQ(sxBaudRateOfDivisor(8), 115200);
    EXPECT_EQ(sxBaudRateOfDivisor(24), 38400);
    EXPECT_EQ(sxBaudRateOfDivisor(1), 921600);
    // Divisor 0 gives rate 0 instead of a division by zero.
    EXPECT_EQ(sxBaudRateOfDivisor(0), 0);
}
