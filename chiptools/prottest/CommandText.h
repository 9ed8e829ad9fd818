#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command interface's hexadecimal texts: typed commands to bytes, the appended checksum and
// bytes back to text. No window code.

enum class CommandTextError { None, OddDigitCount, NotHex };

// Two characters per byte, high digit first. The bytes are sized from the text, so any length
// is safe. Refuses an odd count of characters, then any pair with a non-hex character (blanks,
// separators and a "0x" prefix included); on refusal bytes is left empty.
CommandTextError ParseCommandText(const std::string& text, std::vector<uint8_t>& bytes);

// Converts pairs without checking the characters (a trailing single digit takes no part).
std::vector<uint8_t> HexTextToBytesUnchecked(const std::string& text);

// The text with the two lower-case digits appended that make its bytes sum to 0; a leading "0x"
// or "0X" pair is left out of the sum, and a trailing single digit is ignored.
std::string AppendChecksumText(const std::string& text);

// Two lower-case digits per byte, no separators.
std::string BytesToHexText(const uint8_t* bytes, int n);
