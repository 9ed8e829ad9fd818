#pragma once
// A command string typed as hexadecimal digits, two to a byte, first digit high.
#include <cstdint>
#include <string>

namespace sxview {

struct CommandBytes {
    static constexpr int kCapacity = 1024;
    uint8_t bytes[kCapacity] = {};
    int count = 0;
};

// The factory frame the edit holds at start: 0xA5, command 13 at address 0, length 15, checksum.
inline constexpr const char* kDefaultCommandString = "A50D0F00000000000000000000003f";

// Converts text into out. An odd number of characters changes nothing; a pair that is not two
// hex digits stops the conversion there (the pairs before it are already stored) and keeps the
// count; otherwise the count becomes the number of pairs. Beyond 1024 bytes the rest is ignored.
void ParseCommandString(const std::string& text, CommandBytes& out);

}  // namespace sxview
