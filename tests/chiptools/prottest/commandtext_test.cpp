/*
 * Checks the conversions between typed hex text and bytes, without a dialog or port. Parsing is
 * tested for its result, its error and what it leaves in the output vector. The checksum helper
 * works on text and accepts input that the parser refuses, so its cases include a 0x prefix and an
 * odd digit count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chiptools/prottest/CommandText.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ParseCommandText, AcceptsPairsOfEitherCase) {
    struct Case {
        std::string text;
        Bytes bytes;
    } cases[] = {
        {"", {}},
        {"a5005b", {0xA5, 0x00, 0x5B}},
        {"A5005B", {0xA5, 0x00, 0x5B}},
        {"fF10", {0xFF, 0x10}},
    };
    for (const auto& c : cases) {
        // Starting with bytes in the vector shows that parsing replaces the contents, even for
        // empty text.
        Bytes bytes = {1, 2, 3};
        EXPECT_EQ(ParseCommandText(c.text, bytes), CommandTextError::None) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

// The count is checked first, so "a5x" is odd rather than not hex. The embedded null needs the
// explicit length 4; without it the string would end at "a5" and parse.
TEST(ParseCommandText, RefusesOddCountsBeforeNonHexAndLeavesNoBytes) {
    struct Case {
        std::string text;
        CommandTextError error;
    } cases[] = {
        {"a50", CommandTextError::OddDigitCount},
        {"a505b", CommandTextError::OddDigitCount},
        {"a5 00 5b", CommandTextError::NotHex},
        {"0xa500", CommandTextError::NotHex},
        {"a5,0", CommandTextError::NotHex},
        {"g0", CommandTextError::NotHex},
        {"a5x", CommandTextError::OddDigitCount},
        {std::string("a5\0"
                     "0",
                     4),
         CommandTextError::NotHex},
    };
    for (const auto& c : cases) {
        Bytes bytes = {9};
        EXPECT_EQ(ParseCommandText(c.text, bytes), c.error) << c.text;
        EXPECT_TRUE(bytes.empty()) << c.text;
    }
}

TEST(ParseCommandText, AnyLengthFitsItsBuffer) {
    const std::string longText(20000, 'a');
    Bytes bytes;
    EXPECT_EQ(ParseCommandText(longText, bytes), CommandTextError::None);
    EXPECT_EQ(bytes.size(), 10000u);
}

// For "a500" the sum is 0xA5, and 0x100 - 0xA5 = 0x5B is appended. A 0x prefix stays in the text
// but does not count.
TEST(AppendChecksumText, MakesTheFrameSumToZero) {
    struct Case {
        std::string text, result;
    } cases[] = {
        {"a5005b", "a5005b00"}, {"a500", "a5005b"}, {"0xa500", "0xa5005b"}, {"0Xa500", "0Xa5005b"},
        {"a50", "a505b"},       {"", "00"},         {"A50208", "A5020851"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppendChecksumText(c.text), c.result) << c.text;
}

// A sign-extended 0x80 would print as ffffff80 instead of 80.
TEST(BytesToHexText, LowerCaseTwoDigitsWithoutSignExtension) {
    const uint8_t bytes[] = {0xA5, 0x80, 0x00, 0x0F, 0xFF};
    EXPECT_EQ(BytesToHexText(bytes, 5), "a580000fff");
    EXPECT_EQ(BytesToHexText(bytes, 0), "");
}

}  // namespace
