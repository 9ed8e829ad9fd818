/*
 * Checks small helpers: beacon numbers and their bit masks, files of hex bytes, axis scaling with
 * a dead band, a CRC-16, and the sections of hardware.cfg. Some pairs of functions are tested
 * against each other as well as against fixed values: a beacon number goes to a mask and back,
 * bytes go to a file and back, and a CRC is appended and checked. The configuration tests make a
 * temporary directory the current one, because the readers take no path.
 */
#include "devlib/devutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

// The last four digits of the ID are two for the hub, then tens and units; the port stands before
// them. 30273 is port 3, hub 02, 7 and 3. Its bit is (7 - 1) * 3 + (3 - 1) = 20, which is bit 4 of
// the third byte, so 0x10.
TEST(DevutilBeaconId, SplitsIdAndSetsTheBeaconBit) {
    uint8_t mask[3];
    int port, hub, tens, units;
    EXPECT_EQ(devutilBeaconId(30273, mask, &port, &hub, &tens, &units), 1);
    EXPECT_EQ(port, 3);
    EXPECT_EQ(hub, 2);
    EXPECT_EQ(tens, 7);
    EXPECT_EQ(units, 3);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[1], 0);
    EXPECT_EQ(mask[2], 0x10);  // bit 20
}

TEST(DevutilBeaconId, InvalidBeaconSetsNoBitAndWritesOnlyTheMask) {
    // Units 0 or 4..9 and tens 0, 8, 9 are no beacon; the bytes around the mask stay as they were.
    for (int id : {30270, 30274, 30279, 30203, 30283, 30293, 0}) {
        // The mask starts as 0xFF, so the zeros below show that an invalid ID clears it rather
        // than leaving it alone.
        uint8_t guarded[5] = {0xAA, 0xFF, 0xFF, 0xFF, 0xAA};
        EXPECT_EQ(devutilBeaconId(id, guarded + 1, nullptr, nullptr, nullptr, nullptr), 0) << id;
        EXPECT_EQ(guarded[0], 0xAA);
        EXPECT_EQ(guarded[1] | guarded[2] | guarded[3], 0) << id;
        EXPECT_EQ(guarded[4], 0xAA);
    }
}

TEST(DevutilBeaconId, EveryBeaconRoundTripsThroughTheList) {
    for (int t = 1; t <= 7; ++t) {
        for (int u = 1; u <= 3; ++u) {
            int id = 120000 + 500 + 10 * t + u;
            uint8_t mask[3];
            ASSERT_EQ(devutilBeaconId(id, mask, nullptr, nullptr, nullptr, nullptr), 1);
            int count = 0, ids[DEVUTIL_BEACONS_PER_HUB] = {};
            devutilBeaconList(mask, 12, 5, &count, ids);
            ASSERT_EQ(count, 1) << id;
            EXPECT_EQ(ids[0], id);
        }
    }
}

TEST(DevutilBeaconList, AllOnesGivesTheHubsTwentyOneBeaconsInOrder) {
    const uint8_t mask[3] = {0xFF, 0xFF, 0xFF};
    // Three spare elements, so that a list using bits 21 to 23 would show at ids[21] instead of
    // writing past the array.
    int count = 0, ids[DEVUTIL_BEACONS_PER_HUB + 3] = {};
    devutilBeaconList(mask, 3, 2, &count, ids);
    ASSERT_EQ(count, 21);
    EXPECT_EQ(ids[0], 30211);
    EXPECT_EQ(ids[1], 30212);
    EXPECT_EQ(ids[3], 30221);
    EXPECT_EQ(ids[20], 30273);
    EXPECT_EQ(ids[21], 0);  // bits 21..23 are not beacons
}

class DevutilHexBytes : public ::testing::Test {
  protected:
    tbtest::TempDir dir;
};

// A space follows each byte and a newline each eighth one, so a shorter last line has no line end
// while 16 bytes end with one.
TEST_F(DevutilHexBytes, WritesGroupsOfEightPerLine) {
    std::vector<uint8_t> bytes = {0x00, 0x01, 0xAB, 0x10, 0xFF, 0x7f, 0x80, 0x09, 0xc3, 0x5a};
    ASSERT_EQ(devutilWriteHexBytes(dir.file("r.hex").c_str(), 10, bytes.data()), 1);
    EXPECT_EQ(dir.read("r.hex"), "00 01 ab 10 ff 7f 80 09 \nc3 5a ");
    ASSERT_EQ(devutilWriteHexBytes(dir.file("r.hex").c_str(), 16, std::vector<uint8_t>(16, 1).data()), 1);
    EXPECT_EQ(dir.read("r.hex"), "01 01 01 01 01 01 01 01 \n01 01 01 01 01 01 01 01 \n");
    EXPECT_EQ(devutilWriteHexBytes(dir.file("no/such/dir/r.hex").c_str(), 1, bytes.data()), 0);
}

