#pragma once
// The imager registers the camera self test sets for its test pattern and puts back afterwards,
// in the order they are written.
#include <array>
#include <cstdint>

struct TestPatternRegister {
    std::uint16_t number;  // imager register (ImagerRegisterAddress gives its address)
    const char* label;
    std::uint16_t pattern;  // value while the test pattern is on
    std::uint16_t normal;   // value for normal output
};

// Register 0x07 ("output ctrl") 0x0042 / 0x0002, then 0x32 ("Data") patternValue / 0.
std::array<TestPatternRegister, 2> TestPatternRegisters(std::uint16_t patternValue);
