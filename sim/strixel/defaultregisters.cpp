/*
 * Builds a 256-byte register image and sorts register addresses into classes with different write
 * rules. The image starts zeroed, so a register not set here reads 0. The predicates keep no state
 * and change nothing: they only classify an address, and applying the rule is up to the caller.
 */
#include "sim/strixel/defaultregisters.h"

#include <cstring>

#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpregisters.h"

namespace sim {

namespace {

// Copies the float's bit pattern with memcpy, since reading it through a cast pointer would be
// undefined, and stores it with the same setter as the integers, so both share one byte order.
void putFloat(uint8_t* regs, int first, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    vsdpSetRegisterValue(regs, first, 4, bits);
}

}  // namespace

std::array<uint8_t, 256> defaultStrixelRegisters() {
    std::array<uint8_t, 256> r{};
    uint8_t* regs = r.data();
    regs[VSDP_REG_DEVICE_TYPE] = VSDP_DEVICE_TYPE_CHIP;
    regs[VSDP_REG_FIRMWARE_VERSION] = 52;  // shown as 1.52
    regs[VSDP_REG_FIRMWARE_VERSION + 1] = 1;
    regs[VSDP_REG_NVRAM_SIZE] = 64;
    vsdpSetRegisterValue(regs, VSDP_REG_SERIAL_NUMBER, 3, 95757);
    regs[VSDP_REG_CHIP_TYPE] = 0;
    regs[VSDP_REG_DEVICE_ADDRESS] = VSDP_DEFAULT_ADDRESS;
    vsdpSetRegisterValue(regs, VSDP_REG_FRAME_ID, 2, 0x0101);
    regs[VSDP_REG_BAUD_DIVISOR] = VSDP_DEFAULT_BAUD_DIVISOR;
    regs[VSDP_REG_RATE_DIVISOR] = 10;
    regs[VSDP_REG_PACKET_TYPE] = 3;
    regs[VSDP_REG_ENABLE_FLAGS] = 0;
    regs[VSDP_REG_CONING_SCULLING] = 1;
    // Temperature field 500 (25.0 C) over analog input 1 at mid-scale.
    vsdpSetRegisterValue(regs, VSDP_REG_TEMPERATURE, 3, (uint32_t{vsdpTemperatureField(25.0)} << 12) | 0x800);
    // Two 12-bit fields of 0x800 (2048 of 4096) packed into 24 bits.
    vsdpSetRegisterValue(regs, VSDP_REG_ANALOG, 3, 0x800800);
    // Element 4 * i is the diagonal of a 3x3 matrix. At two registers each, the byte offsets are
    // 0, 8 and 16; the other elements stay zero from the initialisation.
    for (int i = 0; i < 3; ++i) {
        // 32767 is the largest signed 16-bit value and stands for one here; the soft-iron matrix
        // uses 4096 for one.
        vsdpSetRegisterValue(regs, VSDP_REG_BORESIGHT_MATRIX + 2 * (4 * i), 2, 32767);
        vsdpSetRegisterValue(regs, VSDP_REG_SOFT_IRON + 2 * (4 * i), 2, 4096);
    }
    // Packed in decimal: 6 * 100000 + 12 * 1000 + 25 = 612025, which fits in three bytes.
    vsdpSetRegisterValue(regs, VSDP_REG_CAL_DATE, 3, 612025);
    vsdpSetRegisterValue(regs, VSDP_REG_CAL_REVISION, 2, 3);
    regs[VSDP_REG_HW_REVISION] = 'C';
    regs[VSDP_REG_HW_NUMBER] = 2;
    regs[VSDP_REG_FACTORY_DONE_BITS] = 0xFF;
    regs[VSDP_REG_FACTORY_DONE_BITS + 2] = 0xFF;
    regs[VSDP_REG_FIRMWARE_BUILD] = 7;
    regs[VSDP_REG_FIRMWARE_BUILD + 1] = 3;
    putFloat(regs, VSDP_REG_MAG_DIP, 62.5f);
    putFloat(regs, VSDP_REG_MAG_MAGNITUDE, 0.47f);
    regs[VSDP_REG_KEEP_ALIVE] = 0;
    return r;
}

bool isReadOnlyRegister(uint8_t reg) {
    struct Range {
        uint8_t first, last;
    };
    // Both ends are inclusive, so a single register has first equal to last.
    static constexpr Range kReadOnly[] = {
        {VSDP_REG_DEVICE_TYPE, VSDP_REG_CHIP_TYPE},    // type, firmware, NVRAM size, serial, range
        {VSDP_REG_FRAME_ID, VSDP_REG_MFG_ID + 1},      // frame ID, maker letters
        {VSDP_REG_STATE_FLAGS, VSDP_REG_STATE_FLAGS},  // power mode, streaming, sync
        {VSDP_REG_RUNTIME_WARNINGS, VSDP_REG_RUNTIME_WARNINGS},
        {VSDP_REG_TEMPERATURE, VSDP_REG_ANALOG + 2},       // temperature and the analog inputs
        {VSDP_REG_ERROR_FLAGS, VSDP_REG_ERROR_FLAGS + 7},  // built-in test and status flags
        {VSDP_REG_CAL_DATE, VSDP_REG_CAL_DATE + 2},
        {VSDP_REG_CAL_REVISION, VSDP_REG_CAL_REVISION + 1},
    };
    for (const Range& r : kReadOnly)
        if (reg >= r.first && reg <= r.last) return true;
    return false;
}

// Overlaps the read-only set, for example at the serial number and calibration date, so the order
// in which a caller applies the two tests matters.
bool isFactoryRegister(uint8_t reg) {
    return (reg >= VSDP_REG_SERIAL_NUMBER && reg <= VSDP_REG_CHIP_TYPE) ||
           (reg >= VSDP_REG_MFG_ID && reg <= VSDP_REG_MFG_ID + 1) ||
           (reg >= VSDP_REG_CAL_DATE && reg <= VSDP_REG_CAL_DATE + 2) ||
           (reg >= VSDP_REG_CAL_REVISION && reg <= VSDP_REG_HW_NUMBER) || reg == 158;
}

// Register 35 is left out because only its high nibble is locked; kTamblinLockedCustomBits covers
// that part.
bool isTamblinLockedRegister(uint8_t reg) {
    return (reg >= 4 && reg <= 7) || reg == 12 || reg == 13 || (reg >= 62 && reg <= 93) ||
           (reg >= 144 && reg <= 151) || reg == 158;
}

bool takesEffectAfterPowerCycle(uint8_t reg) {
    return reg == VSDP_REG_HW_REVISION || reg == VSDP_REG_HW_NUMBER;
}

}  // namespace sim