TEST_F(DevutilHexBytes, ReadsWhatItWrote) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 5);
    ASSERT_EQ(devutilWriteHexBytes(dir.file("r.hex").c_str(), 100, bytes.data()), 1);
    std::vector<uint8_t> back(100);
    int count = -1;
    ASSERT_EQ(devutilReadHexBytes(dir.file("r.hex").c_str(), 100, back.data(), &count), 1);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(back, bytes);
}

// Numbers keep their low eight bits after the sign is applied: -0x1f is 0x100 - 0x1F = 0xE1, and
// -1ff gives 0x01. A number ends at the first character that cannot continue it, so 1-2 reads as 1
// and 0xFE without a space. Text that is no number ends the reading without an error: the result
// is 1 even when the count is 0.
TEST_F(DevutilHexBytes, ReadingKeepsLowBitsAndStopsAtTheFirstNonNumber) {
    // A sign and a 0x prefix are taken as the C library's hexadecimal read takes them: "0x" alone
    // is 0, and a sign must be followed by a digit.
    struct Case {
        const char* text;
        int max;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"1ff", 8, {0xFF}},
        {"", 8, {}},
        {" \n\t ", 8, {}},
        {"01 02\n03\r\n04", 8, {1, 2, 3, 4}},
        {"01 02 03 04", 2, {1, 2}},
        {"0A bC zz 05", 8, {0x0A, 0xBC}},
        {"12zz", 8, {0x12}},
        {"ffffffffffffffffffffffffffffff7e", 8, {0x7E}},
        {"-1 02", 8, {0xFF, 2}},
        {"+5", 8, {5}},
        {"0x-1", 8, {0, 0xFF}},
        {"0x+1", 8, {0, 1}},
        {"-0x1f", 8, {0xE1}},
        {"-1ff", 8, {0x01}},
        {"1-2", 8, {1, 0xFE}},
        {"-0x 3", 8, {0, 3}},
        {"- 1", 8, {}},
        {"--1", 8, {}},
        {"-g", 8, {}},
        {"+", 8, {}},
        {"0x1f 02", 8, {0x1F, 2}},
        {"0X1F 0xAb 0x0", 8, {0x1F, 0xAB, 0}},
        {"0x 02", 8, {0, 2}},
        {"0 0x7", 8, {0, 7}},
        {"00x1f", 8, {0}},
        {"0xzz 05", 8, {0}},
        {"0x1ff", 8, {0xFF}},
        {"0x", 8, {0}},
    };
    for (const auto& c : cases) {
        uint8_t buffer[8] = {};
        int count = -1;
        ASSERT_EQ(devutilReadHexBytes(dir.write("r.hex", c.text).c_str(), c.max, buffer, &count), 1)
            << c.text;
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + count), c.expected) << c.text;
    }
}

TEST_F(DevutilHexBytes, MissingFileIsRefused) {
    uint8_t buffer[4];
    int count = -1;
    EXPECT_EQ(devutilReadHexBytes(dir.file("missing").c_str(), 4, buffer, &count), 0);
    EXPECT_EQ(count, 0);
}

