// How the simulated chip answers each request, in application mode and in its bootloader.

#include <algorithm>
#include <cstring>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"
#include "sim/strixel/defaultregisters.h"
#include "sim/strixel/strixelchip.h"

namespace sim {

namespace {

// Registers a restore of the defaults puts back: the user's settings, not the chip's identity.
constexpr uint8_t kRestoredRegisters[] = {VSDP_REG_DEVICE_ADDRESS, VSDP_REG_BAUD_DIVISOR,
                                          VSDP_REG_RATE_DIVISOR,   VSDP_REG_PACKET_TYPE,
                                          VSDP_REG_ENABLE_FLAGS,   VSDP_REG_CONING_SCULLING};

// Reads the full code size from both pointers, so callers check the frame's length first.
bool matchesCode(const uint8_t* bytes, const uint8_t* code) {
    return std::memcmp(bytes, code, VSDP_GUARD_CODE_SIZE) == 0;
}

}  // namespace

bool StrixelChip::isUpgradeRequest(const std::vector<uint8_t>& f) const {
    // The address digit is not judged here; each caller has its own rule for it. The length test
    // comes before the code at byte 3 is read.
    if ((f[1] & 0x0F) != VSDP_CMD_BOOTLOADER || f.size() != VSDP_LEN_BOOT_SET_UPGRADE_MODE) return false;
    return matchesCode(f.data() + 3, devcoreGuardCodes().bootEntry);
}

void StrixelChip::handleFrame(const std::vector<uint8_t>& frame, double now) {
    switch (mode_) {
        case ChipMode::Booting:
            // While it starts up only the bootloader entry at address 0 is heard.
            if (frame[1] == VSDP_BOOT_ECHO && isUpgradeRequest(frame)) {
                // Booting and bootloader share one line speed, so entering before replying does
                // not change the speed of the reply, unlike in application mode.
                enterBootloader();
                queueReply(vsdpBootReply(VSDP_BOOT_STATUS_UPGRADE_MODE_SET).vector(), now);
            }
            break;
        case ChipMode::Bootloader:
            handleBootloader(frame, now);
            break;
        case ChipMode::Application:
            handleApplication(frame, now);
            break;
        case ChipMode::Off:
            break;
    }
}

void StrixelChip::handleApplication(const std::vector<uint8_t>& f, double now) {
    // The second byte holds the address in its high digit and the command in its low one: 0x25 is
    // command 5 for address 2. A frame for another address gets no answer at all.
    const uint8_t address = f[1] >> 4;
    const uint8_t code = f[1] & 0x0F;
    if (address != answerAddressLocked()) return;
    switch (code) {
        case VSDP_CMD_PING:
            // A ping also ends the stream; packets already queued still leave ahead of its echo.
            stopStream();
            queueReply(vsdpEcho(address, code).vector(), now);
            break;
        case VSDP_CMD_GET_REGISTER: {
            const uint8_t reg = f[2];
            // The unlock key cannot be read back: its registers answer 0, and the bytes written to
            // them are kept in keyWritten_ instead.
            const bool writeOnly =
                reg >= VSDP_REG_UNLOCK_KEY && reg < VSDP_REG_UNLOCK_KEY + VSDP_UNLOCK_KEY_SIZE;
            queueReply(vsdpRegisterReply(address, writeOnly ? 0 : regs_[reg]).vector(), now);
            break;
        }
        case VSDP_CMD_SET_REGISTER:
            // The echo leaves at the old address and speed; the new ones hold from the next request.
            queueReply(vsdpEcho(address, code).vector(), now);
            // The echo has gone out whatever happens here, so a refused write shows only when the
            // register is read back or in writesRefused_.
            setRegisterFromHost(f[2], f[3], now);
            break;
        case VSDP_CMD_READ_NVRAM: {
            // The offset comes low byte first: 0x34, 0x12 means 0x1234. A count outside the range
            // gets no answer, which also keeps the copy within data; bytes past the end of the
            // memory read as 0xFF.
            const size_t at = f[2] | (f[3] << 8);
            const int count = f[4];
            if (count < 1 || count > VSDP_NVRAM_MAX_COUNT) return;
            uint8_t data[VSDP_NVRAM_MAX_COUNT];
            for (int i = 0; i < count; ++i) data[i] = at + i < nvram_.size() ? nvram_[at + i] : 0xFF;
            queueReply(vsdpNvramReply(address, count, data).vector(), now);
            break;
        }
        case VSDP_CMD_WRITE_NVRAM: {
            const size_t at = f[2] | (f[3] << 8);
            const int count = f[4];
            // One zero byte written to the store address is the order to save the memory, not data
            // for it.
            if (at == VSDP_NVRAM_STORE_ADDRESS && count == 1 && f[5] == 0) {
                savedNvram_ = nvram_;
            } else {
                for (int i = 0; i < count; ++i)
                    if (at + i < nvram_.size()) nvram_[at + i] = f[5 + i];
            }
            queueReply(vsdpEcho(address, code).vector(), now);
            break;
        }
        case VSDP_CMD_START_STREAMING:
            // Nothing is echoed; the host learns of the start from the first packet, one period
            // later.
            startStream(now);
            break;
        case VSDP_CMD_TBIT:
            if (f[2] != VSDP_TBIT_PAYLOAD) return;
            // The results land in the eight registers from the error flags on, where the host
            // fetches them with ordinary register reads.
            std::copy(cfg_.tbitResults.begin(), cfg_.tbitResults.end(), regs_.begin() + VSDP_REG_ERROR_FLAGS);
            queueReply(vsdpEcho(address, code).vector(), now);
            break;
        case VSDP_CMD_CAL_BLOCK: {
            if (f.size() != VSDP_LEN_CAL_BLOCK || !matchesCode(f.data() + 3, devcoreGuardCodes().calAccess))
                return;
            const uint8_t block = f[6];
            const uint8_t op = f[13];
            uint8_t* stored = calBlocks_.data() + block * VSDP_CAL_BLOCK_SIZE;
            const uint8_t zeros[VSDP_CAL_BLOCK_SIZE] = {};
            if (op == VSDP_CAL_OP_READ) {
                queueReply(vsdpCalBlockReply(address, block, stored).vector(), now);
            } else if (op == VSDP_CAL_OP_UPDATE) {
                // Bytes 7 to 12 are the new contents. They are stored before the reply is built,
                // so the host gets back what the block now holds; savedCalBlocks_ changes only on
                // a save.
                std::copy(f.begin() + 7, f.begin() + 13, stored);
                queueReply(vsdpCalBlockReply(address, block, stored).vector(), now);
            } else if (op == VSDP_CAL_OP_SAVE) {
                // Saves the whole set of blocks, not just the one named, and answers with zeros
                // instead of contents.
                savedCalBlocks_ = calBlocks_;
                queueReply(vsdpCalBlockReply(address, block, zeros).vector(), now);
            }
            break;
        }
        case VSDP_CMD_BOOTLOADER:
            if (isUpgradeRequest(f)) {
                // The application acknowledges at its own speed, then hands over to the bootloader.
                queueReply(vsdpBootReply(VSDP_BOOT_STATUS_UPGRADE_MODE_SET).vector(), now);
                // Has to follow the reply: queueOut() takes the line speed from the current mode,
                // and after the switch the acknowledgement would leave at the bootloader's speed.
                enterBootloader();
            }
            break;
        default:
            break;  // the extended command 13 and unknown codes have no answer
    }
}

void StrixelChip::handleBootloader(const std::vector<uint8_t>& f, double now) {
    if (f[1] != VSDP_BOOT_ECHO) return;  // the bootloader listens at address 0 only
    if (isUpgradeRequest(f)) {
        // A repeated entry throws away the blocks received so far, so a host can start its
        // transfer over.
        enterBootloader();
        queueReply(vsdpBootReply(VSDP_BOOT_STATUS_UPGRADE_MODE_SET).vector(), now);
        return;
    }
    if (f.size() == VSDP_LEN_BOOT_WRITE_PROGRAM && f[3] == VSDP_BOOT_WRITE_PROGRAM) {
        // The protocol's frame is not asked for a block number; it follows from what was accepted,
        // so after three blocks the next is 3. A refused block is not appended and keeps its
        // number when sent again.
        const int block = static_cast<int>(image_.size() / VSDP_BOOT_BLOCK_SIZE);
        auto refused = faults_.refuseBlocks.find(block);
        // A positive count refuses that many times and then accepts, a negative one refuses for
        // good, and 0 accepts.
        if (refused != faults_.refuseBlocks.end() && refused->second != 0) {
            if (refused->second > 0) --refused->second;
            queueReply(vsdpBootReply(VSDP_BOOT_STATUS_WRITE_REFUSED).vector(), now);
            return;
        }
        image_.insert(image_.end(), f.begin() + 4, f.begin() + 4 + VSDP_BOOT_BLOCK_SIZE);
        firmwareValid_ = false;  // until its CRC has been checked
        queueReply(vsdpBootReply(VSDP_BOOT_STATUS_WRITTEN).vector(), now);
        return;
    }
    if (f.size() != VSDP_LEN_BOOT_SHORT) return;
    switch (f[3]) {
        case VSDP_BOOT_GET_MODE:
            queueReply(vsdpBootReply(VSDP_BOOT_STATUS_IN_BOOTLOADER).vector(), now);
            break;
        case VSDP_BOOT_CHECK_CRC:
            // The verdict comes from the configuration, not from the image. A wrong one makes the
            // next boot end in the bootloader again.
            firmwareValid_ = cfg_.crcRight;
            queueReply(vsdpBootReply(cfg_.crcRight ? VSDP_BOOT_STATUS_CRC_RIGHT : VSDP_BOOT_STATUS_CRC_WRONG)
                           .vector(),
                       now);
            break;
        case VSDP_BOOT_RESET:
            // Queued before boot(), because with no boot window the chip is at once at the
            // application's speed and could already be streaming.
            queueReply(vsdpBootReply(VSDP_BOOT_STATUS_RESET).vector(), now);
            // Written to saved_ because the boot reloads regs_ from it, low byte first: 1234 is
            // stored as 0xD2, 0x04. A reset without a new image, or a negative setting, leaves the
            // version as it was.
            if (firmwareValid_ && !image_.empty() && cfg_.firmwareVersionAfterUpdate >= 0) {
                saved_[VSDP_REG_FIRMWARE_VERSION] =
                    static_cast<uint8_t>(cfg_.firmwareVersionAfterUpdate & 0xFF);
                saved_[VSDP_REG_FIRMWARE_VERSION + 1] =
                    static_cast<uint8_t>(cfg_.firmwareVersionAfterUpdate >> 8);
            }
            boot(now);
            break;
        default:
            break;
    }
}

void StrixelChip::setRegisterFromHost(uint8_t reg, uint8_t value, double) {
    if (reg >= VSDP_REG_UNLOCK_KEY && reg < VSDP_REG_UNLOCK_KEY + VSDP_UNLOCK_KEY_SIZE) {
        keyWritten_[reg - VSDP_REG_UNLOCK_KEY] = value;
        const DevcoreGuardCodes codes = devcoreGuardCodes();
        const uint8_t* key = cfg_.unlockKey ? cfg_.unlockKey->data() : codes.unlockKey;
        // Compared after each byte, so the key may be written in any order and unlocks with the
        // last one that fits. A wrong byte later does not clear the flag.
        if (std::memcmp(keyWritten_.data(), key, VSDP_UNLOCK_KEY_SIZE) == 0)
            regs_[VSDP_REG_STATE_FLAGS] |= VSDP_STATE_FACTORY_UNLOCKED;
        return;
    }
    const bool unlocked = (regs_[VSDP_REG_STATE_FLAGS] & VSDP_STATE_FACTORY_UNLOCKED) != 0;
    if (regs_[VSDP_REG_DEVICE_TYPE] == VSDP_DEVICE_TYPE_CHIP_DEVICE && !unlocked) {
        if (isTamblinLockedRegister(reg)) {
            ++writesRefused_;
            return;
        }
        // Only the unlocked bits take the new value. Were the mask 0xF0, writing 0x5A over 0x31
        // would store 0x3A.
        if (reg == VSDP_REG_CUSTOM_PACKET + 3)
            value = static_cast<uint8_t>((value & ~kTamblinLockedCustomBits) |
                                         (regs_[reg] & kTamblinLockedCustomBits));
    }
    // Unlocking opens the factory registers only; the other read-only ones go on refusing writes.
    if (isReadOnlyRegister(reg) && !(unlocked && isFactoryRegister(reg))) {
        ++writesRefused_;
        return;
    }
    // Kept aside so that the live register still shows the old value; a save moves it to saved_
    // and the next boot brings it in force.
    if (takesEffectAfterPowerCycle(reg)) {
        pendingHardware_[reg - VSDP_REG_HW_REVISION] = value;
        return;
    }
    regs_[reg] = value;
    if (reg == VSDP_REG_SAVE_RESTORE) {
        if (value == VSDP_SAVE_REGISTERS) {
            saved_ = regs_;
            // Must follow the full copy, which has just put the live hardware values into saved_.
            saved_[VSDP_REG_HW_REVISION] = pendingHardware_[0];
            saved_[VSDP_REG_HW_NUMBER] = pendingHardware_[1];
        } else if (value == VSDP_RESTORE_DEFAULTS) {
            const auto defaults = defaultStrixelRegisters();
            // Restores the live registers only, so without a save the next boot undoes it. Address
            // and speed change at once, packet type and rate at the next stream start.
            for (uint8_t r : kRestoredRegisters) regs_[r] = defaults[r];
            std::copy(defaults.begin() + VSDP_REG_CUSTOM_PACKET,
                      defaults.begin() + VSDP_REG_CUSTOM_PACKET + 4, regs_.begin() + VSDP_REG_CUSTOM_PACKET);
            std::copy(defaults.begin() + VSDP_REG_BORESIGHT_MATRIX,
                      defaults.begin() + VSDP_REG_BORESIGHT_MATRIX + 18,
                      regs_.begin() + VSDP_REG_BORESIGHT_MATRIX);
        }
    }
    // The write may have hit the state flags themselves, so the streaming bit is set again from
    // the stream.
    refreshStateFlags();
}

}  // namespace sim
