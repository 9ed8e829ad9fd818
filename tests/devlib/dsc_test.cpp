/*
 * Feeds the descriptor parser byte strings built with Descriptor and compares the return value,
 * decoded fields, cursor position and last error text. Successful calls move a shared cursor
 * forward, so a descriptor is taken in order: header, station type, device entries, then the
 * device-info sections. parseSection gives a section test its own buffer and cursor, and the
 * expected numbers fix the scale of the fields, such as 10000 for an offset of 1.0. The tests at
 * the end store descriptors as hex files and load them with dscReadFile.
 */
#include "devlib/dsc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "devlib/devutil.h"
#include "sim/stations/calimagebuilder.h"
#include "sim/stations/descriptorbuilder.h"
#include "tests/support/tempdir.h"

namespace {

// Pi rounded to single precision. It differs from the double value by about 9e-8, far more than
// EXPECT_DOUBLE_EQ forgives, so expected angles must be built from this constant and not from
// M_PI.
const double kPiSingle = 3.1415927410125732;

// Parsing runs over an exact-size heap copy, so a read past the end shows under ASan.
struct Parsed {
    // cursor points into bytes. Moving a Parsed keeps the vector's buffer and the cursor stays
    // valid, but in a copy the cursor would still point into the old buffer and consumed() would
    // be meaningless.
    std::vector<uint8_t> bytes;
    const uint8_t* cursor;
    int result;
    size_t consumed() const { return static_cast<size_t>(cursor - bytes.data()); }
};

Parsed parseSection(const Descriptor& d, int deviceType, int attachment, void* info, uint16_t* map = nullptr,
                    int* count = nullptr) {
    Parsed p{d.data(), nullptr, 0};
    p.bytes.shrink_to_fit();
    // Set only after shrink_to_fit, which may move the vector's storage.
    p.cursor = p.bytes.data();
    p.result = dscParse(&p.cursor, p.bytes.data() + p.bytes.size(), deviceType, attachment, info, map, count);
    return p;
}

// Sets a known text so that "no message" can be told apart.
void markMessage() {
    // A lone 0 is no section start, so dscParse fails and leaves its text behind. If the call
    // under test then sets no message, exactly this text is still there.
    const uint8_t none[1] = {0};
    const uint8_t* c = none;
    dscParse(&c, none + 1, 1, 1, nullptr, nullptr, nullptr);
    ASSERT_STREQ(dscLastError(), "Device info start not found in descriptor\n");
}

// A header is 0xEF 0xBE, its own length and a 16-bit total. The cursor moves past it on success
// and also when only the total is out of range; in the other failing cases it stays at 0.
TEST(DscHeader, Cases) {
    struct Case {
        const char* name;
        Descriptor d;
        int result;
        const char* message;  // null: no message
        size_t cursorAt;
    };
    // 512 is the largest total accepted, and 0xFFFF is refused as -1. A lone 0xEF counts as no
    // header at all, whereas the complete magic with nothing behind it is an overrun.
    std::vector<Case> cases = {
        {"header 5, total 512", Descriptor().header(512), 1, nullptr, 5},
        {"total 0", Descriptor().header(0), 1, nullptr, 5},
        {"spare header bytes skipped", Descriptor().header(100, 8), 1, nullptr, 8},
        {"magic in the other order", Descriptor().bytes({0xBE, 0xEF, 5, 0, 1}), DSC_NOT_FOUND, nullptr, 0},
        {"one byte", Descriptor().bytes({0xEF}), DSC_NOT_FOUND, nullptr, 0},
        {"total 513", Descriptor().header(513), 0, "Descriptor length out of range\n", 5},
        {"total -1", Descriptor().header(0xFFFF), 0, "Descriptor length out of range\n", 5},
        {"header length 4", Descriptor().bytes({0xEF, 0xBE, 4, 10, 0}), 0, "Descriptor header too short\n",
         0},
        {"header past the data", Descriptor().bytes({0xEF, 0xBE, 6, 10, 0}), 0,
         "Descriptor overrun in header\n", 0},
        {"magic alone", Descriptor().bytes({0xEF, 0xBE}), 0, "Descriptor overrun in header\n", 0},
    };
    for (auto& c : cases) {
        markMessage();
        std::vector<uint8_t> bytes = c.d.data();
        const uint8_t* cursor = bytes.data();
        int total = -99;
        EXPECT_EQ(dscParseHeader(&cursor, bytes.data() + bytes.size(), &total), c.result) << c.name;
        EXPECT_EQ(cursor - bytes.data(), static_cast<long>(c.cursorAt)) << c.name;
        EXPECT_EQ(std::string(dscLastError()),
                  c.message ? c.message : "Device info start not found in descriptor\n")
            << c.name;
    }
}

TEST(DscStationType, NameAndLimits) {
    struct Case {
        const char* name;
        Descriptor d;
        int result;
        std::string stationName;
        const char* message;
    };
    // The name ends at its terminator, at 20 characters or at the end of the item, whichever comes
    // first. With length 5, type, length and code take 3 bytes and leave 2, so ABCDEF comes out as
    // AB.
    std::vector<Case> cases = {
        {"name of 20 without terminator", Descriptor().stationType(7, "TRACKER-STN v0002xyz"), 1,
         "TRACKER-STN v0002xyz", nullptr},
        {"terminated name", Descriptor().stationType(7, "CAM", 10), 1, "CAM", nullptr},
        {"longer item, name cut at 20", Descriptor().stationType(7, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 1,
         "ABCDEFGHIJKLMNOPQRST", nullptr},
        {"name bounded by the item", Descriptor().stationType(7, "ABCDEF", 5).bytes({'Z', 'Z'}), 1, "AB",
         nullptr},
        {"length 3", Descriptor().bytes({1, 3, 7}), 0, "", "Station type descriptor item too short\n"},
        {"not a station type item", Descriptor().bytes({2, 4, 7, 0}), 0, "",
         "Station type descriptor item not found\n"},
        {"item past the data", Descriptor().bytes({1, 9, 7, 'A'}), 0, "",
         "Descriptor overrun in station type\n"},
        {"no length byte", Descriptor().bytes({1}), 0, "", "Descriptor overrun in station type\n"},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.d.data();
        const uint8_t* cursor = bytes.data();
        int code = -1;
        char name[21] = "unchanged";
        int result = dscParseStationType(&cursor, bytes.data() + bytes.size(), &code, name);
        EXPECT_EQ(result, c.result) << c.name;
        if (result == 1) {
            EXPECT_EQ(code, 7) << c.name;
            EXPECT_EQ(std::string(name), c.stationName) << c.name;
            // The cursor moves by the stated item length, so padding and characters beyond the
            // twentieth are stepped over as well.
            EXPECT_EQ(cursor - bytes.data(), bytes[1]) << c.name;
        } else {
            EXPECT_EQ(std::string(dscLastError()), c.message) << c.name;
        }
    }
}

// An entry is type 2, length, device type, address and an optional extra byte. extra is written
// only when the length covers it, and the failing calls leave all three outputs at their starting
// values.
TEST(DscDeviceEntry, Cases) {
    struct Case {
        const char* name;
        Descriptor d;
        int result, type, address, extra;
        const char* message;
    };
    // Byte 3 opens a device-info section and so ends the list: the result is DSC_NOT_FOUND and not
    // 0, though a message is set all the same.
    std::vector<Case> cases = {
        {"length 4 leaves the extra byte", Descriptor().entry(18, 3), 1, 18, 3, -5, nullptr},
        {"length 5 gives it", Descriptor().bytes({2, 5, 1, 0, 9}), 1, 1, 0, 9, nullptr},
        {"device-info start", Descriptor().bytes({3, 16, 8}), DSC_NOT_FOUND, -1, -1, -5,
         "Unknown item in device list in descriptor\n"},
        {"length 3", Descriptor().bytes({2, 3, 1, 0}), 0, -1, -1, -5,
         "Device list descriptor item too short\n"},
        {"past the data", Descriptor().bytes({2, 5, 1, 0}), 0, -1, -1, -5,
         "Descriptor overrun in device list\n"},
        {"nothing left", Descriptor(), 0, -1, -1, -5, "Descriptor overrun in device list\n"},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.d.data();
        const uint8_t* cursor = bytes.data();
        int type = -1, address = -1, extra = -5;
        EXPECT_EQ(dscParseDeviceEntry(&cursor, bytes.data() + bytes.size(), &type, &address, &extra),
                  c.result)
            << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
        EXPECT_EQ(extra, c.extra) << c.name;
        if (c.message) {
            EXPECT_EQ(std::string(dscLastError()), c.message) << c.name;
        }
    }
}

TEST(DscWalk, WholeDescriptorWithTwoSections) {
    Descriptor d;
    d.header(0).stationType(12, "CORRIN    v0003").entry(1, 0).entry(2, 1);
    d.start().item16(16, {100, -200, 300}).endWithMap({529, 530});
    d.start().item(33, {5}).endNoMap();
    std::vector<uint8_t> bytes = d.data();
    const uint8_t* c = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    int total, code, type, address, extra = 0;
    char name[21];
    ASSERT_EQ(dscParseHeader(&c, end, &total), 1);
    ASSERT_EQ(dscParseStationType(&c, end, &code, name), 1);
    EXPECT_STREQ(name, "CORRIN    v0003");
    int entries = 0;
    // The list carries no count; it ends where a section start follows. The ASSERT inside leaves
    // the loop on a bad entry, which might otherwise repeat for ever.
    while (!dscIsDeviceInfoStart(c, end)) {
        ASSERT_EQ(dscParseDeviceEntry(&c, end, &type, &address, &extra), 1);
        ++entries;
    }
    EXPECT_EQ(entries, 2);
    ImuInfo imu{};
    uint16_t map[DSC_MAP_MAX];
    int count = 0;
    // A section does not name its device type. The caller passes it, here 1 and then 2, in the
    // order of the device entries.
    ASSERT_EQ(dscParse(&c, end, 1, DSC_DIRECT, &imu, map, &count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_DOUBLE_EQ(imu.tipOffset[1], -0.02);
    UrmInfo urm{};
    ASSERT_EQ(dscParse(&c, end, 2, DSC_DIRECT, &urm, nullptr, nullptr), 1);
    EXPECT_EQ(urm.valueA, 5);
    EXPECT_EQ(c, end);
}

TEST(DscParse, ImuTipOffsetAndTimingThenEmptyMap) {
    Descriptor d;
    // Offsets are stored in ten-thousandths, so -5000 gives -0.5. The timing values are divided by
    // 1e8, so 1000 gives 1e-5.
    d.start().item16(16, {10000, -5000, 1}).item16(19, {1000, 25000}).endWithMap({});
    ImuInfo r{};
    uint16_t map[DSC_MAP_MAX];
    int count = -1;
    Parsed p = parseSection(d, 1, DSC_DIRECT, &r, map, &count);
    ASSERT_EQ(p.result, 1) << dscLastError();
    EXPECT_EQ(p.consumed(), d.size());
    EXPECT_EQ(count, 0);
    EXPECT_DOUBLE_EQ(r.tipOffset[0], 1.0);
    EXPECT_DOUBLE_EQ(r.tipOffset[1], -0.5);
    EXPECT_DOUBLE_EQ(r.tipOffset[2], 0.0001);
    EXPECT_DOUBLE_EQ(r.tickPeriod, 1e-5);
    EXPECT_DOUBLE_EQ(r.readPeriodUnit, 25000 / 1e8);
}

TEST(DscParse, ImuAllItems) {
    // The password item carries its key and an enciphered block whose first word is the password.
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
    uint8_t block[8] = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0};
    // Works in place, so the block must be filled before this call and appended after it. The
    // parser deciphers it with the key from the item and reads the first word low byte first: 78
    // 56 34 12 gives 0x12345678.
    teaEncipher(block, key);
    Descriptor d;
    // Angles are in hundredths of a degree: 18000 is pi, so 9000 gives pi / 2 and 4500 gives pi /
    // 4.
    d.start().item16(17, {9000, -18000, 4500}).item16(18, {1, 2, 3, 4, 5, 6, 7, 8, -10000});
    // Length 26 covers type and length, 16 key bytes and the 8-byte block.
    d.bytes({20, 26});
    for (uint8_t b : key) d.bytes({b});
    for (uint8_t b : block) d.bytes({b});
    // The temperature offset is in tenths (-2875 gives -287.5), the scale in hundred-thousandths
    // (952 gives 0.00952). Item 99 means nothing to device type 1 and is stepped over.
    d.item16(21, {-2875, 952}).item(22, {12}).item(99, {1, 2, 3}).endNoMap();
    ImuInfo r{};
    r.password = 77;
    ASSERT_EQ(parseSection(d, 1, DSC_DIRECT, &r).result, 1) << dscLastError();
    EXPECT_DOUBLE_EQ(r.orientationRef[0], kPiSingle / 2);
    EXPECT_DOUBLE_EQ(r.orientationRef[1], -kPiSingle);
    EXPECT_DOUBLE_EQ(r.orientationRef[2], kPiSingle / 4);
    EXPECT_DOUBLE_EQ(r.accelOffset[0], 0.0001);
    EXPECT_DOUBLE_EQ(r.accelOffset[8], -1.0);
    EXPECT_EQ(r.password, 0x12345678);
    EXPECT_DOUBLE_EQ(r.temperatureOffset, -287.5);
    EXPECT_DOUBLE_EQ(r.temperatureScale, 0.00952);
    EXPECT_EQ(r.sampleCount, 12);
}

// dscParse does not clear the whole record. The password falls to 0 even without item 20, so an
// earlier one does not survive, while sampleCount keeps its 5 because item 22 is absent.
TEST(DscParse, PasswordIsClearedBeforeTheItems) {
    ImuInfo r{};
    r.password = 77;
    r.sampleCount = 5;
    ASSERT_EQ(parseSection(Descriptor().start().endNoMap(), 1, DSC_DIRECT, &r).result, 1);
    EXPECT_EQ(r.password, 0);
    EXPECT_EQ(r.sampleCount, 5);
}

// An item's length includes its type and length bytes. Three 16-bit offsets need 2 + 3 * 2 = 8, so
// 7 is refused; the microphone item needs 2 + 1 + 6 * 2 = 15, so 14 is refused.
TEST(DscParse, ItemsShorterThanTheirPayload) {
    struct Case {
        int deviceType, item, length;
        const char* message;
    } cases[] = {
        {1, 16, 7, "IMU tip offset descriptor item too short"},
        {1, 17, 7, "IMU orien. ref. descriptor item too short"},
        {1, 18, 19, "IMU acc. offset descriptor item too short"},
        {1, 19, 5, "IMU timing descriptor item too short"},
        {1, 20, 25, "IMU password descriptor item too short"},
        {1, 21, 5, "IMU temp descriptor item too short"},
        {1, 22, 2, "IMU sample count descriptor item too short"},
        {2, 32, 14, "URM mic descriptor item too short"},
        {4, 32, 14, "URM mic descriptor item too short"},
        {5, 48, 3, "Joystick inputs descriptor item too short"},
        {5, 49, 3, "Joystick aux descriptor item too short"},
        {5, 50, 3, "Joystick axis cal descriptor item too short"},
        {16, 112, 5, "RFTX battery descriptor item too short"},
        {18, 80, 5, "Camera pixels descriptor item too short"},
        {18, 81, 7, "Camera tip offset descriptor item too short"},
        {18, 82, 7, "Camera orien. ref. descriptor item too short"},
        {19, 96, 8, "PSEC descriptor item too short"},
        {19, 97, 7, "PSEC descriptor item too short"},
        {19, 98, 13, "PSEC descriptor item too short"},
        {19, 100, 5, "PSEC descriptor item too short"},
        {19, 101, 2, "PSEC descriptor item too short"},
        {22, 128, 7, "Strixel tip offset descriptor item too short"},
        {23, 129, 7, "Strixel orien. ref. descriptor item too short"},
    };
    for (const auto& c : cases) {
        Descriptor d;
        d.start().bytes({c.item, c.length});
        // Filling the item to its stated length keeps it wholly inside the data, so the failure
        // comes from the item's own length test and not from an overrun.
        for (int i = 2; i < c.length; ++i) d.bytes({0});
        d.endNoMap();
        PsecInfo info{};  // the largest record, so any type's fields fit
        Parsed p = parseSection(d, c.deviceType, DSC_DIRECT, &info);
        EXPECT_EQ(p.result, 0) << c.message;
        EXPECT_EQ(std::string(dscLastError()), std::string(c.message) + "\n");
        EXPECT_EQ(p.consumed(), 1u) << c.message;  // the cursor stays on the item
    }
}

TEST(DscParse, ItemsWithoutALengthTestAreNotReadPastTheirEnd) {
    // Items 33, 34, 35, 130..136 carry no message of their own: too short, they are stepped over.
    UrmInfo urm{};
    urm.valueA = 9;
    Descriptor d;
    // Item 35 needs five 16-bit values, 10 bytes, and has 3. The 9 set above and the zero timing
    // show that nothing is written from a short item.
    d.start().item(33, {}).item(35, {1, 2, 3}).endNoMap();
    ASSERT_EQ(parseSection(d, 2, DSC_DIRECT, &urm).result, 1);
    EXPECT_EQ(urm.valueA, 9);
    EXPECT_EQ(urm.timing[0], 0.0);
    VsdpInfo vsdp{};
    Descriptor v;
    v.start().item(132, {1, 2}).item(133, {}).endNoMap();
    ASSERT_EQ(parseSection(v, 22, DSC_DIRECT, &vsdp).result, 1);
    EXPECT_EQ(vsdp.valueB, 0);
}

TEST(DscParse, SectionFaults) {
    struct Case {
        const char* name;
        Descriptor d;
        const char* message;
    };
    // A length below 2 would not even cover the type and length bytes, and with 0 the cursor would
    // stay on the same item for ever. In the case 7, 255 the second byte is a length and not the
    // end marker.
    std::vector<Case> cases = {
        {"no start byte", Descriptor().bytes({2, 4, 1, 0}), "Device info start not found in descriptor\n"},
        {"item past the data", Descriptor().start().item(16, {1, 2, 3}, 8),
         "Descriptor overrun in device info\n"},
        {"no end marker", Descriptor().start().item16(16, {1, 2, 3}), "Descriptor overrun in device info\n"},
        {"end marker 4 without the map's 255", Descriptor().start().bytes({4, 0x11, 0x02}),
         "Descriptor overrun in device map\n"},
        {"map entry cut in half", Descriptor().start().bytes({4, 0x11}),
         "Descriptor overrun in device map\n"},
        {"a low type byte is an item, here one of 255 bytes", Descriptor().start().bytes({7, 255}),
         "Descriptor overrun in device info\n"},
        {"item length 0", Descriptor().start().bytes({16, 0, 255}), "Descriptor item 16 has length 0\n"},
        {"item length 1", Descriptor().start().bytes({40, 1, 255}), "Descriptor item 40 has length 1\n"},
        {"empty", Descriptor(), "Device info start not found in descriptor\n"},
    };
    for (auto& c : cases) {
        ImuInfo r{};
        EXPECT_EQ(parseSection(c.d, 1, DSC_DIRECT, &r).result, 0) << c.name;
        EXPECT_EQ(std::string(dscLastError()), c.message) << c.name;
        EXPECT_EQ(parseSection(c.d, 1, DSC_DIRECT, nullptr).result, 0) << c.name << " without a record";
    }
}

// Bytes 1, 2 and 3 open a station type, a device entry and a section elsewhere in the descriptor;
// among the items of a section they have no such meaning.
TEST(DscParse, ItemsOfTypesBelowSixteenAreSteppedOver) {
    // Only 4 and 255 end the items; every other type byte starts an item that no table knows.
    for (int type : {0, 1, 2, 3, 5, 7, 15}) {
        Descriptor d;
        // The unknown type stands once with payload before a known item and once empty, with
        // length 2, right before the map. A wrong step over either would spoil the tip offset or
        // the map.
        d.start().item(type, {0xAA, 0xBB}).item16(16, {10000, -5000, 1}).item(type, {}).endWithMap({529});
        ImuInfo r{};
        uint16_t map[DSC_MAP_MAX];
        int count = -1;
        Parsed p = parseSection(d, 1, DSC_DIRECT, &r, map, &count);
        ASSERT_EQ(p.result, 1) << "type " << type << ": " << dscLastError();
        EXPECT_EQ(p.consumed(), d.size()) << "type " << type;
        EXPECT_DOUBLE_EQ(r.tipOffset[0], 1.0) << "type " << type << ": the item after it is decoded";
        EXPECT_EQ(count, 1) << "type " << type;

        std::vector<uint8_t> bytes = d.data();
        const uint8_t* cursor = bytes.data();
        // Skipping must find the same end of section as parsing, or the next section would be read
        // from the wrong place.
        EXPECT_EQ(dscSkipDeviceInfo(&cursor, bytes.data() + bytes.size()), 1) << "type " << type;
        EXPECT_EQ(cursor, bytes.data() + bytes.size()) << "type " << type;
    }
}

// For a direct device 0x0241 and 0x0129 are left out and the later entries close up, so 5 entries
// become 3. A radio-linked device keeps them all in order.
TEST(DscParse, DirectDevicesDropTwoMapEntries) {
    Descriptor d;
    d.start().endWithMap({529, 0x0241, 530, 0x0129, 291});
    for (int attachment : {DSC_DIRECT, DSC_RADIO_LINKED}) {
        uint16_t map[DSC_MAP_MAX] = {};
        int count = 0;
        ImuInfo r{};
        ASSERT_EQ(parseSection(d, 1, attachment, &r, map, &count).result, 1);
        std::vector<uint16_t> got(map, map + count);
        if (attachment == DSC_DIRECT) {
            EXPECT_EQ(got, (std::vector<uint16_t>{529, 530, 291}));
        } else {
            EXPECT_EQ(got, (std::vector<uint16_t>{529, 0x0241, 530, 0x0129, 291}));
        }
    }
}

// Entries beyond the room are read but not stored: the call succeeds and the cursor still reaches
// the end of the section.
TEST(DscParse, MapKeepsAtMostItsRoom) {
    Descriptor d;
    d.start().bytes({4});
    // For i up to 59 neither byte of 0x100 + i is 255, so no entry can be taken for the end of the
    // map, which endNoMap supplies.
    for (int i = 0; i < 60; ++i) d.u16(0x100 + i);
    d.endNoMap();
    uint16_t map[DSC_MAP_MAX + 1];
    map[DSC_MAP_MAX] = 0xABCD;
    int count = 0;
    // The attachment matters here: a direct device would drop 0x0129, the entry for i = 41, and
    // shift the later ones.
    Parsed p = parseSection(d, 6, DSC_RADIO_LINKED, nullptr, map, &count);
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(count, DSC_MAP_MAX);
    EXPECT_EQ(map[DSC_MAP_MAX - 1], 0x100 + DSC_MAP_MAX - 1);
    EXPECT_EQ(map[DSC_MAP_MAX], 0xABCD);
    EXPECT_EQ(p.consumed(), d.size());
}

TEST(DscParse, UrmMicrophonesAndTiming) {
    // A microphone item holds an index, three position values in ten-thousandths, three direction
    // values with 32767 for 1.0, and an optional byte. Length 16 covers that byte (2 + 1 + 12 +
    // 1), appended below as 42; with length 15 extra becomes 0.
    Descriptor d;
    d.start()
        .bytes({32, 16, 2})
        .u16(10000)
        .u16(-20000 & 0xFFFF)
        .u16(5000)
        .u16(32767)
        .u16(0)
        .u16(-32767 & 0xFFFF);
    d.bytes({42});
    d.bytes({32, 15, 0}).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
    d.bytes({32, 15, 4}).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);  // no microphone 4: ignored
    // timing[0] is the first value times 100 (25000 gives 2500000); timing[1] is divided by 1e7
    // (512 gives 0.0000512). Item 36 follows item 35, so a direct device that took both would end
    // with 100 in timing[0].
    d.item(34, {2}).item16(35, {25000, 512, 0, -1500, 1500}).item16(36, {1, 1, 1, 1, 1}).endNoMap();
    UrmInfo r{};
    r.microphone[3].present = 1;
    r.subUnit = 7;
    ASSERT_EQ(parseSection(d, 4, DSC_DIRECT, &r).result, 1) << dscLastError();
    const UrmMicrophone& m = r.microphone[2];
    EXPECT_EQ(m.present, 1);
    EXPECT_DOUBLE_EQ(m.position[0], 1.0);
    EXPECT_DOUBLE_EQ(m.position[1], -2.0);
    EXPECT_DOUBLE_EQ(m.direction[0], 1.0);
    EXPECT_DOUBLE_EQ(m.direction[2], -1.0);
    EXPECT_EQ(m.extra, 42.0);
    EXPECT_EQ(r.microphone[0].present, 1);
    EXPECT_EQ(r.microphone[0].extra, 0.0);
    EXPECT_EQ(r.microphone[3].present, 0);  // cleared at the start of the section
    EXPECT_EQ(r.subUnit, 2);
    EXPECT_DOUBLE_EQ(r.timing[0], 2500000.0);
    EXPECT_DOUBLE_EQ(r.timing[1], 0.0000512);
    EXPECT_DOUBLE_EQ(r.timing[3], -0.00015);
    EXPECT_DOUBLE_EQ(r.timing[4], 0.00015);

    UrmInfo linked{};
    ASSERT_EQ(parseSection(d, 2, DSC_RADIO_LINKED, &linked).result, 1);
    EXPECT_DOUBLE_EQ(linked.timing[0], 100.0);  // item 36 for the radio-linked device, 35 ignored
    EXPECT_DOUBLE_EQ(linked.timing[1], 1e-7);
}

TEST(DscParse, JoystickAndCamera) {
    JoystickInfo j{};
    j.auxLength = 9;
    ASSERT_EQ(parseSection(Descriptor().start().item16(48, {0xF00F}).item(50, {25, 12}).endNoMap(), 5,
                           DSC_DIRECT, &j)
                  .result,
              1);
    EXPECT_EQ(j.inputWord, 0xF00F);
    // Stored in tenths: 25 gives 2.5. The dead band is taken unscaled.
    EXPECT_DOUBLE_EQ(j.axisGain, 2.5);
    EXPECT_EQ(j.axisDeadBand, 12);
    EXPECT_EQ(j.auxLength, 0);
    ASSERT_EQ(parseSection(Descriptor().start().item(49, {3, 8}).endNoMap(), 5, DSC_DIRECT, &j).result, 1);
    EXPECT_EQ(j.auxWord, 3);
    EXPECT_EQ(j.auxLength, 8);

    CameraInfo cam{};
    Descriptor d;
    d.start().item16(80, {640, 480}).item16(81, {1, 2, 3}).item16(82, {0, 18000, -9000}).endNoMap();
    ASSERT_EQ(parseSection(d, 18, DSC_DIRECT, &cam).result, 1);
    EXPECT_EQ(cam.pixels1, 640);
    EXPECT_EQ(cam.pixels2, 480);
    EXPECT_DOUBLE_EQ(cam.tipOffset[2], 0.0003);
    EXPECT_DOUBLE_EQ(cam.orientationRef[1], kPiSingle);
    EXPECT_DOUBLE_EQ(cam.orientationRef[2], -kPiSingle / 2);
}

Descriptor& psecAttributes(Descriptor& d, int code) {
    d.bytes({96, 9}).u16(code).bytes({250, 50}).u16(0x1234).bytes({7});
    return d;
}

// Items 96 and 97 make no element. They set the attributes and the normal that each following item
// 98 takes over, and a new item replaces only its own kind: the second element has code 17 but
// still the first normal.
TEST(DscParse, PsecElementsCarryTheAttributesAndNormalInForce) {
    Descriptor d;
    d.start().item(99, {1}).item(101, {1});
    psecAttributes(d, 401).item16(97, {32767, 0, -32767});
    d.bytes({98, 14}).u16(5).u32(0xDEADBEEF).u16(10000).u16(20000).u16(-10000 & 0xFFFF);
    psecAttributes(d, 17);
    d.bytes({98, 14}).u16(6).u32(1).u16(0).u16(0).u16(0);
    d.endNoMap();
    PsecInfo r{};
    // Must end at 2, so elements are counted from zero and not added to an earlier result.
    r.elementCount = 5;
    ASSERT_EQ(parseSection(d, 19, DSC_DIRECT, &r).result, 1) << dscLastError();
    EXPECT_EQ(r.duplex, 1);
    EXPECT_EQ(r.polarity, 1);
    EXPECT_EQ(r.valueB, -1);
    ASSERT_EQ(r.elementCount, 2);
    const PsecElement& e = r.element[0];
    EXPECT_EQ(e.code, 20060);
    EXPECT_DOUBLE_EQ(e.attribute1, 0.25);
    EXPECT_DOUBLE_EQ(e.attribute2, 0.005);
    EXPECT_EQ(e.attributeValue16, 0x1234);
    EXPECT_EQ(e.attributeByte, 7.0);
    EXPECT_EQ(e.itemValue16, 5);
    EXPECT_EQ(e.itemValue32, 0xDEADBEEFu);
    EXPECT_DOUBLE_EQ(e.position[1], 2.0);
    EXPECT_DOUBLE_EQ(e.normal[0], 1.0);
    EXPECT_DOUBLE_EQ(e.normal[2], -1.0);
    EXPECT_EQ(r.element[1].code, 17);
    EXPECT_DOUBLE_EQ(r.element[1].normal[0], 1.0);  // the normal stays in force
}

// The attributes and the normal last for one dscParse call. The second section is parsed into the
// same record right after one that set both, and its element is still refused; attributes without
// a normal are not enough either.
TEST(DscParse, PsecElementNeedsAttributesAndNormalOfItsOwnSection) {
    Descriptor first;
    first.start();
    psecAttributes(first, 3).item16(97, {1, 2, 3}).endNoMap();
    PsecInfo r{};
    ASSERT_EQ(parseSection(first, 19, DSC_DIRECT, &r).result, 1);
    Descriptor second;
    second.start().bytes({98, 14}).u16(1).u32(1).u16(0).u16(0).u16(0).endNoMap();
    EXPECT_EQ(parseSection(second, 19, DSC_DIRECT, &r).result, 0);
    EXPECT_STREQ(dscLastError(), "PSEC attributes and normals required for element\n");
    Descriptor noNormal;
    noNormal.start();
    psecAttributes(noNormal, 3).bytes({98, 14}).u16(1).u32(1).u16(0).u16(0).u16(0).endNoMap();
    EXPECT_EQ(parseSection(noNormal, 19, DSC_DIRECT, &r).result, 0);
}

// 40 elements are offered and the last 8 are dropped without failing the parse. Value 31 in the
// last slot shows that the first 32 are kept.
TEST(DscParse, PsecKeepsThirtyTwoElements) {
    Descriptor d;
    d.start().item(100, {1, 0, 0, 0});
    psecAttributes(d, 2).item16(97, {0, 0, 1});
    for (int i = 0; i < 40; ++i) d.bytes({98, 14}).u16(i).u32(0).u16(0).u16(0).u16(0);
    d.endNoMap();
    PsecInfo r{};
    ASSERT_EQ(parseSection(d, 19, DSC_DIRECT, &r).result, 1);
    EXPECT_EQ(r.elementCount, DSC_PSEC_ELEMENTS);
    EXPECT_EQ(r.element[31].itemValue16, 31);
    EXPECT_EQ(r.valueB, 1);
}

TEST(DscParse, VsdpItems) {
    Descriptor d;
    d.start().item16(128, {100, 200, 300}).item16(129, {9000, 0, 0}).item(130, {4}).item(131, {5});
    // Items 133 to 136 fill bytes[0] to bytes[3]. Item 20 with one byte would be too short a
    // password for device type 1; for this device type it is an unknown item and is stepped over.
    d.item(132, {0x78, 0x56, 0x34, 0x12})
        .item(133, {1})
        .item(134, {2})
        .item(135, {3})
        .item(136, {4})
        .item(20, {9});
    d.endNoMap();
    VsdpInfo r{};
    ASSERT_EQ(parseSection(d, 23, DSC_DIRECT, &r).result, 1) << dscLastError();
    EXPECT_DOUBLE_EQ(r.tipOffset[2], 0.03);
    EXPECT_DOUBLE_EQ(r.orientationRef[0], kPiSingle / 2);
    EXPECT_EQ(r.valueA, 4);
    EXPECT_EQ(r.valueC, 5);
    EXPECT_EQ(r.valueB, 0x12345678);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes, r.bytes + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// dscSkipDeviceInfo gets neither device type nor record, so item lengths and end markers alone
// lead it. On success the cursor stands right behind the section, its map included.
TEST(DscSkip, StepsOverSectionsAndTheirMaps) {
    struct Case {
        const char* name;
        Descriptor d;
        int result;
        const char* message;
    };
    std::vector<Case> cases = {
        {"empty map", Descriptor().start().item(16, {1, 2, 3, 4, 5, 6}).endWithMap({}), 1, nullptr},
        {"map", Descriptor().start().endWithMap({1, 2, 3}), 1, nullptr},
        {"no map", Descriptor().start().item(200, {}).endNoMap(), 1, nullptr},
        {"no start", Descriptor().bytes({2}), 0, "Skipped device info start not found in descriptor\n"},
        {"item past the data", Descriptor().start().item(16, {1}, 9), 0,
         "Descriptor overrun in skipped device info\n"},
        {"map past the data", Descriptor().start().bytes({4, 1, 0, 2}), 0,
         "Descriptor overrun in skipped device map\n"},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes = c.d.data();
        bytes.shrink_to_fit();
        const uint8_t* cursor = bytes.data();
        EXPECT_EQ(dscSkipDeviceInfo(&cursor, bytes.data() + bytes.size()), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(cursor, bytes.data() + bytes.size()) << c.name;
        }
        if (c.message) {
            EXPECT_EQ(std::string(dscLastError()), c.message) << c.name;
        }
    }
}

class DscReadFile : public ::testing::Test {
  protected:
    std::string store(const Descriptor& d) {
        std::string path = dir.file("vtcore1.dsc");
        EXPECT_EQ(devutilWriteHexBytes(path.c_str(), static_cast<int>(d.size()), d.data().data()), 1);
        return path;
    }
    tbtest::TempDir dir;
    uint8_t buffer[DSC_MAX_LENGTH];
    int total = -1;
};

TEST_F(DscReadFile, ReadsTheWholeDescriptor) {
    Descriptor d;
    // 5 + 6 + 4 bytes make 15, but the header states 13. The stated total decides, so the last 2
    // bytes of the file do not reach the caller.
    d.header(13).stationType(4, "IMU", 6).entry(1, 0);
    std::string path = store(d);
    ASSERT_EQ(dscReadFile(path.c_str(), DSC_MAX_LENGTH, buffer, &total), 1);
    EXPECT_EQ(total, 15 - 2);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + total),
              std::vector<uint8_t>(d.data().begin(), d.data().begin() + 13));
}

// DSC_NOT_FOUND covers a missing file and a file with fewer bytes than its header states; the
// other refusals give 0.
TEST_F(DscReadFile, RefusedFiles) {
    EXPECT_EQ(dscReadFile(dir.file("missing.dsc").c_str(), DSC_MAX_LENGTH, buffer, &total), DSC_NOT_FOUND);

    // dscReadFile refuses this 6-byte header, although dscParseHeader on its own accepts spare
    // header bytes.
    std::string path = store(Descriptor().header(20, 6).stationType(1, "A"));
    EXPECT_EQ(dscReadFile(path.c_str(), DSC_MAX_LENGTH, buffer, &total), 0);
    EXPECT_EQ(std::string(dscLastError()), "Error parsing station descriptor header from " + path + "\n");

    path = store(Descriptor().header(300).stationType(1, "A"));
    EXPECT_EQ(dscReadFile(path.c_str(), 200, buffer, &total), 0);
    EXPECT_EQ(std::string(dscLastError()), "Descriptor from " + path + " too long\n");

    path = store(Descriptor().header(30).stationType(1, "ABC"));
    EXPECT_EQ(dscReadFile(path.c_str(), DSC_MAX_LENGTH, buffer, &total), DSC_NOT_FOUND);

    // dscParseHeader returns DSC_NOT_FOUND for the swapped magic, but dscReadFile gives 0 for it.
    path = store(Descriptor().bytes({0xBE, 0xEF, 5, 5, 0}));
    EXPECT_EQ(dscReadFile(path.c_str(), DSC_MAX_LENGTH, buffer, &total), 0);
}

}  // namespace
