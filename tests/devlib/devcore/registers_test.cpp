// Registers and memory of a simulated device on a test line: blocks, 16-bit registers, the
// write-enable sequence, the getMemory and setMemory slots, the little-endian conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::Bytes;
using dctest::device;

// Each test puts a simulated device on station 0 through deviceWithHandle, calls the library with
// the handle or record, and then compares three things: the return code, the text of the last
// error, and what the simulated bus saw, either as frames or as register contents. Looking at the
// bus as well matters because some calls return 1 without having sent anything.
class Registers : public dctest::DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        // deviceWithHandle adds to the class lists, so they have to be initialised before the
        // first device is made.
        devcoreInitClassLists();
        station_ = &station(0);
    }
    // A device on the station and its record with a handle in the list.
    DeviceHandle* deviceWithHandle(const sim::StationDeviceConfig& cfg, DevcoreClass list) {
        // The simulated device and the library's record are separate objects. The record repeats
        // the address, type and link of cfg so that requests made from it reach this device.
        station_->bus.addDevice(cfg);
        DeviceRecord* r = record(0, cfg.address, cfg.type, cfg.linkKind, cfg.linkId);
        devcoreAddToClass(&devcoreClass(list), r);
        return devcoreAddHandle(&devcoreClass(list), nullptr, r, cfg.type, 0, 0);
    }
    // The register numbers of the reads and writes the device was sent.
    std::vector<int> registersAsked() {
        std::vector<int> out;
        // In a frame to a directly wired device the register number is the third byte. Frames of a
        // linked device carry something else there, see the last Registers test; at() throws on a
        // frame shorter than three bytes.
        for (const auto& f : frames(*station_)) out.push_back(f.bytes.at(2));
        return out;
    }
    dctest::Station* station_ = nullptr;
};

// The block is read one register at a time with the number taken modulo 256: 254, 255, then 0 and
// 1. Register 0 is not set in cfg and gives the device type, which is why the third byte expected
// is DEVCORE_TYPE_IMU.
TEST_F(Registers, ABlockReadWrapsPastRegister255) {
    sim::StationDeviceConfig cfg = device(0);
    cfg.registers = {{254, 0xA1}, {255, 0xA2}, {1, 0xA4}};
    DeviceHandle* h = deviceWithHandle(cfg, CLASS_IMUS);
    uint8_t buffer[4] = {};
    ASSERT_EQ(devcoreGetMemory(h, 254, 4, buffer), 1) << lastError();
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0xA1, 0xA2, DEVCORE_TYPE_IMU, 0xA4}));
    EXPECT_EQ(registersAsked(), (std::vector<int>{254, 255, 0, 1}));
}

TEST_F(Registers, BlockArgumentsAreCheckedBeforeAnythingIsSent) {
    DeviceHandle* h = deviceWithHandle(device(0), CLASS_IMUS);
    uint8_t buffer[4];
    struct Case {
        int address;
        int count;
        const char* text;
    };
    // The limit is on the start address, not on the end of the block: 256 and 0x105 are refused,
    // while 254 with a count of 4 is accepted and wraps, as the test above shows. A refused
    // argument returns 0, which differs from the DEV_TIMEOUT of a device that does not answer.
    for (const Case& c :
         {Case{0, 0, "Illegal memory block size"}, Case{0, -1, "Illegal memory block size"},
          Case{0x105, 1, "Memory address too large"}, Case{256, 2, "Memory address too large"}}) {
        EXPECT_EQ(devcoreGetMemory(h, c.address, c.count, buffer), 0) << c.address << " " << c.count;
        EXPECT_EQ(lastError(), c.text);
        EXPECT_EQ(devcoreSetMemory(h, c.address, c.count, buffer), 0);
        EXPECT_EQ(lastError(), c.text);
    }
    // Gives a request that was sent by mistake time to arrive, so that the empty frame list means
    // something.
    wait(0.01);
    EXPECT_TRUE(frames(*station_).empty());
}

TEST_F(Registers, ABlockWriteWritesEveryByteAndNamesTheOneThatFailed) {
    DeviceHandle* h = deviceWithHandle(device(0), CLASS_IMUS);
    const uint8_t data[4] = {9, 8, 7, 6};
    ASSERT_EQ(devcoreSetMemory(h, 20, 4, data), 1) << lastError();
    const auto regs = station_->bus.registers(0);
    EXPECT_EQ(Bytes(regs.begin() + 20, regs.begin() + 24), (Bytes{9, 8, 7, 6}));

    // Register 22 is the third of the block 20 to 23, so the write gets past 20 and 21 before it
    // times out. The error has to name 22, the register that failed, and not 20, where the block
    // starts.
    station_->bus.updateFaults(0, [](sim::StationFaults& f) { f.silentRegister = 22; });
    EXPECT_EQ(devcoreSetMemory(h, 20, 4, data), DEV_TIMEOUT);
    EXPECT_EQ(lastError(),
              "Failed to set memory location at 22 for IMU1-0: Reply timed out for IMU1-0 (51 ms)");
    uint8_t buffer[4];
    // A block read from 21 fails at its second byte, and again the message carries 22 and not the
    // start.
    EXPECT_EQ(devcoreGetMemory(h, 21, 2, buffer), DEV_TIMEOUT);
    EXPECT_EQ(lastError(), "Failed to get memory block at 22 for IMU1-0: Reply timed out for IMU1-0 (51 ms)");
}

