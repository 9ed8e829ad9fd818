/*
 * Checks which texts the Intel HEX check accepts. A helper builds records with correct checksums,
 * file() joins them between a fixed start and end record with a chosen line end, and the cases
 * then spoil that text in different ways. The helper is itself compared with two known records,
 * since the cases rest on it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devlib/devutil.h"

namespace {

// One Intel HEX record, upper case, with its checksum.
std::string record(int type, int address, const std::vector<int>& data) {
    // Count, address high byte, address low byte, type. The address must stay below 0x10000, or
    // its high part would no longer be one byte.
    std::vector<int> bytes = {static_cast<int>(data.size()), address >> 8, address & 0xFF, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    int sum = 0;
    for (int b : bytes) sum += b;
    // Two's complement of the low byte of the sum: 2 + 4 = 6 gives 0xFA for the start record. The
    // outer mask turns 0x100 into 0 when that low byte is 0.
    bytes.push_back((0x100 - (sum & 0xFF)) & 0xFF);
    std::string text = ":";
    char pair[3];
    for (int b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

const std::string kStart = ":020000040000FA";
const std::string kEnd = ":00000001FF";

std::string file(const std::string& eol) {
    return kStart + eol + record(0, 0x0000, {0x02, 0x33, 0x7A}) + eol +
           record(0, 0x0003, {0x10, 0x20, 0xFF, 0x00}) + eol + kEnd + eol;
}

int check(const std::string& text) {
    return devutilCheckIntelHex(text.data(), static_cast<int>(text.size()));
}

TEST(DevutilIntelHex, RecordHelperMatchesKnownRecords) {
    EXPECT_EQ(record(4, 0, {0, 0}), kStart);
    EXPECT_EQ(record(1, 0, {}), kEnd);
}

TEST(DevutilIntelHex, FilesAcceptedAndRefused) {
    std::string valid = file("\r\n");
    std::string lower = valid;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string badSum = valid;
    // The 9 skips the colon, two count digits, four address digits and two type digits; the 2 is
    // the CR LF after the start record. The data byte 0x02 becomes 0x12 under the old checksum.
    badSum[kStart.size() + 2 + 9] = badSum[kStart.size() + 2 + 9] == '0' ? '1' : '0';  // a data digit

    // The start record has to come first, and the end record needs its own line end. One further
    // byte after that is tolerated, two are not.
    struct Case {
        const char* name;
        std::string text;
        int expected;
    } cases[] = {
        {"CR LF line ends", valid, 1},
        {"LF line ends", file("\n"), 1},
        {"CR line ends", file("\r"), 1},
        {"one stray character after the end", valid + "\x1a", 1},
        {"two characters after the end", valid + "\r\n", 0},
        {"a record after the end", valid + record(0, 0, {1}) + "\r\n", 0},
        {"lower case", lower, 0},
        {"no start record", valid.substr(kStart.size() + 2), 0},
        {"start record not first", record(0, 0, {1}) + "\r\n" + valid, 0},
        {"no final line end", valid.substr(0, valid.size() - 2), 0},
        {"bad record checksum", badSum, 0},
        {"no end record", kStart + "\r\n" + record(0, 0, {1, 2}) + "\r\n", 0},
        {"start record alone", kStart + "\r\n", 0},
        {"end record alone", kEnd + "\r\n", 0},
        {"other record types between", kStart + "\n" + record(5, 0, {0, 0, 0, 0}) + "\n" + kEnd + "\n", 1},
        {"blank line between records", kStart + "\n\n" + kEnd + "\n", 0},
        {"count longer than the file", kStart + "\n:FF00000001\n", 0},
        {"no colon", "020000040000FA\n" + kEnd + "\n", 0},
        {"non-hex digit", kStart + "\n:0100000G01FF\n" + kEnd + "\n", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(check(c.text), c.expected) << c.name;
}

TEST(DevutilIntelHex, FinalCarriageReturnIsTheLastByteRead) {
    // The file ends in a CR with nothing after it: the check may not look for a LF beyond it.
    std::string text = kStart + "\r" + kEnd + "\r";
    std::vector<char> exact(text.begin(), text.end());  // heap copy, so ASan sees any overread
    EXPECT_EQ(devutilCheckIntelHex(exact.data(), static_cast<int>(exact.size())), 1);
    // With no line end after the start record, the scan has to stop at the 15th byte and refuse.
    std::vector<char> shortStart(kStart.begin(), kStart.end());
    EXPECT_EQ(devutilCheckIntelHex(shortStart.data(), static_cast<int>(shortStart.size())), 0);
}

}  // namespace
