// VSDP calibration registers: the compass calibration of a Tamblin and the factory registers of
// every VSDP device, both behind the unlock.
#include <cmath>
#include <cstring>

#include "devlib/devcore/camera/camera.h"
#include "devlib/devcore/chip/chip.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/lebytes.h"
#include "devlib/vsdp/vsdp.h"

namespace {

// A bias of 1.0 is held as 8192, so the signed 16-bit register spans -4.0 to just under 4.0.
constexpr double kBiasScale = 8192.0;      // 2^13
// One bit less than the bias scale doubles the span: -8.0 to just under 8.0, with a diagonal
// element of 1.0 held as 4096.
constexpr double kSoftIronScale = 4096.0;  // 2^12

struct FactoryRegister {
    int reg;
    int length;
};
// The order is a contract: entry i fills or is sent from row i of the v arrays in getFactoryConfig
// and setFactoryConfig, which pick rows by number. A new or moved entry needs both changed, and
// its length must fit a row of 4 bytes.
constexpr FactoryRegister kFactoryRegisters[] = {{VSDP_REG_CHIP_TYPE, 1}, {VSDP_REG_SERIAL_NUMBER, 3},
                                                 {VSDP_REG_MFG_ID, 2},    {VSDP_REG_CAL_REVISION, 2},
                                                 {VSDP_REG_CAL_DATE, 3},  {VSDP_REG_HW_REVISION, 1},
                                                 {VSDP_REG_HW_NUMBER, 1}, {VSDP_REG_FACTORY_CONFIG, 1}};

// The i16 a scaled value is written as; false when it does not fit.
bool scaledWord(double value, double scale, int16_t* word) {
    // Truncation drops the fraction toward zero: a bias of 0.1 gives 819.2, is written as 819 and
    // reads back as about 0.09998.
    const double scaled = std::trunc(value * scale);
    // The test is negated so that a NaN, which fails both comparisons, is refused before the cast.
    // With the bias scale -4.0 gives -32768 and fits, while 4.0 gives 32768 and does not.
    if (!(scaled >= -32768.0 && scaled <= 32767.0)) return false;
    *word = static_cast<int16_t>(scaled);
    return true;
}

// The cast to unsigned keeps the two's complement bits, so -1 goes out as FF FF and leGetS16 gets
// the sign back. bytes must hold 2 * n.
void putWords(uint8_t* bytes, const int16_t* words, int n) {
    for (int i = 0; i < n; ++i) lePutU16(bytes + 2 * i, static_cast<uint16_t>(words[i]));
}

// Reads the factory registers in order, each into its row of out.
int readFactoryRegisters(DeviceRecord* r, uint8_t (*out)[4]) {
    int i = 0;
    for (const FactoryRegister& f : kFactoryRegisters) {
        // Stops at the first register that does not answer 1 and passes that code up unchanged;
        // the exported functions fold it to 0.
        const int result = devcoreGetMemoryBlock(r, f.reg, f.length, out[i++]);
        if (result != 1) {
            devcoreSetError("Failed to get register %d for %s", f.reg, r->name);
            return result;
        }
    }
    return 1;
}

// Low byte first: 01 02 03 gives 0x030201. The fourth byte of a factory row is not looked at.
uint32_t le24(const uint8_t* b) {
    return b[0] | (b[1] << 8) | (static_cast<uint32_t>(b[2]) << 16);
}

// Both device types pass here, so work meant for a Tamblin alone needs its own check. The lookup
// also clears the last error, so a text found afterwards belongs to the current call.
DeviceRecord* vsdpRecord(DeviceHandle* handle, const char* failure) {
    return devcoreSlotRecord(handle, DEVCORE_TYPE_VSDP, DEVCORE_TYPE_TAMBLIN, failure);
}

int getCompassCal(DeviceHandle* handle, CompassCal& cal) {
    DeviceRecord* r = vsdpRecord(handle, "Can't get VSDP config with supplied handle");
    if (r == nullptr) return 0;
    // Answers success with cal untouched, valid included, so a caller must preset valid to tell
    // this case from a calibration that was read.
    if (!devcoreIsTamblin(*r)) return 1;  // only a Tamblin has a compass
    cal.valid = 0;
    // The registers read back without the unlock too, so a failed one is only noted.
    if (devcoreUnlockVsdp(r) != 1) devcoreSetError("Error unlocking %s", r->name);
    uint8_t bias[6], soft[18], dip[4], magnitude[4];
    // Each read runs only while result is still 1, so the first failure's code is the one
    // returned. cal then holds valid 0 and its other fields as they were.
    int result =
        devcoreReadRegisters(r, VSDP_REG_MAG_BIAS, 6, bias, "Failed to get data hard iron mag bias for %s");
    if (result == 1)
        result =
            devcoreReadRegisters(r, VSDP_REG_SOFT_IRON, 18, soft, "Failed to get soft iron matrix for %s");
    if (result == 1)
        result = devcoreReadRegisters(r, VSDP_REG_MAG_DIP, 4, dip,
                                      "Failed to get nominal magnetic field dip angle for %s");
    if (result == 1)
        result = devcoreReadRegisters(r, VSDP_REG_MAG_MAGNITUDE, 4, magnitude,
                                      "Failed to get nominal magnetic field magnitude for %s");
    if (result != 1) return result;
    // A failed unlock has left its text behind; all four reads succeeded, so it must not outlive
    // the call.
    devcoreClearError();
    for (int i = 0; i < 3; ++i) cal.bias[i] = leGetS16(bias + 2 * i) / kBiasScale;
    for (int i = 0; i < 9; ++i) cal.softIron[i] = leGetS16(soft + 2 * i) / kSoftIronScale;
    // In a 3x3 matrix stored row by row the diagonal sits at indexes 0, 4 and 8.
    for (int i = 0; i < 3; ++i) cal.diagonal[i] = cal.softIron[4 * i];
    cal.dipAngle = leGetFloat(dip);
    cal.fieldMagnitude = leGetFloat(magnitude);
    // Registers that are all zero leave valid at 0. Non-zero elements off the diagonal, a dip
    // angle or a magnitude alone do not set it.
    for (int i = 0; i < 3; ++i)
        if (cal.bias[i] != 0 || cal.diagonal[i] != 0) cal.valid = 1;
    return 1;
}

// Takes bias, diagonal, dip angle and magnitude from cal. softIron and valid are ignored, and the
// six elements off the diagonal are written as zero.
int setCompassCal(DeviceHandle* handle, const CompassCal& cal) {
    DeviceRecord* r = vsdpRecord(handle, "Can't set compass calibration with supplied handle");
    if (r == nullptr) return 0;
    // Values beyond the registers' 16 bits are refused before anything is written.
    int16_t bias[3], soft[9] = {};
    for (int i = 0; i < 3; ++i) {
        if (!scaledWord(cal.bias[i], kBiasScale, &bias[i])) {
            devcoreSetError("Failed to set hard iron mag bias for %s", r->name);
            return 0;
        }
        if (!scaledWord(cal.diagonal[i], kSoftIronScale, &soft[4 * i])) {
            devcoreSetError("Failed to set soft iron matrix for %s", r->name);
            return 0;
        }
    }
    uint8_t biasBytes[6], softBytes[18], dip[4], magnitude[4];
    putWords(biasBytes, bias, 3);
    putWords(softBytes, soft, 9);
    lePutFloat(dip, static_cast<float>(cal.dipAngle));
    lePutFloat(magnitude, static_cast<float>(cal.fieldMagnitude));
    // Unlike the read, the write gives up when the unlock fails.
    int result = devcoreUnlockVsdp(r);
    if (result != 1) {
        devcoreSetError("Error unlocking %s", r->name);
        return result;
    }
    result =
        devcoreWriteRegisters(r, VSDP_REG_MAG_BIAS, 6, biasBytes, "Failed to set hard iron mag bias for %s");
    if (result == 1)
        result = devcoreWriteRegisters(r, VSDP_REG_SOFT_IRON, 18, softBytes,
                                       "Failed to set soft iron matrix for %s");
    if (result == 1)
        result = devcoreWriteRegisters(r, VSDP_REG_MAG_DIP, 4, dip,
                                       "Failed to set nominal magnetic field dip angle for %s");
    if (result == 1)
        result = devcoreWriteRegisters(r, VSDP_REG_MAG_MAGNITUDE, 4, magnitude,
                                       "Failed to set nominal magnetic field magnitude for %s");
    // The save command goes out only after all four writes gave 1. A failure before it leaves the
    // earlier registers changed on the device with no save sent.
    if (result == 1)
        result = devcoreWriteRegisters(r, VSDP_REG_SAVE_RESTORE, 1, &VSDP_SAVE_REGISTERS,
                                       "Failed to save registers for %s");
    return result;
}

int getFactoryConfig(DeviceHandle* handle, VsdpFactoryConfig& config) {
    DeviceRecord* r = vsdpRecord(handle, "Can't get VSDP factory config with supplied handle");
    if (r == nullptr) return 0;
    uint8_t v[8][4] = {};
    const int result = readFactoryRegisters(r, v);
    if (result != 1) return result;
    config.chipType = v[0][0];
    config.serialNumber = le24(v[1]);
    config.makerLetters = leGetU16(v[2]);
    config.calibrationRevision = leGetU16(v[3]);
    config.calibrationDate = le24(v[4]);
    config.hardwareRevision = v[5][0];
    config.hardwareNumber = v[6][0];
    config.register158 = v[7][0];
    return 1;
}

// Runs in a fixed order: read the configuration, restore the defaults, follow the chip to its
// default speed, unlock, write the factory registers, save, and put the configuration back.
int setFactoryConfig(DeviceHandle* handle, const VsdpFactoryConfig& config) {
    DeviceRecord* r = vsdpRecord(handle, "Can't set VSDP factory config with supplied handle");
    if (r == nullptr) return 0;
    VsdpConfig current{};
    // Must come before the restore, which replaces the settings that are re-applied at the end.
    if (devcoreVsdpGetConfig(handle, current) != 1) {
        devcoreSetError("Error getting config for %s", r->name);
        return 0;
    }
    int result = devcoreWriteRegisters(r, VSDP_REG_SAVE_RESTORE, 1, &VSDP_RESTORE_DEFAULTS,
                                       "Failed to restore registers for %s");
    if (result != 1) return result;
    // The defaults bring the chip back to its default speed.
    bool written = false;
    if (devcoreSetPortSpeed(r->port, VSDP_BAUD_BASE / VSDP_DEFAULT_BAUD_DIVISOR)) {
        // changeSpeed takes this field as the speed the chip is at, so it has to match before the
        // configuration is re-applied.
        r->vsdp.baudSetting = VSDP_DEFAULT_BAUD_DIVISOR;
        result = devcoreUnlockVsdp(r);
        if (result != 1) {
            devcoreSetError("Error unlocking %s", r->name);
            return result;
        }
        uint8_t v[8][4] = {};
        v[0][0] = config.chipType;
        // Writes four bytes, which just fill the row, but the table sends three: 0x01020304 goes
        // out as 04 03 02 and the top byte is dropped.
        lePutU32(v[1], config.serialNumber);
        lePutU16(v[2], config.makerLetters);
        lePutU16(v[3], config.calibrationRevision);
        lePutU32(v[4], config.calibrationDate);
        v[5][0] = config.hardwareRevision;
        v[6][0] = config.hardwareNumber;
        v[7][0] = config.register158;
        int i = 0;
        for (const FactoryRegister& f : kFactoryRegisters) {
            result = devcoreSetMemoryBlock(r, f.reg, f.length, v[i++]);
            if (result != 1) {
                devcoreSetError("Failed to set register %d for %s", f.reg, r->name);
                return result;
            }
        }
        written = true;
    } else {
        devcoreSetError("Failed to set default speed for %s", r->port->name);
    }
    // Saved and re-applied either way, so the device is left configured as it was.
    result = devcoreWriteRegisters(r, VSDP_REG_SAVE_RESTORE, 1, &VSDP_SAVE_REGISTERS,
                                   "Failed to save registers for %s");
    // The record is passed, so this one device is configured and not the whole class. A failed
    // re-apply sets the error text but leaves result as the save gave it.
    if (result == 1 && devcoreSetVsdpConfig(r, current) != 1)
        devcoreSetError("Error setting config for %s", r->name);
    // Without the factory writes the answer is 0, even when the save succeeded.
    return written ? result : 0;
}

}  // namespace

// The slots answer 1 or 0: a register that timed out fails them like any other failure.
int devcoreVsdpGetCompassCal(DeviceHandle* handle, CompassCal& cal) {
    return devcoreOneOrZero(getCompassCal(handle, cal));
}

int devcoreVsdpSetCompassCal(DeviceHandle* handle, const CompassCal& cal) {
    return devcoreOneOrZero(setCompassCal(handle, cal));
}

int devcoreVsdpGetFactoryConfig(DeviceHandle* handle, VsdpFactoryConfig& config) {
    return devcoreOneOrZero(getFactoryConfig(handle, config));
}

int devcoreVsdpSetFactoryConfig(DeviceHandle* handle, const VsdpFactoryConfig& config) {
    return devcoreOneOrZero(setFactoryConfig(handle, config));
}
