// Dialog 141: the imager registers, one row each: its number, its name and its value's edit.
#include <string>

#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

namespace {

// The number is display text, not an index: the registers have gaps, so row 8 shows 0x09. Leaving
// out an initialiser of the table still compiles but gives its last row null pointers.
struct Row {
    const char* number;
    const char* label;
};

// In row order, so that each row takes its edit id from kImagerRegisterEditIds.
constexpr Row kRows[27] = {
    {"0x00", "Chip Version"},
    {"0x01", "Row Start"},
    {"0x02", "Column Start"},
    {"0x03", "Height"},
    {"0x04", "Width"},
    {"0x05", "Horizontal Blank"},
    {"0x06", "Vertical Blank"},
    {"0x07", "Output Control"},
    {"0x09", "Shutter Width"},
    {"0x0B", "Restart"},
    {"0x0C", "Shutter Delay"},
    {"0x0D", "Reset"},
    {"0x1E", "Read Opt. I"},
    {"0x20", "Read Opt. II"},
    {"0x2B", "Gain Even / Even"},
    {"0x2C", "Gain Odd / Even"},
    {"0x2D", "Gain Even / Odd"},
    {"0x2E", "Gain Odd / Odd"},
    {"0x32", "Data"},
    {"0x35", "Global Gain"},
    {"0x5F", "Cal Threshold"},
    {"0x60", "Offset Even / Even"},
    {"0x61", "Offset Odd / Odd"},
    {"0x62", "Cal Control"},
    {"0x63", "Offset Even / Odd"},
    {"0x64", "Offset Odd / Even"},
    {"0xF1", "Chip Enable"},
};

// Where a row sits: rows 0-12 and then 26 down the left column, 13-25 down the right.
struct Place {
    int x;
    // Counts from 0 at the top of the column; the builder turns it into a vertical position.
    int line;
};
Place placeOf(int row) {
    if (row <= 12) return {13, row};
    if (row == 26) return {13, 13};
    return {198, row - 13};
}

}  // namespace

ui::DialogTemplate imagerRegisters() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_IMAGER_REGISTERS;
    t.caption = "Get / Set Camera Registers";
    t.cx = 377;
    t.cy = 278;
    t.fontName = "Arial";
    // This assignment replaces the whole list, so it has to come before the rows are appended.
    t.controls = {
        {-1, K::GroupBox, "", {7, 7, 178, 236}},
        {-1, K::GroupBox, "", {192, 7, 178, 236}},
    };
    for (int row = 0; row < 27; ++row) {
        const Place p = placeOf(row);
        const int y = 17 + 16 * p.line;
        t.controls.push_back({-1, K::Static, kRows[row].number, {p.x, y, 20, 8}});
        t.controls.push_back({-1, K::Static, kRows[row].label, {p.x + 22, y, 64, 8}});
        // The edit starts 2 units higher than the texts because it is 12 units high and they are
        // 8, which puts their middles level. The id table must keep the order of kRows, or a value
        // would appear beside another register's name.
        t.controls.push_back({kImagerRegisterEditIds[row], K::Edit, "", {p.x + 88, y - 2, 78, 12}});
    }
    // Takes the free last line of the right column, and is as wide as a row: 88 + 78 = 166.
    t.controls.push_back({-1, K::Static, "( VALUES SHOWN IN HEX )", {198, 227, 166, 8}, s::Centered});
    t.controls.push_back({IDC_IR_READ_VALUES, K::PushButton, "Read Values", {233, 257, 66, 14}});
    t.controls.push_back({IDC_IR_CLOSE, K::PushButton, "Close Window", {304, 257, 66, 14}});
    return t;
}

}  // namespace res