TEST_F(Registers, ALinkedDeviceOutOfContactIsNotWritten) {
    DeviceHandle* h = deviceWithHandle(device(1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234), CLASS_IMUS);
    DeviceRecord* r = devcoreHandleRecord(h);
    // With a link state of 0 the write is skipped and still returns 1, so a result of 1 does not
    // prove that the register changed. The same call with 100 below does reach the device.
    r->linkState = 0;
    const uint8_t data[1] = {5};
    EXPECT_EQ(devcoreSetMemory(h, 20, 1, data), 1);
    wait(0.01);
    EXPECT_TRUE(frames(*station_).empty());
    r->linkState = 100;
    EXPECT_EQ(devcoreSetMemory(h, 20, 1, data), 1) << lastError();
    // The argument of registers() is the device's place on the bus and not its address: this
    // device has address 1 and is found at 0.
    EXPECT_EQ(station_->bus.registers(0)[20], 5);
}

TEST_F(Registers, SixteenBitRegistersOfRadioDevices) {
    struct Case {
        const char* what;
        int type;
        int linkKind;
        int build;
        int version;  // a receiver's radio version gives its kind
        int count;
        int result;
        const char* text;
    };
    // The build cases stand in pairs on both sides of a limit: 45 and 44 for a transmitter of kind
    // 2048, 32 and 31 for a receiver of that kind. A receiver with radio version 128 counts as
    // kind 2048, one with 15 as kind 1024, which is refused even at build 50.
    const Case cases[] = {
        {"transmitter of kind 4096", DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_4096, 1, 0, 2, 1, ""},
        {"transmitter of kind 2048 from build 45", DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048, 45, 0, 2, 1,
         ""},
        {"transmitter of kind 2048 before build 45", DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048, 44, 0, 2,
         0, "Operation not supported for RFTX1-2"},
        {"receiver of kind 2048 from build 32", DEVCORE_TYPE_RECEIVER, 0, 32, 128, 2, 1, ""},
        {"receiver of kind 2048 at build 31", DEVCORE_TYPE_RECEIVER, 0, 31, 128, 2, 0,
         "Operation not supported for RFRX1-2"},
        {"receiver of kind 1024", DEVCORE_TYPE_RECEIVER, 0, 50, 15, 2, 0,
         "Operation not supported for RFRX1-2"},
        {"one byte of a 16-bit register", DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_4096, 1, 0, 1, 0,
         "Operation not supported for RFTX1-2: Register access for RFTX1-2 is 16-bit only"},
    };
    for (const Case& c : cases) {
        startAfresh();
        // Repeats what SetUp does after the base set-up, because each case adds its own device at
        // address 2 to station 0.
        devcoreInitClassLists();
        station_ = &station(0);
        // The receiver is wired to the port; a transmitter answers through it.
        sim::StationDeviceConfig cfg =
            device(2, c.type, c.type == DEVCORE_TYPE_RECEIVER ? 0 : c.linkKind, 0x0102);
        DeviceHandle* h = deviceWithHandle(cfg, CLASS_GENERICS);
        DeviceRecord* r = devcoreHandleRecord(h);
        // The support check goes by the build and radio version in the library's record, so they
        // are set there after the record is made.
        r->build = c.build;
        r->radio.version = c.version;
        uint8_t value[2] = {0x34, 0x12};
        // Successful cases expect an empty error text, which a message left from before would
        // spoil.
        devcoreClearError();
        EXPECT_EQ(devcoreSetMemory(h, 0x105, c.count, value), c.result) << c.what;
        EXPECT_EQ(lastError(), c.text) << c.what;
        // A refused case has no register value and no pair of frames to compare.
        if (c.result != 1) continue;
        // Address 0x105 is register 5 of page 1. The bytes 0x34, 0x12 go low byte first and make
        // 0x1234.
        EXPECT_EQ(station_->bus.register16(0, 5), 0x1234) << c.what;
        uint8_t back[2] = {};
        ASSERT_EQ(devcoreGetMemory(h, 0x105, 2, back), 1) << c.what << ": " << lastError();
        EXPECT_EQ(Bytes(back, back + 2), (Bytes{0x34, 0x12})) << c.what << ": low byte first";
        const auto sent = frames(*station_);
        // The low four bits of the code byte tell the operation: 13 writes and 12 reads for a
        // receiver, 10 writes and 11 reads for a transmitter. The byte is at index 1 for the wired
        // receiver and at index 2 for a transmitter. Both bytes of the register travel in one
        // request, hence two frames in all.
        const int write = c.type == DEVCORE_TYPE_RECEIVER ? 13 : 10;
        const size_t codeAt = c.type == DEVCORE_TYPE_RECEIVER ? 1 : 2;
        ASSERT_EQ(sent.size(), 2u) << c.what;
        EXPECT_EQ(sent[0].bytes.at(codeAt) & 0x0F, write) << c.what;
        EXPECT_EQ(sent[1].bytes.at(codeAt) & 0x0F, write == 13 ? 12 : 11) << c.what;
    }
}

