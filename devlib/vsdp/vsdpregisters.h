#pragma once

#include <cstdint>

// Encodings of the chip's multi-byte registers, read from a 256-byte register image.

// Little-endian value of width (1-4) consecutive registers from first.
uint32_t vsdpRegisterValue(const uint8_t* regs, int first, int width);

// Writes value little-endian into width consecutive registers from first.
void vsdpSetRegisterValue(uint8_t* regs, int first, int width, uint32_t value);

int vsdpSerialNumber(const uint8_t* regs);  // 24 bits of registers 4-6

// Temperature count: bits 23:12 of registers 25-27 as a signed 12-bit number of 0.05 degrees C.
int vsdpTemperatureCount(const uint8_t* regs);
// The 12-bit field value for a temperature in degrees C (rounded, clamped to the field).
uint16_t vsdpTemperatureField(double celsius);

// Baud rate of a divisor (register 14): 921600 / divisor, 0 for divisor 0.
int vsdpBaudFromDivisor(int divisor);
// Divisor of a baud rate, or 0 when 921600 is not a whole multiple of it.
int vsdpDivisorFromBaud(int baud);

// Output data rate in Hz of the rate divisor (register 15): 1000 / divisor for 1-250, the slow
// codes 252-255 for 1, 0.1, 0.0334 and 0.0167 Hz, and 0.0 for 251, anything above 255 and
// divisors of 0 or below, which no chip reports.
float vsdpDataRateFromDivisor(int divisor);

// Boresight matrix element (registers 44-61, row by row) as a real, count / 32767.
double vsdpBoresightElement(const uint8_t* regs, int row, int column);
// Count of a matrix element written by the boresight tool: value x 32767 truncated toward zero.
int16_t vsdpBoresightCount(double value);
