/*
 * Checks the hex digit, frame checksum and data rate routines against small tables of inputs and
 * expected results, mostly at the edges of their ranges. The checksum tests write the last byte of
 * a frame and then validate the frame over the same length. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/routines/DataRate.h"
#include "app/routines/FrameChecksum.h"
#include "app/routines/HexDigits.h"

namespace {

TEST(HexDigits, DigitsAndLettersOfBothCasesAtTheEdgesOfTheirRanges) {
    struct Case {
        int c;
        bool digit;
        int value;  // checked for digits only: other bytes have values of their own below
    };
    // The non-digits include the direct neighbours of each range: '/' and ':' around the decimal
    // digits, '@' and 'G' around the capitals, '`' and 'g' around the small letters.
    const Case cases[] = {
        {'0', true, 0},   {'1', true, 1},   {'9', true, 9},   {'A', true, 10},  {'B', true, 11},
        {'F', true, 15},  {'a', true, 10},  {'c', true, 12},  {'f', true, 15},  {'/', false, 0},
        {':', false, 0},  {'@', false, 0},  {'G', false, 0},  {'`', false, 0},  {'g', false, 0},
        {'\0', false, 0}, {0x7F, false, 0}, {0xB0, false, 0}, {0xFF, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsHexDigit(c.c), c.digit) << c.c;
        if (c.digit) {
            EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
        }
    }
}

TEST(HexDigits, LettersPastFCountOnAndOtherBytesGiveOne) {
    EXPECT_FALSE(IsHexDigit('G'));
    // Letters count on from A as 10, so G is 16 and z is 10 + 25 = 35. A caller has to ask
    // IsHexDigit first, because the value alone does not show a bad character.
    EXPECT_EQ(HexDigitValue('G'), 16);
    EXPECT_EQ(HexDigitValue('g'), 16);
    EXPECT_EQ(HexDigitValue('z'), 35);
    EXPECT_EQ(HexDigitValue('*'), 1);
    EXPECT_EQ(HexDigitValue(' '), 1);
}

TEST(HexDigits, OnlyTheLowByteCounts) {
    // 0x100 | 'a' is 0x161, whose low byte 0x61 is 'a' again.
    EXPECT_TRUE(IsHexDigit(0x100 | 'a'));
    EXPECT_FALSE(IsHexDigit(0x100 | 'g'));
    EXPECT_EQ(HexDigitValue(0x300 | 'B'), 11);
}

TEST(FrameChecksum, WorkedExampleAndEveryChangedByteIsCaught) {
    uint8_t frame[3] = {0xA5, 0x10, 0x00};
    SetFrameChecksum(frame, 3);
    // 0xA5 + 0x10 is 0xB5, and 0x4B brings the sum to 0x100, which is zero in its low byte.
    EXPECT_EQ(frame[2], 0x4B);
    EXPECT_TRUE(IsFrameChecksumValid(frame, 3));
    for (int i = 0; i < 3; ++i) {
        // Adding 1 to 255 reaches every other value of the byte. Each shifts the sum by an amount
        // that is not a multiple of 256, so it can never come back to zero.
        for (int delta = 1; delta < 256; ++delta) {
            uint8_t changed[3] = {frame[0], frame[1], frame[2]};
            changed[i] = static_cast<uint8_t>(changed[i] + delta);
            EXPECT_FALSE(IsFrameChecksumValid(changed, 3)) << i << " " << delta;
        }
    }
}

TEST(FrameChecksum, ChipFramesFromTheProtocol) {
    struct Case {
        std::vector<uint8_t> frame;  // last byte is the expected checksum
    };
    const Case cases[] = {
        {{0xA5, 0x20, 0x3B}},                       // ping at address 2
        {{0xA5, 0x01, 0x10, 0x4A}},                 // get register 16
        {{0xA5, 0x22, 0xFF, 0x00, 0x3A}},           // save registers at address 2
        {{0xA5, 0x08, 0x04, 0x4F}},                 // built-in test
        {{0xA5, 0x0F, 0x05, 0x01, 0x46}},           // bootloader get mode
        {{0x0C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xF3}},  // save-cal reply
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> f = c.frame;
        // A wrong value that is none of the expected checksums, so the right one must be computed
        // from the bytes before it and not from what the last byte held.
        f.back() = 0x77;
        SetFrameChecksum(f.data(), static_cast<int>(f.size()));
        EXPECT_EQ(f.back(), c.frame.back());
        EXPECT_TRUE(IsFrameChecksumValid(c.frame.data(), static_cast<int>(c.frame.size())));
    }
}

TEST(FrameChecksum, OneByteFrameAndEmptyFrame) {
    uint8_t one = 0x55;
    SetFrameChecksum(&one, 1);
    // No bytes come before the checksum, so their sum is 0 and so is the checksum.
    EXPECT_EQ(one, 0);
    EXPECT_TRUE(IsFrameChecksumValid(&one, 1));
    uint8_t untouched = 0x55;
    SetFrameChecksum(&untouched, 0);
    // Length 0 leaves no place for a checksum: nothing is written, and the frame does not count as
    // valid.
    EXPECT_EQ(untouched, 0x55);
    EXPECT_FALSE(IsFrameChecksumValid(&untouched, 0));
}

TEST(DataRate, DivisorTable) {
    struct Case {
        int divisor;
        float hz;
    };
    // Up to 250 the rate is 1000 / divisor, so 4 gives 250 Hz. 252 to 255 stand for fixed slow
    // rates, while 251, zero, negative values and those past 255 give 0.
    const Case cases[] = {{1, 1000.0f}, {3, 333.3333f}, {4, 250.0f}, {10, 100.0f},   {250, 4.0f},
                          {251, 0.0f},  {252, 1.0f},    {253, 0.1f}, {254, 0.0334f}, {255, 0.0167f},
                          {256, 0.0f},  {1000, 0.0f},   {0, 0.0f},   {-5, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(DataRateFromDivisor(c.divisor), c.hz, 1e-4) << c.divisor;
}

TEST(DataRate, IsNotAnIntegerDivision) {
    // Whole-number division would give exactly 333 and 142, which the strict comparison rejects.
    EXPECT_GT(DataRateFromDivisor(3), 333.0f);
    EXPECT_GT(DataRateFromDivisor(7), 142.0f);
}

}  // namespace
