/*
 * Supplies the register table and the hex text for a value. Row order is tied to
 * kImagerRegisterEditIds, so a row added or moved here needs the same change there.
 */
#include "cameratools/imager/ImagerRegister.h"

#include <cstdio>

std::array<ImagerRegister, kImagerRegisterCount> ImagerRegisterTable() {
    // Register numbers have gaps, so a row index is not a register number: row 8 is register 0x09.
    // A missing row would compile and leave a zero entry at the end.
    return {{
        {0x00, "chip version"},
        {0x01, "row start"},
        {0x02, "column start"},
        {0x03, "height"},
        {0x04, "width"},
        {0x05, "horiz blank"},
        {0x06, "vert blank"},
        {0x07, "output ctrl"},
        {0x09, "shutter width"},
        {0x0B, "restart"},
        {0x0C, "shutter delay"},
        {0x0D, "reset"},
        {0x1E, "read opt 1"},
        {0x20, "read opt 2"},
        {0x2B, "gain even/even"},
        {0x2C, "gain odd/even"},
        {0x2D, "gain even/odd"},
        {0x2E, "gain odd/odd"},
        {0x32, "data"},
        {0x35, "global gain"},
        {0x5F, "cal threshold"},
        {0x60, "offset even/even"},
        {0x61, "offset odd/odd"},
        {0x62, "cal ctrl"},
        {0x63, "offset even/odd"},
        {0x64, "offset odd/even"},
        {0xF1, "chip enable"},
    }};
}

std::string ImagerRegisterText(std::uint16_t value) {
    // Four digits hold any 16-bit value, so the text takes six characters and the terminator,
    // within the eight.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}
