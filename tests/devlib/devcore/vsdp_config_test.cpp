// VSDP configuration on the test clock against the simulated chip: the field word each packet
// type gives, the reply map and its length, the serial speed the data rate needs, the AHRS bit,
// and the compass and factory registers behind the unlock.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdp.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

// Fixture that runs the calls of the VSDP ops table against one simulated chip on port 0. A test
// has to call chipOf() first: before that ops is empty and no device is open for vsdp() or
// vsdpHandle() to find.
class VsdpConfig_ : public dctest::DetectRig {
  protected:
    // Restarts the rig on each call, so a case loop can call it again and must not keep device
    // pointers from the round before. A failed open is reported with EXPECT, because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    dctest::Chip& chipOf(int type) {
        startAfresh();
        dctest::Chip& c = attachChip(0, sim::vsdpChip(type, {}));
        EXPECT_EQ(open(-1, 0), 1) << lastError();
        devcoreGetVsdpOps(ops);
        return c;
    }
    DeviceRecord* vsdp() { return list(CLASS_VSDP).devices[0]; }
    DeviceHandle* vsdpHandle() { return handle(CLASS_VSDP, 0); }
    VsdpOps ops{};
};

// Bits of the field word select packet fields, and the reply length is 2 leading bytes plus the
// sizes of the chosen fields. Word 15 sets bits 0 to 3 and gives 2 + 1 + 2 + 6 + 6 = 17; 0x403
// sets bits 0, 1 and 10 and gives 2 + 1 + 2 + 6 = 11. The serial speed is 921600 over the baud
// divisor: 8 means 115200, too slow for the 218500 bits per second of the second case.
TEST_F(VsdpConfig_, PacketTypesGiveTheirFieldWordsAndTheSpeedFollowsTheRate) {
    struct Case {
        int type;
        int stationType;
        int packetType;
        uint32_t custom;
        int rateDivisor;
        uint32_t fieldWord;
        int replyLength;
        int baudDivisor;
    };
    const Case cases[] = {
        {23, 150, 3, 0, 5, 15, 17, 8},  // 43700 bits per second
        {23, 150, 3, 0, 1, 15, 17, 4},  // 218500 bits per second: 230400
        {22, 0, 4, 0, 5, 61, 19, 8},    // type 22 numbering: 2 + 1+2+6+6+2
        {23, 0, 100, 0x403, 2, 0x403, 11, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " packet " << c.packetType << " divisor " << c.rateDivisor);
        dctest::Chip& chip = chipOf(c.type);
        // Set before setConfig because packet type 3 depends on it: station type 150 gives word
        // 15, while the refusal test below gets word 29.
        vsdp()->stationType = c.stationType;
        VsdpConfig config{c.packetType, c.custom, c.rateDivisor, 0, 0};
        ASSERT_EQ(ops.setConfig(vsdpHandle(), config), 1) << lastError();
        EXPECT_EQ(vsdp()->vsdpSettings.fieldWord, c.fieldWord);
        EXPECT_EQ(vsdp()->vsdpDecoding.replyLength, c.replyLength);
        // The divisor divides a 1000 Hz base rate: 5 gives a period of 0.005 s, 1 gives 0.001 s.
        EXPECT_DOUBLE_EQ(vsdp()->vsdpDecoding.period, c.rateDivisor / 1000.0);
        EXPECT_EQ(vsdp()->vsdp.baudSetting, c.baudDivisor);
        EXPECT_EQ(port(0)->baud, 921600 / c.baudDivisor);
        EXPECT_EQ(chip.chip.baudRate(), 921600 / c.baudDivisor) << "the chip follows";
        EXPECT_EQ(chip.chip.registers()[VSDP_REG_RATE_DIVISOR], c.rateDivisor);
        // The map covers the packet from offset 2, entry after entry.
        const VsdpDecoding& d = vsdp()->vsdpDecoding;
        int at = 2;
        // Each entry has to start where the one before it ended, so a gap or an overlap fails at
        // that entry.
        for (int i = 0; i < d.entryCount; ++i) {
            EXPECT_EQ(d.entries[i].offset, at);
            at += d.entries[i].size;
        }
        EXPECT_EQ(at, c.replyLength);
        EXPECT_FLOAT_EQ(d.firstVector, 3.90625e-5f);
    }
}

