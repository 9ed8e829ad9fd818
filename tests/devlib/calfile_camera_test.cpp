/*
 * Checks the reading of a camera calibration block: a six-byte header, three optional sections and
 * a last byte that brings the sum of the block to 0 modulo 256. BlockBuilder writes a complete
 * little-endian block, the tests alter it, and calfileParseCameraBlock must either return 1 and
 * fill the record or return 0 with the record's serial unchanged. A change made after build()
 * needs fixSum again, or the block is refused for its sum instead. Records prefilled by marked()
 * show which fields were left untouched.
 */
#include "devlib/calfile_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "devlib/lebytes.h"

namespace {

// Month in the top byte, day in the next, year in the low 16 bits: 14 March 2021 is 0x030E07E5.
// Nothing is range-checked, so the tests can pack dates that do not exist.
uint32_t packDate(int month, int day, int year) {
    return static_cast<uint32_t>(month) << 24 | static_cast<uint32_t>(day) << 16 |
           static_cast<uint32_t>(year);
}

// A camera block with the chosen sections present; its last byte makes the sum 0.
struct BlockBuilder {
    bool s1 = true, s2 = true, s3 = true;
    // The nine floats from byte 81 end at 116, so a full block is 118 bytes with the sum byte at
    // 117.
    int length = 118;

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> b(static_cast<size_t>(std::max(length, 118)), 0);
        lePutU16(&b[0], 0xDEAF);
        lePutU16(&b[2], 1);
        lePutU16(&b[4], static_cast<uint16_t>(length));
        b[6] = s1 ? 1 : 0;
        lePutU32(&b[7], packDate(3, 14, 2021));
        lePutU32(&b[11], 123456789);
        lePutU16(&b[15], 0x1234);
        lePutU16(&b[17], 0xFEDC);
        // 7 where the others have 1: a nonzero byte counts as present and is read back as 1.
        b[19] = s2 ? 7 : 0;
        lePutU32(&b[20], packDate(12, 31, 2099));
        lePutU16(&b[24], 42);
        for (int i = 0; i < 9; ++i) lePutFloat(&b[26 + 4 * i], 0.5f + static_cast<float>(i));
        b[62] = s3 ? 1 : 0;
        lePutU32(&b[63], packDate(1, 1, 1996));
        lePutU16(&b[67], 77);
        for (int i = 0; i < 3; ++i) lePutFloat(&b[69 + 4 * i], -1.25f * static_cast<float>(i + 1));
        for (int i = 0; i < 9; ++i) lePutFloat(&b[81 + 4 * i], 0.1f * static_cast<float>(i));
        fixSum(b);
        return b;
    }

    void fixSum(std::vector<uint8_t>& b) const {
        if (length < 1) return;
        // The byte is cleared before summing so that an old sum does not count. A sum of 0x1234
        // then stores 0xCC, as 0x34 + 0xCC is 0x100.
        b[length - 1] = 0;
        unsigned sum = 0;
        for (int i = 0; i < length; ++i) sum += b[i];
        b[length - 1] = static_cast<uint8_t>(-sum);
    }
};

// These values differ from the ones build() writes, so a field that still holds them was not
// touched.
CameraCalRecord marked() {
    CameraCalRecord r{};
    r.serial = 0xCAFE;
    r.section2Word = 0xBEEF;
    r.section3Matrix[8] = -99.0;
    return r;
}

TEST(CalfileCameraBlock, LengthFromHeader) {
    BlockBuilder builder;
    auto b = builder.build();
    EXPECT_EQ(calfileCameraBlockLength(b.data(), 6), 118);
    EXPECT_EQ(calfileCameraBlockLength(b.data(), 5), 0);
    std::swap(b[0], b[1]);  // DE AF: the other byte order
    EXPECT_EQ(calfileCameraBlockLength(b.data(), b.size()), 0);
    uint8_t tiny[6] = {0xAF, 0xDE, 1, 0, 5, 0};
    EXPECT_EQ(calfileCameraBlockLength(tiny, 6), 0);
}

TEST(CalfileCameraBlock, EverySectionCombination) {
    for (int mask = 0; mask < 8; ++mask) {
        BlockBuilder builder;
        // Bit 0 stands for section 1, bit 1 for section 2 and bit 2 for section 3, so mask 5
        // leaves out section 2.
        builder.s1 = mask & 1;
        builder.s2 = mask & 2;
        builder.s3 = mask & 4;
        auto b = builder.build();
        CameraCalRecord r = marked();
        ASSERT_EQ(calfileParseCameraBlock(b.data(), b.size(), &r), 1) << mask;
        EXPECT_EQ(r.format, 1u);
        EXPECT_EQ(r.section1Present, builder.s1 ? 1u : 0u);
        EXPECT_EQ(r.section2Present, builder.s2 ? 1u : 0u);
        EXPECT_EQ(r.section3Present, builder.s3 ? 1u : 0u);
        // An absent section leaves the record's earlier values.
        EXPECT_EQ(r.serial, builder.s1 ? 123456789u : 0xCAFEu);
        EXPECT_EQ(r.section2Word, builder.s2 ? 42 : 0xBEEF);
        EXPECT_DOUBLE_EQ(r.section3Matrix[8], builder.s3 ? static_cast<double>(0.1f * 8) : -99.0);
    }
}

