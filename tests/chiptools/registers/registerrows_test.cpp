/*
 * Checks how register bytes become the address, item and value texts of the four register lists.
 * Each test fills a 256-byte image, asks for a list's rows and compares them, mostly by looking a
 * row up through its address text. The order of rows is tested once on its own, so the value tests
 * do not depend on positions. No dialog is involved.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "chiptools/registers/RegisterRows.h"

namespace {

using Image = std::array<uint8_t, 256>;

// The value shown in the row whose address text is address.
std::string valueAt(RegisterList list, const Image& regs, const std::string& address) {
    // Addresses are compared as whole text, so "17 [2]" and "17 [1]" are separate rows although
    // both read register 17.
    for (const auto& row : RegisterRows(list, regs.data()))
        if (row.address == address) return row.value;
    // This text cannot equal an expected value, so a missing row fails the comparison and names
    // the address.
    return "<no row " + address + ">";
}

// Order matters because a row's index is its place in the table. The Health list is not in plain
// bit order: registers 25-27 give the high field first, 28-30 the low one.
TEST(RegisterRows, ListsHaveTheirRowsInOrder) {
    Image regs{};
    struct Case {
        RegisterList list;
        std::vector<std::string> addresses;
    } cases[] = {
        {RegisterList::DeviceInfo, {"0", "1-2", "3", "4-6", "7", "8"}},
        {RegisterList::Health, {"23", "25-27 [23:12]", "25-27 [11:0]", "28-30 [11:0]", "28-30 [23:12]"}},
        {RegisterList::OperatingState,
         {"10-11", "12-13", "14", "15", "16", "17 [2]", "17 [1]", "17 [0]", "18 [3]", "18 [2]", "18 [1:0]",
          "19"}},
        {RegisterList::Extended,
         {"32-35", "36", "37", "38", "39", "40", "41", "42", "43", "86-88", "90-91", "92"}},
    };
    for (const auto& c : cases) {
        const auto rows = RegisterRows(c.list, regs.data());
        // RegisterRowCount is separate from the rows themselves, so the two must be kept in step
        // when a row is added or removed.
        ASSERT_EQ(static_cast<int>(rows.size()), RegisterRowCount(c.list));
        std::vector<std::string> addresses;
        for (const auto& row : rows) addresses.push_back(row.address);
        EXPECT_EQ(addresses, c.addresses);
    }
    EXPECT_EQ(RegisterRows(RegisterList::Extended, regs.data())[5].item, "Detailed Error Flags (Read)");
    EXPECT_EQ(RegisterRows(RegisterList::OperatingState, regs.data())[1].item, "MFG ID (Read)");
}

// Register 92 is shown as a character, not a number, so a zero byte gives empty text where the
// others give 0x0.
TEST(RegisterRows, AllZerosShowZeroEverywhereAndAnEmptyHardwareRevision) {
    Image regs{};
    for (auto list : {RegisterList::DeviceInfo, RegisterList::Health, RegisterList::OperatingState,
                      RegisterList::Extended})
        for (const auto& row : RegisterRows(list, regs.data()))
            EXPECT_EQ(row.value, row.address == "92" ? "" : "0x0") << row.address;
}

// Numbers of several bytes are least significant first, apart from the MFG ID: registers 4-6 hold
// 40 E2 01 and show 0x1e240, while 12-13 hold 41 42 and show 0x4142. Fields of 12 bits are cut
// from three such bytes: 34 12 FA is 0xFA1234, with 0xfa1 on top and 0x234 below. Register 18 =
// 0x0B is binary 1011, which gives 1 for bit 3, 0 for bit 2 and 3 for the lowest two.
TEST(RegisterRows, ValuesByRow) {
    Image regs{};
    regs[4] = 0x40, regs[5] = 0xE2, regs[6] = 0x01;                      // serial number 123456
    regs[1] = 0x2E, regs[2] = 0x01;                                      // firmware 0x12e
    regs[12] = 'A', regs[13] = 'B';                                      // MFG ID, big-endian
    regs[17] = 0x05;                                                     // boresight and stream on power-up
    regs[18] = 0x0B;                                                     // synchronised, power mode 3
    regs[24] = 0x00, regs[25] = 0x34, regs[26] = 0x12, regs[27] = 0xFA;  // temperature 0xfa1, DIO1 0x234
    regs[28] = 0x56, regs[29] = 0x74, regs[30] = 0xBC;                   // DIO2 0x456, DIO3 0xbc7
    regs[32] = 0x1D;
    regs[43] = 0x80;
    regs[86] = 0xF7, regs[87] = 0xC1, regs[88] = 0x0A;  // 705015
    regs[90] = 0x02, regs[91] = 0x01;
    regs[92] = 'C';
    struct Case {
        RegisterList list;
        const char* address;
        const char* value;
    } cases[] = {
        {RegisterList::DeviceInfo, "4-6", "0x1e240"},
        {RegisterList::DeviceInfo, "1-2", "0x12e"},
        {RegisterList::OperatingState, "12-13", "0x4142"},
        {RegisterList::OperatingState, "17 [2]", "0x1"},
        {RegisterList::OperatingState, "17 [1]", "0x0"},
        {RegisterList::OperatingState, "17 [0]", "0x1"},
        {RegisterList::OperatingState, "18 [3]", "0x1"},
        {RegisterList::OperatingState, "18 [2]", "0x0"},
        {RegisterList::OperatingState, "18 [1:0]", "0x3"},
        {RegisterList::Health, "25-27 [23:12]", "0xfa1"},
        {RegisterList::Health, "25-27 [11:0]", "0x234"},
        {RegisterList::Health, "28-30 [11:0]", "0x456"},
        {RegisterList::Health, "28-30 [23:12]", "0xbc7"},
        {RegisterList::Extended, "32-35", "0x1d"},
        {RegisterList::Extended, "43", "0x80"},
        {RegisterList::Extended, "86-88", "0xac1f7"},
        {RegisterList::Extended, "90-91", "0x102"},
        {RegisterList::Extended, "92", "C"},
    };
    // The address is added to the message because several rows share the values 0x0 and 0x1, which
    // alone would not tell which case failed.
    for (const auto& c : cases) EXPECT_EQ(valueAt(c.list, regs, c.address), c.value) << c.address;
}

TEST(RegisterRows, WideValuesUseEveryByte) {
    Image regs{};
    // Four different bytes reveal a dropped or swapped one. The top byte has its high bit set, so
    // the value must also come through as unsigned, 0xf2345678.
    regs[32] = 0x78, regs[33] = 0x56, regs[34] = 0x34, regs[35] = 0xF2;
    EXPECT_EQ(valueAt(RegisterList::Extended, regs, "32-35"), "0xf2345678");
}

}  // namespace
