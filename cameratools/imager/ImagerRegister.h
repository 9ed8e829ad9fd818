#pragma once
// The camera's imager registers: the 27 rows the register dialog reads and shows, and how an
// imager register is reached and shown.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int kImagerRegisterCount = 27;

// One row of the register dialog's table.
struct ImagerRegister {
    std::uint16_t number = 0;
    std::string name;  // at most 255 characters
    std::uint16_t value = 0;
};

// The dialog's rows in order, each value 0; row i shows in edit kImagerRegisterEditIds[i].
std::array<ImagerRegister, kImagerRegisterCount> ImagerRegisterTable();

// The camera memory address of an imager register (read and written 2 bytes, low byte first).
constexpr std::uint16_t ImagerRegisterAddress(std::uint16_t number) {
    return static_cast<std::uint16_t>(0x100 + number);
}

// A value as the dialog shows it: "0x" and four upper-case hexadecimal digits ("0x0AB1").
std::string ImagerRegisterText(std::uint16_t value);