// The divisors 0 and 256 get the unsupported-packet error although packet type 3 would also fail
// the required-field test here, so the divisor is tested first. Word 0x6 has the time bit but
// lacks bit 0, the flag byte; 0x7FFF has both required bits and fails on the length of its reply
// map.
TEST_F(VsdpConfig_, BadConfigurationsAreRefusedBeforeAnythingIsWritten) {
    // Packet type 3 outside the compass stations gives word 29, which lacks a Tamblin's packet time.
    struct Case {
        VsdpConfig config;
        const char* error;
    };
    const Case cases[] = {
        {{7, 0, 5, 0, 0}, "Unsupported packet config for TB41-0"},
        {{3, 0, 5, 0, 0}, "Discrete flag byte and PTL are required in custom packet config for TB41-0"},
        {{3, 0, 0, 0, 0}, "Unsupported packet config for TB41-0"},
        {{3, 0, 256, 0, 0}, "Unsupported packet config for TB41-0"},
        {{100, 0x6, 5, 0, 0}, "Discrete flag byte and PTL are required in custom packet config for TB41-0"},
        {{100, 0x7FFF, 5, 0, 0}, "Incorrect reply map length for TB41-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        dctest::Chip& chip = chipOf(23);
        chip.chip.clearFramesReceived();
        VsdpConfig config = c.config;
        EXPECT_EQ(ops.setConfig(vsdpHandle(), config), 0);
        EXPECT_EQ(lastError(), c.error);
        // The low four bits of a frame's second byte are its command code, and 2 is a register
        // write. Other commands may still have been sent.
        for (const auto& f : chip.chip.framesReceived())
            EXPECT_NE(f.bytes[1] & 0x0F, 2) << "no register written";
    }
}

TEST_F(VsdpConfig_, RawFieldsOfATamblinAreWrittenBehindTheUnlock) {
    dctest::Chip& chip = chipOf(23);
    // Bit 28 of the word lands in the highest of the four custom packet registers: 0x10000403 >>
    // 24 = 0x10.
    VsdpConfig config{100, 0x10000403, 5, 0, 0};
    ASSERT_EQ(ops.setConfig(vsdpHandle(), config), 1) << lastError();
    EXPECT_TRUE(chip.chip.registers()[VSDP_REG_STATE_FLAGS] & VSDP_STATE_FACTORY_UNLOCKED);
    EXPECT_EQ(chip.chip.registers()[VSDP_REG_CUSTOM_PACKET + 3], 0x10) << "bit 28 taken once unlocked";

    // A chip that keeps another key: the unlock fails, nothing is written.
    startAfresh();
    sim::StrixelConfig other = sim::vsdpChip(23, {});
    std::array<uint8_t, 16> key{};
    key[3] = 1;
    other.unlockKey = key;
    dctest::Chip& locked = attachChip(0, other);
    ASSERT_EQ(open(-1, 0), 1) << lastError();
    devcoreGetVsdpOps(ops);
    // Taken after the open and held as a copy, so that a later change on the chip shows as a
    // difference.
    const auto before = locked.chip.registers();
    VsdpConfig fast{100, 0x10000403, 2, 0, 0};
    EXPECT_EQ(ops.setConfig(vsdpHandle(), fast), 0);
    EXPECT_EQ(lastError().rfind(std::string("Error unlocking ") + vsdp()->name, 0), 0u) << lastError();
    EXPECT_EQ(locked.chip.registers(), before);
}

TEST_F(VsdpConfig_, TheAhrsBitOfTheCompassStations) {
    chipOf(23);
    vsdp()->stationType = 151;
    vsdp()->build = 5;
    // With this station type and build the last value decides bit 10: 1 turns 0x3 into 0x3 + 0x400
    // = 0x403, and the 9 before it is stored as ahrsValue. With 0, below, 0x7C03 loses the five
    // bits of 0x7C00. Station type 0 in the first test keeps bit 10 in spite of a 0 here.
    VsdpConfig on{100, 0x3, 5, 9, 1};
    ASSERT_EQ(ops.setConfig(vsdpHandle(), on), 1) << lastError();
    EXPECT_EQ(on.fieldWord, 0x403u) << "kept in the caller's record";
    EXPECT_EQ(vsdp()->vsdpSettings.ahrsValue, 9);
    VsdpConfig off{100, 0x7C03, 5, 0, 0};
    ASSERT_EQ(ops.setConfig(vsdpHandle(), off), 1) << lastError();
    EXPECT_EQ(off.fieldWord, 0x3u) << "bits 10..14 cleared";
    VsdpConfig back{};
    ASSERT_EQ(ops.getConfig(vsdpHandle(), back), 1) << lastError();
    EXPECT_EQ(back.fieldWord, 0x3u);
    EXPECT_EQ(back.rateDivisor, 5);
}

// Bias values are stored as signed 16-bit numbers in steps of 1/8192, low byte first: 0.5 becomes
// 0x1000, so register 62 holds 0x00 and 63 holds 0x10. -1.25 becomes exactly -10240, so it can be
// compared without a tolerance when it is read back.
TEST_F(VsdpConfig_, CompassCalibrationMakesTheRoundTrip) {
    dctest::Chip& chip = chipOf(23);
    CompassCal cal{};
    cal.bias[0] = 0.5;
    cal.bias[2] = -1.25;
    cal.diagonal[0] = 1.0;
    cal.diagonal[1] = 2.0;
    cal.diagonal[2] = 0.75;
    cal.softIron[1] = 3.0;  // off the diagonal: not written
    cal.dipAngle = 1.125;
    cal.fieldMagnitude = 0.5;
    ASSERT_EQ(ops.setCompassCal(vsdpHandle(), cal), 1) << lastError();
    EXPECT_EQ(chip.chip.savedRegisters()[62], 0x00);
    EXPECT_EQ(chip.chip.savedRegisters()[63], 0x10) << "0.5 x 8192 = 0x1000";
    CompassCal back{};
    ASSERT_EQ(ops.getCompassCal(vsdpHandle(), back), 1) << lastError();
    EXPECT_EQ(back.valid, 1);
    EXPECT_DOUBLE_EQ(back.bias[2], -1.25);
    EXPECT_DOUBLE_EQ(back.softIron[4], 2.0);
    EXPECT_DOUBLE_EQ(back.softIron[1], 0.0);
    EXPECT_DOUBLE_EQ(back.diagonal[2], 0.75);
    EXPECT_DOUBLE_EQ(back.dipAngle, 1.125);

    chip.chip.clearFramesReceived();
    CompassCal huge = cal;
    huge.bias[1] = 5.0;  // 40960 does not fit 16 bits
    EXPECT_EQ(ops.setCompassCal(vsdpHandle(), huge), 0);
    EXPECT_EQ(lastError(), "Failed to set hard iron mag bias for TB41-0");
    EXPECT_TRUE(chip.chip.framesReceived().empty()) << "refused before the unlock";

    chipOf(22);
    CompassCal untouched{};
    // A marker to show that the call returns 1 yet leaves this value alone. The result by itself
    // therefore does not tell a caller that a calibration was read.
    untouched.dipAngle = 7;
    EXPECT_EQ(ops.getCompassCal(vsdpHandle(), untouched), 1);
    EXPECT_EQ(untouched.dipAngle, 7) << "a type 22 device has no compass";
}

TEST_F(VsdpConfig_, FactoryRegistersMakeTheRoundTripAndTheConfigurationStays) {
    dctest::Chip& chip = chipOf(23);
    vsdp()->stationType = 150;
    // Divisor 1 needs 230400, so a fall back to the 115200 of the slower rates after the factory
    // write would be noticed.
    VsdpConfig fast{3, 0, 1, 0, 0};
    ASSERT_EQ(ops.setConfig(vsdpHandle(), fast), 1) << lastError();
    ASSERT_EQ(port(0)->baud, 230400);
    VsdpFactoryConfig f{};
    f.chipType = 3;
    f.serialNumber = 0x123456;
    f.makerLetters = 0x4B56;
    f.calibrationDate = 0x0A0B0C;
    f.calibrationRevision = 0x0102;
    f.hardwareRevision = 'C';
    f.hardwareNumber = 4;
    f.register158 = 0x5A;
    ASSERT_EQ(ops.setFactoryConfig(vsdpHandle(), f), 1) << lastError();
    VsdpFactoryConfig back{};
    ASSERT_EQ(ops.getFactoryConfig(vsdpHandle(), back), 1) << lastError();
    EXPECT_EQ(back.serialNumber, 0x123456u);
    EXPECT_EQ(back.calibrationDate, 0x0A0B0Cu);
    EXPECT_EQ(back.calibrationRevision, 0x0102);
    EXPECT_EQ(back.register158, 0x5A);
    EXPECT_EQ(chip.chip.savedRegisters()[4], 0x56);
    EXPECT_EQ(port(0)->baud, 230400) << "the configuration applied again";
    EXPECT_EQ(chip.chip.registers()[VSDP_REG_RATE_DIVISOR], 1);
}

TEST_F(VsdpConfig_, EachSlotRefusesAnotherClassesHandle) {
    chipOf(23);
    DeviceHandle* wrong = handle(CLASS_GENERICS, 0);
    VsdpConfig config{};
    CompassCal cal{};
    VsdpFactoryConfig factory{};
    // The slot runs while the arguments are evaluated, so lastError() in here still holds the
    // message of that call.
    auto check = [&](int result, const char* text) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(lastError().rfind(text, 0), 0u) << lastError();
    };
    check(ops.setConfig(wrong, config), "Can't set VSDP config with supplied handle");
    check(ops.getConfig(wrong, config), "Can't get VSDP config with supplied handle");
    check(ops.getCompassCal(wrong, cal), "Can't get VSDP config with supplied handle");
    check(ops.setCompassCal(wrong, cal), "Can't set compass calibration with supplied handle");
    check(ops.getFactoryConfig(wrong, factory), "Can't get VSDP factory config with supplied handle");
    check(ops.setFactoryConfig(wrong, factory), "Can't set VSDP factory config with supplied handle");
}

}  // namespace
