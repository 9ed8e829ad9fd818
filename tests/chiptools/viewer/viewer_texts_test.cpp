/*
 * Checks how register bytes and plain values become the texts of the viewer window, comparing each
 * string exactly. Where a function takes registers, a Regs object supplies a zeroed array with the
 * serial number and letters filled in, and the test sets further registers itself. The tests share
 * no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "chiptools/viewer/ViewerTexts.h"

namespace {

using namespace sxview;

struct Regs {
    uint8_t r[256] = {};
    Regs(int serial, uint8_t a, uint8_t b) {
        // The serial number goes in low byte first: 1234 is 0x04D2, so registers 4, 5 and 6 hold
        // 0xD2, 0x04 and 0.
        r[4] = serial & 0xFF;
        r[5] = (serial >> 8) & 0xFF;
        r[6] = (serial >> 16) & 0xFF;
        r[12] = a;
        r[13] = b;
    }
};

TEST(SerialNumberText, DigitsAndMakerLetters) {
    struct Case {
        int serial;
        uint8_t a, b;
        const char* text;
    } cases[] = {
        {1234, 'A', 'B', "001234AB"},     {1234, 0, 0, "1234"},
        {1234, 'A', 0, "001234A"},         // a zero letter ends the text
        {1234, 0, 'B', "001234"},          // even the first one
        {12345678, 'X', 'Y', "123456XY"},  // only six digits go before the letters
    };
    for (const auto& c : cases) EXPECT_EQ(SerialNumberText(Regs(c.serial, c.a, c.b).r), c.text) << c.text;
}

TEST(PathSafeName, KeepsLettersAndDigitsOnly) {
    EXPECT_EQ(PathSafeName("001234AB"), "001234AB");
    EXPECT_EQ(PathSafeName("0012../"), "0012___");
    // The backslash, the byte 0xFF and the colon each become one underscore, so the length stays
    // 5.
    EXPECT_EQ(PathSafeName(std::string("12\\\xff:", 5)), "12___");
    // An empty name gives one underscore, so a path built from it still has a name in that place.
    EXPECT_EQ(PathSafeName(""), "_");
}

TEST(ViewerTitle, BaudAndDataRateTexts) {
    Regs regs(1234, 0, 0);
    regs.r[14] = 8;
    EXPECT_EQ(BaudText(regs.r), "115200");
    regs.r[14] = 0;
    EXPECT_EQ(BaudText(regs.r), "0!");

    struct Case {
        int divisor;
        float rate;
        const char* text;
    } cases[] = {{1, 1000, "1000.0"}, {3, 333, "333.0"},  {10, 100, "100.0"},       {250, 4, "4.0"},
                 {252, 1, "1.0"},     {253, 0.1f, "0.1"}, {254, 0.0334f, "0.0334"}, {255, 0.0167f, "0.0167"}};
    for (const auto& c : cases) {
        float rate = -1;
        std::string text;
        ASSERT_TRUE(DataRateFromRegister(c.divisor, rate, text)) << c.divisor;
        EXPECT_FLOAT_EQ(rate, c.rate) << c.divisor;
        EXPECT_EQ(text, c.text) << c.divisor;
    }
    // 0 and 251 have no rate: the call returns false and must leave both outputs as they were,
    // which the preset 7 and "kept" show.
    for (int divisor : {0, 251}) {
        float rate = 7;
        std::string text = "kept";
        EXPECT_FALSE(DataRateFromRegister(divisor, rate, text));
        EXPECT_EQ(rate, 7);
        EXPECT_EQ(text, "kept");
    }
    EXPECT_EQ(ViewerTitle("1234", "115200", "3", "100.0"),
              "STRIXEL DATA VIEWER - S/N: 1234 | Baud Rate: 115200 | Packet Type: 3 | Data Rate: 100.0 Hz");
}

TEST(StatusTexts, BytesLineAndPacketIdLine) {
    const uint8_t bytes[] = {0x05, 0x03, 0x0a, 0xff};
    EXPECT_EQ(PacketBytesText(bytes, 3), "5 3 a ");
    EXPECT_EQ(PacketIdText(17, false, 2), "P-ID: 17 | (+) | F-Bit: 2");
    EXPECT_EQ(PacketIdText(17, true, 0), "P-ID: 17 | (-) | F-Bit: 0");
}

}  // namespace
