/*
 * Converts between the raw bytes of a 256-register image and usable numbers, without any state of
 * its own. Multi-byte fields are read through vsdpRegisterValue, low byte first; divisors and
 * rates without a counterpart give 0.
 */
#include "devlib/vsdp/vsdpregisters.h"

#include <cmath>

#include "devlib/vsdp/vsdp.h"

uint32_t vsdpRegisterValue(const uint8_t* regs, int first, int width) {
    uint32_t v = 0;
    // Starts at the high byte; the index wraps from 255 to 0. A width above 4 would push high
    // bytes out.
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | regs[(first + i) & 0xFF];
    return v;
}

void vsdpSetRegisterValue(uint8_t* regs, int first, int width, uint32_t value) {
    for (int i = 0; i < width; ++i) regs[(first + i) & 0xFF] = static_cast<uint8_t>(value >> (8 * i));
}

int vsdpSerialNumber(const uint8_t* regs) {
    return static_cast<int>(vsdpRegisterValue(regs, VSDP_REG_SERIAL_NUMBER, 3));
}

int vsdpTemperatureCount(const uint8_t* regs) {
    const int field = static_cast<int>((vsdpRegisterValue(regs, VSDP_REG_TEMPERATURE, 3) >> 12) & 0xFFF);
    // Twelve-bit two's complement: 0xFFF gives -1.
    return field >= 0x800 ? field - 0x1000 : field;
}

uint16_t vsdpTemperatureField(double celsius) {
    // One count is 0.05 degrees, so 25.0 gives 500; the limits stop a larger value from changing
    // sign in 12 bits.
    long count = std::lround(celsius / 0.05);
    if (count > 2047) count = 2047;
    if (count < -2048) count = -2048;
    return static_cast<uint16_t>(count & 0xFFF);
}

int vsdpBaudFromDivisor(int divisor) {
    return divisor > 0 ? VSDP_BAUD_BASE / divisor : 0;
}

int vsdpDivisorFromBaud(int baud) {
    // Only exact divisors that fit one register pass: 115200 gives 8, while 2400 would need 384
    // and gives 0.
    if (baud <= 0 || VSDP_BAUD_BASE % baud != 0) return 0;
    const int d = VSDP_BAUD_BASE / baud;
    return d <= 255 ? d : 0;
}

float vsdpDataRateFromDivisor(int divisor) {
    if (divisor >= 1 && divisor <= 250) return 1000.0f / static_cast<float>(divisor);
    switch (divisor) {
        case 252:
            return 1.0f;
        case 253:
            return 0.1f;
        case 254:
            return 0.0334f;
        case 255:
            return 0.0167f;
        default:
            return 0.0f;
    }
}

double vsdpBoresightElement(const uint8_t* regs, int row, int column) {
    // Row 1, column 2 starts at register 44 + 2 * 5 = 54.
    const int first = VSDP_REG_BORESIGHT_MATRIX + 2 * (3 * row + column);
    const auto count = static_cast<int16_t>(vsdpRegisterValue(regs, first, 2));
    return count / 32767.0;
}

int16_t vsdpBoresightCount(double value) {
    // Cuts toward zero instead of rounding: 0.5 gives 16383.
    double scaled = std::trunc(value * 32767.0);
    if (scaled > 32767.0) scaled = 32767.0;
    if (scaled < -32768.0) scaled = -32768.0;
    return static_cast<int16_t>(scaled);
}
