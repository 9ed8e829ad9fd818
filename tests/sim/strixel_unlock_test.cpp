// The simulated chip's unlock: a key of its own that the host's may miss, and a Tamblin (type 23
// by register 0) that takes its identity, compass and record registers only while unlocked.
// Keys are compared, never printed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "chipbench.h"
#include "devlib/devcore/guardcodes.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"

namespace {

std::array<uint8_t, 16> keyInForce() {
    std::array<uint8_t, 16> key{};
    const DevcoreGuardCodes codes = devcoreGuardCodes();
    std::memcpy(key.data(), codes.unlockKey, key.size());
    return key;
}

// The key goes out one byte per command, into consecutive registers starting at
// VSDP_REG_UNLOCK_KEY. Nothing is checked here; callers look at the state flag afterwards.
void sendKey(ChipBench& b, const std::array<uint8_t, 16>& key) {
    for (int i = 0; i < VSDP_UNLOCK_KEY_SIZE; ++i)
        b.send(
            vsdpSetRegister(0, static_cast<uint8_t>(VSDP_REG_UNLOCK_KEY + i), key[static_cast<size_t>(i)]));
}

// Reads the chip's registers directly, not through a command, so the answer does not depend on the
// line.
bool unlocked(ChipBench& b) {
    return (b.chip.registers()[VSDP_REG_STATE_FLAGS] & VSDP_STATE_FACTORY_UNLOCKED) != 0;
}

sim::StrixelConfig tamblin() {
    sim::StrixelConfig cfg;
    cfg.deviceType = VSDP_DEVICE_TYPE_CHIP_DEVICE;
    return cfg;
}

TEST(StrixelUnlock, AChipWithAnotherKeyStaysLockedAgainstTheKeyInForce) {
    sim::StrixelConfig cfg = tamblin();
    std::array<uint8_t, 16> own = keyInForce();
    // The two keys differ in a single bit of one byte, so a chip that compared only part of the
    // key, or only its first bytes, would fail this test.
    own[7] ^= 0x01;
    cfg.unlockKey = own;
    ChipBench b(cfg);
    sendKey(b, keyInForce());
    EXPECT_FALSE(unlocked(b)) << "the host's key is not the chip's";
    const uint8_t before = b.chip.registers()[VSDP_REG_MAG_BIAS];
    // The XOR with a non-zero value always yields something other than the current content, so an
    // unchanged register proves that the write was refused.
    b.send(vsdpSetRegister(0, VSDP_REG_MAG_BIAS, static_cast<uint8_t>(before ^ 0x5A)));
    EXPECT_EQ(b.chip.registers()[VSDP_REG_MAG_BIAS], before);
    // The right key follows the wrong one on the same chip, so a failed attempt must not block a
    // later one.
    sendKey(b, own);
    EXPECT_TRUE(unlocked(b)) << "its own key opens it";
}

TEST(StrixelUnlock, ATamblinTakesItsGuardedRegistersOnlyWhileUnlocked) {
    // Registers a Tamblin guards, and two it never guards.
    const uint8_t guarded[] = {4, 7, 12, 13, 62, 85, 89, 93, 144, 151, 158};
    const uint8_t free[] = {VSDP_REG_RATE_DIVISOR, VSDP_REG_BORESIGHT_MATRIX};
    ChipBench b(tamblin());
    // This register holds bits 24-31 of the custom packet mask, and the lock covers just the upper
    // half: writing 0xFF must leave 0x0F. The write is trimmed, not refused as a whole.
    b.send(vsdpSetRegister(0, VSDP_REG_CUSTOM_PACKET + 3, 0xFF));
    EXPECT_EQ(b.chip.registers()[VSDP_REG_CUSTOM_PACKET + 3] & 0xF0, 0) << "custom bits 28-31 locked";
    EXPECT_EQ(b.chip.registers()[VSDP_REG_CUSTOM_PACKET + 3] & 0x0F, 0x0F) << "bits 24-27 free";
    for (uint8_t r : guarded) {
        const uint8_t before = b.chip.registers()[r];
        b.send(vsdpSetRegister(0, r, static_cast<uint8_t>(before ^ 0x21)));
        EXPECT_EQ(b.chip.registers()[r], before) << "locked " << int(r);
    }
    for (uint8_t r : free) {
        b.send(vsdpSetRegister(0, r, 3));
        EXPECT_EQ(b.chip.registers()[r], 3) << int(r);
    }
    sendKey(b, keyInForce());
    ASSERT_TRUE(unlocked(b));
    b.send(vsdpSetRegister(0, VSDP_REG_CUSTOM_PACKET + 3, 0xFF));
    EXPECT_EQ(b.chip.registers()[VSDP_REG_CUSTOM_PACKET + 3], 0xFF);
    for (uint8_t r : {uint8_t{62}, uint8_t{85}, uint8_t{144}, uint8_t{151}, uint8_t{12}, uint8_t{158}}) {
        // The old value is read again here, and 0x21 flips bits 0 and 5, so a register at 0x00
        // must now read 0x21.
        const uint8_t before = b.chip.registers()[r];
        b.send(vsdpSetRegister(0, r, static_cast<uint8_t>(before ^ 0x21)));
        EXPECT_EQ(b.chip.registers()[r], before ^ 0x21) << "unlocked " << int(r);
    }
}

TEST(StrixelUnlock, AChipOfType22KeepsItsCompassRegistersOpen) {
    // The default chip gets no key here. Both writes are ones that a locked Tamblin refuses,
    // including the upper half of the custom mask.
    ChipBench b;
    b.send(vsdpSetRegister(0, VSDP_REG_MAG_BIAS, 0x12));
    EXPECT_EQ(b.chip.registers()[VSDP_REG_MAG_BIAS], 0x12);
    b.send(vsdpSetRegister(0, VSDP_REG_CUSTOM_PACKET + 3, 0xF0));
    EXPECT_EQ(b.chip.registers()[VSDP_REG_CUSTOM_PACKET + 3], 0xF0);
}

}  // namespace
