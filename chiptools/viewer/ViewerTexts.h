#pragma once
// Texts of the data viewer built from the chip's register image: the window title's parts and
// the status lines. No window code.
#include <cstdint>
#include <string>

namespace sxview {

// S/N text: with a maker letter in register 12 or 13, the six-digit serial number (registers
// 4-6) followed by the letters (a zero letter ends the text), else the plain number.
std::string SerialNumberText(const uint8_t* regs);

// The S/N text as a folder or file name: letters and digits kept, every other byte '_', so that
// a chip cannot steer the path. Never empty.
std::string PathSafeName(const std::string& text);

// 921600 / register 14 as "%d"; divisor 0 gives "0!".
std::string BaudText(const uint8_t* regs);

// Data rate of divisor d (register 15): false for 0 and 251 and anything outside 1-255, which
// leave the rate and its text as they were.
bool DataRateFromRegister(int divisor, float& rate, std::string& text);

// "STRIXEL DATA VIEWER - S/N: %s | Baud Rate: %s | Packet Type: %s | Data Rate: %s Hz".
std::string ViewerTitle(const std::string& serial, const std::string& baud, const std::string& type,
                        const std::string& rate);

// The bytes line: each of the first count bytes as "%x ", run together.
std::string PacketBytesText(const uint8_t* bytes, int count);

// "P-ID: %d | (+) | F-Bit: %d", or "(-)" when the sign mark is set.
std::string PacketIdText(int id, bool signMark, int flagCount);

}  // namespace sxview
