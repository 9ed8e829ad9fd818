#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rows of the register view's four tables, built from a 256-byte register image: the
// address text, the item text and the value as the view shows it. No window code.

enum class RegisterList { DeviceInfo, Health, OperatingState, Extended };

struct RegisterRow {
    std::string address;
    std::string item;
    std::string value;
};

// Rows of one list in display order; regs holds 256 bytes.
std::vector<RegisterRow> RegisterRows(RegisterList list, const uint8_t* regs);

// Number of rows of a list (6, 5, 12 and 12).
int RegisterRowCount(RegisterList list);

// Pixel widths of a list's "Address", "Item" and "Value" columns for a list w pixels wide: parts
// of w truncated to whole pixels, the value column 3 pixels short of its part.
struct RegisterColumnWidths {
    int address;
    int item;
    int value;
};
RegisterColumnWidths RegisterColumns(RegisterList list, int listWidthPx);

// "0x" and the value in lower-case hexadecimal without leading zeros ("0x0" for 0).
std::string RegisterHexText(uint32_t value);