// With 127 as the centre, the distance beyond the dead band is multiplied by the gain, added to
// 127, cut to an integer and held to 0..255. 200 with gain 0.5 and band 10 gives 127 + (73 - 10) *
// 0.5 = 158.5, so 158. 110 with gain 0.9 gives 127 - 6.3 = 120.7, so 120; cutting -6.3 before the
// addition would give 121.
TEST(DevutilScaleAxis, DeadBandAndClamping) {
    struct Case {
        int value;
        double gain;
        int deadBand;
        int expected;
    } cases[] = {
        {127, 1.0, 0, 127},  {127, 5.0, 20, 127}, {255, 2.0, 10, 255}, {0, 2.0, 10, 0},
        {100, 1.0, 10, 110}, {137, 1.0, 10, 127}, {117, 1.0, 10, 127}, {138, 1.0, 10, 128},
        {116, 1.0, 10, 126}, {200, 0.5, 10, 158}, {150, 1.5, 0, 161},  {0, 1.0, 0, 0},
        {255, 1.0, 0, 255},  {140, 0.9, 10, 129}, {110, 0.9, 10, 120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(devutilScaleAxis(c.value, c.gain, c.deadBand), c.expected)
            << c.value << " gain " << c.gain << " band " << c.deadBand;
    }
}

TEST(DevutilCrc16, CheckValueAndTrailingCrc) {
    const char* digits = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(digits);
    EXPECT_EQ(devutilCrc16(9, bytes), 0xFEE8);
    EXPECT_EQ(devutilCrc16(0, bytes), 0);

    uint8_t message[11];
    std::memcpy(message, digits, 9);
    // The CRC goes high byte first; the same two bytes swapped are refused below.
    message[9] = 0xFE;
    message[10] = 0xE8;
    EXPECT_EQ(devutilCrc16Check(message, 11), 1);
    message[9] = 0xE8;
    message[10] = 0xFE;
    EXPECT_EQ(devutilCrc16Check(message, 11), 0);
}

TEST(DevutilCrc16, EverySingleBitErrorIsCaught) {
    uint8_t message[18] = {0xA5, 0x01, 0x20, 0x33, 0x00, 0xFF, 0x10, 0x42,
                           0x99, 0x07, 0x6C, 0x81, 0x00, 0x00, 0x3E, 0xD0};
    uint16_t crc = devutilCrc16(16, message);
    message[16] = static_cast<uint8_t>(crc >> 8);
    message[17] = static_cast<uint8_t>(crc);
    ASSERT_EQ(devutilCrc16Check(message, 18), 1);
    // Covers the 16 message bytes and the 2 of the CRC. The second XOR undoes the first, so one
    // bit is wrong at a time.
    for (int bit = 0; bit < 18 * 8; ++bit) {
        message[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
        EXPECT_EQ(devutilCrc16Check(message, 18), 0) << "bit " << bit;
        message[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
    }
}

class DevutilHardwareCfg : public ::testing::Test {
  protected:
    tbtest::TempDir dir;
    // Declared after dir, whose path it needs. It is also destroyed before dir, so the guard ends
    // while the directory object still exists.
    tbtest::CwdGuard cwd{dir.path()};
};

// The return value tells whether the section was found, not the key: a #SDP section without
// sdpHardware returns 1 and sets 0. The same key under #DIO is passed over.
TEST_F(DevutilHardwareCfg, SdpHardwareIsReadFromItsSection) {
    int hw = -1;
    EXPECT_EQ(devutilReadSdpSection(&hw), 0);  // no file
    EXPECT_EQ(hw, 0);
    dir.write("hardware.cfg", "#DIO\nsdpHardware = 9\n#SDP\nsdpPortFirst = 1\nsdpHardware = 2\n");
    EXPECT_EQ(devutilReadSdpSection(&hw), 1);
    EXPECT_EQ(hw, 2);
    dir.write("hardware.cfg", "#SDP\nsdpPortFirst = 1\n");
    hw = -1;
    EXPECT_EQ(devutilReadSdpSection(&hw), 1);
    EXPECT_EQ(hw, 0);
    dir.write("hardware.cfg", "#DIO\n");
    EXPECT_EQ(devutilReadSdpSection(&hw), 0);
}

TEST_F(DevutilHardwareCfg, DioSectionFillsTheGivenKeysOnly) {
    // Unlike the SDP read, this one keeps the caller's values for absent keys, so they are
    // distinct markers: 11 and 13 survive below. The dioPort under #SDP is ignored, and the base
    // address may be written in hexadecimal.
    DioSettings dio{-1, 11, 12, 13, 0};
    EXPECT_EQ(devutilReadDioSection(&dio), 0);
    EXPECT_EQ(dio.dioDriver, -1);
    dir.write("hardware.cfg",
              "# comment line outside any section\n#SDP\ndioPort = 9\n#DIO\ndioDriver = 4\n"
              "  dioBaseAddr = 0x300\ndioPort=5\n");
    EXPECT_EQ(devutilReadDioSection(&dio), 1);
    EXPECT_EQ(dio.dioDriver, 4);
    EXPECT_EQ(dio.dioPciAuto, 11);
    EXPECT_EQ(dio.dioBaseAddr, 0x300);
    EXPECT_EQ(dio.dioOutputShift, 13);
    EXPECT_EQ(dio.dioPort, 5);
}

}  // namespace