TEST(CalfileCameraBlock, SectionValues) {
    auto b = BlockBuilder{}.build();
    CameraCalRecord r{};
    ASSERT_EQ(calfileParseCameraBlock(b.data(), b.size(), &r), 1);
    EXPECT_EQ(r.section1Month, 3);
    EXPECT_EQ(r.section1Day, 14);
    EXPECT_EQ(r.section1Year, 2021);
    EXPECT_EQ(r.section1Value1, 0x1234);
    EXPECT_EQ(r.section1Value2, 0xFEDC);
    EXPECT_EQ(r.section2Month, 12);
    EXPECT_EQ(r.section2Day, 31);
    EXPECT_EQ(r.section2Year, 2099);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(r.section2Values[i], 0.5 + i);
    EXPECT_EQ(r.section3Year, 1996);
    EXPECT_EQ(r.section3Word, 77);
    EXPECT_EQ(r.section3Vector[2], -3.75);
    // 0.1f * 3 is not exact, so the expected value is multiplied as float and then widened, as the
    // builder did.
    EXPECT_EQ(r.section3Matrix[3], static_cast<double>(0.1f * 3));
}

TEST(CalfileCameraBlock, DatesAreClamped) {
    BlockBuilder builder;
    auto b = builder.build();
    // Months are held to 1..12, days to 1..31 and years to 1996..2100; each range is left once
    // from below and once from above.
    lePutU32(&b[7], packDate(0, 40, 2200));
    lePutU32(&b[20], packDate(13, 0, 1990));
    builder.fixSum(b);
    CameraCalRecord r{};
    ASSERT_EQ(calfileParseCameraBlock(b.data(), b.size(), &r), 1);
    EXPECT_EQ(r.section1Month, 1);
    EXPECT_EQ(r.section1Day, 31);
    EXPECT_EQ(r.section1Year, 2100);
    EXPECT_EQ(r.section2Month, 12);
    EXPECT_EQ(r.section2Day, 1);
    EXPECT_EQ(r.section2Year, 1996);
}

TEST(CalfileCameraBlock, RefusedBlocks) {
    BlockBuilder builder;
    auto good = builder.build();
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        size_t size;
    };
    std::vector<Case> cases;
    auto wrongMagic = good;
    std::swap(wrongMagic[0], wrongMagic[1]);
    cases.push_back({"magic in the other byte order", wrongMagic, good.size()});
    auto badSum = good;
    badSum[30] ^= 1;
    cases.push_back({"one byte changed", badSum, good.size()});
    auto longer = good;
    lePutU16(&longer[4], 117);  // header is under the sum: changing the length breaks it
    cases.push_back({"length changed", longer, good.size()});
    auto format2 = good;
    lePutU16(&format2[2], 2);
    // With the sum made right again, the format number is what is left to refuse.
    builder.fixSum(format2);
    cases.push_back({"format 2", format2, good.size()});
    cases.push_back({"buffer shorter than the length", good, good.size() - 1});
    cases.push_back({"header only buffer", good, 6});
    std::vector<uint8_t> five = {0xAF, 0xDE, 1, 0, 5, 0};
    cases.push_back({"length 5", five, five.size()});
    for (auto& c : cases) {
        CameraCalRecord r = marked();
        EXPECT_EQ(calfileParseCameraBlock(c.block.data(), c.size, &r), 0) << c.name;
        EXPECT_EQ(r.serial, 0xCAFEu) << c.name;
    }
}

TEST(CalfileCameraBlock, SectionPastTheLengthIsAbsent) {
    // The sections end after 19, 62 and 117 bytes; at 61 or 116 the last one falls short by a byte
    // and counts as absent. With these lengths the sum byte lands on one that build() has already
    // filled, for 62 the last byte of section 2's ninth float, so the values are not compared.
    struct Case {
        int length;
        bool s1, s2, s3;
    } cases[] = {{7, false, false, false}, {19, true, false, false}, {61, true, false, false},
                 {62, true, true, false},  {116, true, true, false}, {117, true, true, true}};
    for (const auto& c : cases) {
        BlockBuilder builder;
        builder.length = c.length;
        auto b = builder.build();
        b.resize(static_cast<size_t>(c.length));  // nothing beyond the block is there to read
        b.shrink_to_fit();
        CameraCalRecord r = marked();
        ASSERT_EQ(calfileParseCameraBlock(b.data(), b.size(), &r), 1) << c.length;
        EXPECT_EQ(r.section1Present, c.s1 ? 1u : 0u) << c.length;
        EXPECT_EQ(r.section2Present, c.s2 ? 1u : 0u) << c.length;
        EXPECT_EQ(r.section3Present, c.s3 ? 1u : 0u) << c.length;
    }
}

}  // namespace