TEST_F(Registers, Page1OfAnotherDeviceIsNoAddress) {
    DeviceHandle* h = deviceWithHandle(device(0), CLASS_IMUS);
    uint8_t buffer[2];
    // The address that radio devices accept with a count of 2 is past the end for an IMU.
    EXPECT_EQ(devcoreGetMemory(h, 0x105, 2, buffer), 0);
    EXPECT_EQ(lastError(), "Memory address too large");
    EXPECT_EQ(devcoreGetMemory(nullptr, 0, 1, buffer), 0);
    EXPECT_EQ(lastError(), "Can't get memory with supplied handle: Null device handle");
    EXPECT_EQ(devcoreSetMemory(nullptr, 0, 1, buffer), 0);
    EXPECT_EQ(lastError(), "Can't set memory with supplied handle: Null device handle");
}

TEST_F(Registers, AWriteEnabledFirst) {
    DeviceHandle* h = deviceWithHandle(device(0), CLASS_IMUS);
    DeviceRecord* r = devcoreHandleRecord(h);
    const uint8_t data[2] = {0x42, 0x43};
    // The arguments after the record are the enable register 4 and its value 0x5A, then the first
    // data register 2, the count 2 and the data. The frames must come in that order, the enable
    // before registers 2 and 3.
    ASSERT_EQ(devcoreEnableWrite(r, 4, 0x5A, 2, 2, data), 1) << lastError();
    EXPECT_EQ(registersAsked(), (std::vector<int>{4, 2, 3}));
    EXPECT_EQ(station_->bus.registers(0)[4], 0x5A);
    EXPECT_EQ(station_->bus.registers(0)[3], 0x43);
    EXPECT_EQ(g_devcore.switches.report, 1);
    EXPECT_EQ(g_devcore.switches.retry, 1);

    // An enable that is never answered is tried three times without retries, and the data is
    // not written by a direct device after a time-out.
    station_->bus.clearFrames();
    station_->bus.updateFaults(0, [](sim::StationFaults& f) { f.silentRegister = 4; });
    EXPECT_EQ(devcoreEnableWrite(r, 4, 0x5A, 2, 2, data), DEV_TIMEOUT);
    EXPECT_EQ(registersAsked(), (std::vector<int>{4, 4, 4}));
    // The quiet attempts' block failures are no reply failures, so the first of them stays inner.
    EXPECT_EQ(lastError(),
              "Failed to enable IMU1-0 for write: Failed to set memory location at 4 for IMU1-0");
    // The quiet attempts switch reports and retries off for a while. Both must be on again after a
    // failure as well, or later calls would fail without a message.
    EXPECT_EQ(g_devcore.switches.report, 1);
    EXPECT_EQ(g_devcore.switches.retry, 1);
}

TEST_F(Registers, ALinkedDeviceWritesItsDataEvenWhenTheEnableWasNotAnswered) {
    DeviceHandle* h = deviceWithHandle(device(1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024, 0x1234), CLASS_IMUS);
    DeviceRecord* r = devcoreHandleRecord(h);
    // Without contact the data write would be skipped and still return 1, so the link has to be up
    // for the result to mean anything.
    r->linkState = 100;
    // The enable cannot be sent: that is no time-out, so the data follows all the same.
    station_->bus.failHostWrites(1);
    const uint8_t data[1] = {0x42};
    EXPECT_EQ(devcoreEnableWrite(r, 4, 0x5A, 2, 1, data), 1) << lastError();
    EXPECT_EQ(station_->bus.registers(0)[2], 0x42);
    EXPECT_EQ(station_->bus.registers(0)[4], 0) << "the enable never arrived";
    // For this linked device the byte at index 2 is 0x12 and not a bare register number; it is the
    // byte in which the 16-bit test looks for a transmitter's code. One entry shows that the
    // failed enable left no frame.
    EXPECT_EQ(registersAsked(), std::vector<int>{0x10 | 2}) << "one write, of the data";
}

TEST(DevcoreBytes, LittleEndianConversions) {
    const uint8_t b[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(devcoreLe16ToHost(b), 0x5678);
    EXPECT_EQ(devcoreLe32ToHost(b), 0x12345678u);
    const uint16_t le16 = devcoreHostToLe16(0x5678);
    const uint32_t le32 = devcoreHostToLe32(0x12345678);
    // Comparing memory and not values makes the check hold on a host of either byte order.
    EXPECT_EQ(std::memcmp(&le16, b, 2), 0);
    EXPECT_EQ(std::memcmp(&le32, b, 4), 0);
    // As 32-bit values the two patterns are 0x3F800000, which is 1.0 in IEEE 754, and 0xBF000000,
    // which is -0.5.
    const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(devcoreLeFloatToHost(one), 1.0f);
    const uint8_t minusHalf[4] = {0x00, 0x00, 0x00, 0xBF};
    EXPECT_EQ(devcoreLeFloatToHost(minusHalf), -0.5f);
}

}  // namespace
