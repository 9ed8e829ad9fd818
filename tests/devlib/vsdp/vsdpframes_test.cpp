/*
 * Pins the byte layout of VSDP requests and replies, and the rules for accepting a reply and for
 * finding a request's length. A request is 0xA5, a byte with the address in the high nibble and
 * the command in the low one, its arguments, and a checksum that brings the sum of all bytes to 0
 * modulo 256. Replies have no 0xA5. Some requests carry guard codes from state shared by the whole
 * process, so tests that change the codes reset them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdpframes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Known guard codes, so the guarded frames can be written out byte for byte.
class VsdpFrames : public ::testing::Test {
  protected:
    void SetUp() override {
        // Starts from the current codes so that only the two used in the frames change. TearDown
        // resets the shared set even when a test fails.
        DevcoreGuardCodes codes = devcoreGuardCodes();
        const uint8_t entry[3] = {0x01, 0x02, 0x03}, access[3] = {0x04, 0x05, 0x06};
        std::copy(entry, entry + 3, codes.bootEntry);
        std::copy(access, access + 3, codes.calAccess);
        devcoreSetGuardCodes(codes);
    }
    void TearDown() override { devcoreResetGuardCodes(); }
};

TEST_F(VsdpFrames, EveryRequestByteForByte) {
    const uint8_t block[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    const uint8_t two[2] = {0xAA, 0x55};
    const uint8_t storeByte[1] = {0};
    struct Case {
        const char* what;
        VsdpFrame frame;
        Bytes bytes;
    };
    // The ping at 5 adds up as 0xA5 + 0x50 + 0x0B = 0x100. NVRAM addresses go low byte first, so
    // 0x1234 becomes 0x34, 0x12. In commands 0x0C and 0x0F the third byte is the length of the
    // whole frame, 0x15 or 21 for a 16-byte program block. A calibration read passes no data and
    // sends six zeros instead, which keeps the frame at 15 bytes.
    const Case cases[] = {
        {"ping at 0", vsdpPing(0), {0xA5, 0x00, 0x5B}},
        {"ping at 5", vsdpPing(5), {0xA5, 0x50, 0x0B}},
        {"stop at 3", vsdpPing(3), {0xA5, 0x30, 0x2B}},
        {"get register 16", vsdpGetRegister(0, 16), {0xA5, 0x01, 0x10, 0x4A}},
        {"save registers at 2", vsdpSetRegister(2, 255, 0), {0xA5, 0x22, 0xFF, 0x00, 0x3A}},
        {"start streaming at 0", vsdpStartStreaming(0), {0xA5, 0x05, 0x56}},
        {"start streaming at 3", vsdpStartStreaming(3), {0xA5, 0x35, 0x26}},
        {"built-in test", vsdpTbit(0), {0xA5, 0x08, 0x04, 0x4F}},
        {"read NVRAM", vsdpReadNvram(0, 0x1234, 2), {0xA5, 0x03, 0x34, 0x12, 0x02, 0x10}},
        {"write NVRAM", vsdpWriteNvram(1, 0x0010, 2, two), {0xA5, 0x14, 0x10, 0x00, 0x02, 0xAA, 0x55, 0x36}},
        {"store NVRAM", vsdpWriteNvram(0, 0xFFFF, 1, storeByte), {0xA5, 0x04, 0xFF, 0xFF, 0x01, 0x00, 0x58}},
        {"calibration update",
         vsdpCalBlock(0, 7, six, VSDP_CAL_OP_UPDATE),
         {0xA5, 0x0C, 0x0F, 0x04, 0x05, 0x06, 0x07, 1, 2, 3, 4, 5, 6, 0x00, 0x15}},
        {"calibration read",
         vsdpCalBlock(0, 7, nullptr, VSDP_CAL_OP_READ),
         {0xA5, 0x0C, 0x0F, 0x04, 0x05, 0x06, 0x07, 0, 0, 0, 0, 0, 0, 0x04, 0x26}},
        {"set upgrade mode", vsdpBootSetUpgradeMode(), {0xA5, 0x0F, 0x07, 0x01, 0x02, 0x03, 0x3F}},
        {"get mode", vsdpBootGetMode(), {0xA5, 0x0F, 0x05, 0x01, 0x46}},
        {"reset", vsdpBootReset(), {0xA5, 0x0F, 0x05, 0x02, 0x45}},
        {"check CRC", vsdpBootCheckCrc(), {0xA5, 0x0F, 0x05, 0x04, 0x43}},
        {"write program", vsdpBootWriteProgram(block), {0xA5, 0x0F, 0x15, 0x03, 0,  1,  2,  3,  4,  5,   6,
                                                        7,    8,    9,    10,   11, 12, 13, 14, 15, 0xBC}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame.vector(), c.bytes) << c.what;
}

TEST_F(VsdpFrames, EveryReplyByteForByte) {
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    const uint8_t zeros[6] = {};
    const uint8_t nv[3] = {0x10, 0x20, 0x30};
    struct Case {
        const char* what;
        VsdpFrame frame;
        Bytes bytes;
    };
    // A bare echo is a single byte with no checksum. Longer replies sum to 0 modulo 256, as in
    // 0x31 + 0x16 + 0xB9 = 0x100.
    const Case cases[] = {
        {"ping echo at 0", vsdpEcho(0, VSDP_CMD_PING), {0x00}},
        {"set echo at 3", vsdpEcho(3, VSDP_CMD_SET_REGISTER), {0x32}},
        {"TBIT echo", vsdpEcho(0, VSDP_CMD_TBIT), {0x08}},
        {"register value at 3", vsdpRegisterReply(3, 0x16), {0x31, 0x16, 0xB9}},
        {"NVRAM bytes", vsdpNvramReply(0, 3, nv), {0x03, 0x10, 0x20, 0x30, 0x9D}},
        {"calibration block", vsdpCalBlockReply(0, 7, six), {0x0C, 0x01, 0x07, 1, 2, 3, 4, 5, 6, 0xD7}},
        {"calibration saved", vsdpCalBlockReply(0, 0, zeros), {0x0C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xF3}},
        {"upgrade mode set", vsdpBootReply(VSDP_BOOT_STATUS_UPGRADE_MODE_SET), {0x0F, 0x01, 0xF0}},
        {"in bootloader", vsdpBootReply(VSDP_BOOT_STATUS_IN_BOOTLOADER), {0x0F, 0x11, 0xE0}},
        {"reset", vsdpBootReply(VSDP_BOOT_STATUS_RESET), {0x0F, 0x21, 0xD0}},
        {"written", vsdpBootReply(VSDP_BOOT_STATUS_WRITTEN), {0x0F, 0x31, 0xC0}},
        {"CRC right", vsdpBootReply(VSDP_BOOT_STATUS_CRC_RIGHT), {0x0F, 0x41, 0xB0}},
        {"CRC wrong", vsdpBootReply(VSDP_BOOT_STATUS_CRC_WRONG), {0x0F, 0x40, 0xB1}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame.vector(), c.bytes) << c.what;
}

TEST(VsdpReplyCheck, EchoAndZeroSum) {
    // otherAddress sums to zero and fails on its first byte alone; badSum has the right first byte
    // and is one off in the sum, so each shows a separate check.
    const uint8_t value[3] = {0x01, 0x16, 0xE9};
    const uint8_t otherAddress[3] = {0x31, 0x16, 0xB9};
    const uint8_t badSum[3] = {0x01, 0x16, 0xEA};
    const uint8_t echo[1] = {0x22};
    EXPECT_TRUE(vsdpCheckReply(0x01, value, 3));
    EXPECT_FALSE(vsdpCheckReply(0x01, otherAddress, 3));
    EXPECT_FALSE(vsdpCheckReply(0x01, badSum, 3));
    EXPECT_TRUE(vsdpCheckReply(0x22, echo, 1));
    EXPECT_FALSE(vsdpCheckReply(0x02, echo, 1));
    EXPECT_FALSE(vsdpCheckReply(0x22, echo, 0));
}

TEST(VsdpRequestLength, FromTheFirstBytes) {
    struct Case {
        Bytes head;
        int length;
    };
    // 0 asks for more bytes, -1 refuses the request, and a positive value is the full length. An
    // NVRAM write needs the count in its fifth byte: 5 bytes up to the count, 4 data bytes and a
    // checksum make 10, while counts 0 and 5 are refused.
    const Case cases[] = {
        {{0xA5}, 0},
        {{0xA5, 0x00}, 3},
        {{0xA5, 0x51}, 4},
        {{0xA5, 0x32}, 5},
        {{0xA5, 0x03}, 6},
        {{0xA5, 0x04, 0, 0}, 0},
        {{0xA5, 0x04, 0, 0, 4}, 10},
        {{0xA5, 0x04, 0, 0, 5}, -1},
        {{0xA5, 0x04, 0, 0, 0}, -1},
        {{0xA5, 0x05}, 3},
        {{0xA5, 0x08}, 4},
        {{0xA5, 0x0C}, 0},
        {{0xA5, 0x0C, 15}, 15},
        {{0xA5, 0x0F, 21}, 21},
        {{0xA5, 0x0F, 3}, -1},
        {{0xA5, 0x0F, 22}, -1},
        {{0xA5, 0x06}, -1},
        {{0xA5, 0x0E}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vsdpRequestLength(c.head.data(), static_cast<int>(c.head.size())), c.length)
            << int(c.head.size());
}

TEST(GuardCodes, SettingsOverrideAndMalformedSettingsAreIgnored) {
    const DevcoreGuardCodes builtIn = devcoreGuardCodes();
    setenv("VT_BOOT_ENTRY_CODE", "11 22 33", 1);
    setenv("VT_CAL_ACCESS_CODE", "zz0102", 1);  // not hex
    setenv("VT_UNLOCK_KEY", "0102", 1);         // too short
    setenv("VT_SLEEP_CODE", "0A0B0C0D0E", 1);   // too long
    // Settings are read again at a reset, so the environment must be set first. Each value is
    // judged alone: the good entry code takes effect beside three malformed ones, whose built-in
    // codes stay.
    devcoreResetGuardCodes();
    const DevcoreGuardCodes set = devcoreGuardCodes();
    EXPECT_EQ(Bytes(set.bootEntry, set.bootEntry + 3), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(Bytes(set.calAccess, set.calAccess + 3), Bytes(builtIn.calAccess, builtIn.calAccess + 3));
    EXPECT_EQ(Bytes(set.unlockKey, set.unlockKey + 16), Bytes(builtIn.unlockKey, builtIn.unlockKey + 16));
    EXPECT_EQ(Bytes(set.sleepCode, set.sleepCode + 4), Bytes(builtIn.sleepCode, builtIn.sleepCode + 4));
    // The frame takes the code in force when it is built and holds it at bytes 3 to 5, after the
    // start byte, command and length.
    const VsdpFrame entry = vsdpBootSetUpgradeMode();
    EXPECT_EQ(Bytes(entry.bytes + 3, entry.bytes + 6), (Bytes{0x11, 0x22, 0x33}));
    // The second reset must follow the unsetenv calls, or it would read the same entry code again
    // and leave it to later tests.
    unsetenv("VT_BOOT_ENTRY_CODE");
    unsetenv("VT_CAL_ACCESS_CODE");
    unsetenv("VT_UNLOCK_KEY");
    unsetenv("VT_SLEEP_CODE");
    devcoreResetGuardCodes();
    const DevcoreGuardCodes back = devcoreGuardCodes();
    EXPECT_EQ(Bytes(back.bootEntry, back.bootEntry + 3), Bytes(builtIn.bootEntry, builtIn.bootEntry + 3));
}

}  // namespace
