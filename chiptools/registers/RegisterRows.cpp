/*
 * Turns a raw register image into rows of address, name and hex value for four tables.
 * RegisterRows picks the builder for a table; the builders read registers through reg, cut packed
 * values apart with field and format them with RegisterHexText. Row counts and column widths are
 * given separately, so a table can be laid out before there is data, and the counts must be kept
 * equal to what the builders return.
 */
#include "chiptools/registers/RegisterRows.h"

#include <cstdio>

#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpregisters.h"

namespace {

// Takes bits high down to low, both included, and moves them to the bottom. With 0xabc123, bits 23
// to 12 give a width of 12, a mask of 0xfff and the result 0xabc. The width must stay below 32,
// since a shift by the full width is undefined.
uint32_t field(uint32_t value, int high, int low) {
    const uint32_t width = static_cast<uint32_t>(high - low + 1);
    return (value >> low) & ((1u << width) - 1u);
}

// The default width of 1 reads a single register; a larger one joins that many, starting at first.
uint32_t reg(const uint8_t* regs, int first, int width = 1) {
    return vsdpRegisterValue(regs, first, width);
}

// A row added or removed here needs the same change in RegisterRowCount, as in the other builders.
std::vector<RegisterRow> deviceInfoRows(const uint8_t* r) {
    return {
        {"0", "Device Type (Read)", RegisterHexText(reg(r, VSDP_REG_DEVICE_TYPE))},
        {"1-2", "Firmware Version (Read)", RegisterHexText(reg(r, VSDP_REG_FIRMWARE_VERSION, 2))},
        {"3", "NVRAM Size (Read)", RegisterHexText(reg(r, VSDP_REG_NVRAM_SIZE))},
        {"4-6", "Serial Number (Read)", RegisterHexText(reg(r, VSDP_REG_SERIAL_NUMBER, 3))},
        {"7", "Strixel Type (Read)", RegisterHexText(reg(r, VSDP_REG_CHIP_TYPE))},
        {"8", "Device Address (Read/Write)", RegisterHexText(reg(r, VSDP_REG_DEVICE_ADDRESS))},
    };
}

std::vector<RegisterRow> operatingStateRows(const uint8_t* r) {
    // Registers 17 and 18 each pack several values, so they are read once and split over three
    // rows each. An enable value of 5 shows 1, 0 and 1 for bits 2, 1 and 0.
    const uint32_t enable = reg(r, VSDP_REG_ENABLE_FLAGS);
    const uint32_t state = reg(r, VSDP_REG_STATE_FLAGS);
    // The MFG ID letters read in register order, so register 12 is the high byte here.
    const uint32_t mfg = (reg(r, VSDP_REG_MFG_ID) << 8) | reg(r, VSDP_REG_MFG_ID + 1);
    return {
        {"10-11", "Frame ID (Read)", RegisterHexText(reg(r, VSDP_REG_FRAME_ID, 2))},
        {"12-13", "MFG ID (Read)", RegisterHexText(mfg)},
        {"14", "Baud Rate Divisor (Read/Write)", RegisterHexText(reg(r, VSDP_REG_BAUD_DIVISOR))},
        {"15", "Data Rate Divisor (Read/Write)", RegisterHexText(reg(r, VSDP_REG_RATE_DIVISOR))},
        {"16", "Packet Type (Read/Write)", RegisterHexText(reg(r, VSDP_REG_PACKET_TYPE))},
        {"17 [2]", "Boresight Enabled (Read/Write)", RegisterHexText(field(enable, 2, 2))},
        {"17 [1]", "External Sync Enabled (Read/Write)", RegisterHexText(field(enable, 1, 1))},
        {"17 [0]", "Stream On Powerup (Read/Write)", RegisterHexText(field(enable, 0, 0))},
        {"18 [3]", "Synchronized Now (Read)", RegisterHexText(field(state, 3, 3))},
        {"18 [2]", "Streaming Now (Read)", RegisterHexText(field(state, 2, 2))},
        {"18 [1:0]", "Power Mode (Read)", RegisterHexText(field(state, 1, 0))},
        {"19", "Coning/Sculling Enabled (Read/Write)", RegisterHexText(reg(r, VSDP_REG_CONING_SCULLING))},
    };
}

std::vector<RegisterRow> healthRows(const uint8_t* r) {
    // Each three-register group holds two twelve-bit values, so it is read as one 24-bit number
    // and split at bit 12. A group value of 0x123456 shows 0x123 for the high half and 0x456 for
    // the low one.
    const uint32_t temperature = reg(r, VSDP_REG_TEMPERATURE, 3);
    const uint32_t analog = reg(r, VSDP_REG_ANALOG, 3);
    // Registers 28-30 hold the second input in their low twelve bits and the third in the high
    // twelve, as registers 25-27 hold the first input low; labels name the bits they show.
    return {
        {"23", "Runtime Warning Flags (Read)", RegisterHexText(reg(r, VSDP_REG_RUNTIME_WARNINGS))},
        {"25-27 [23:12]", "Temperature (Read)", RegisterHexText(field(temperature, 23, 12))},
        {"25-27 [11:0]", "Analog/DIO1 (Read)", RegisterHexText(field(temperature, 11, 0))},
        {"28-30 [11:0]", "Analog/DIO2 (Read)", RegisterHexText(field(analog, 11, 0))},
        {"28-30 [23:12]", "Analog/DIO3 (Read)", RegisterHexText(field(analog, 23, 12))},
    };
}

// Built by pushing rows, since the error flags come from a loop: one custom packet row, the flag
// rows and three closing rows have to add up to the 12 that RegisterRowCount gives.
std::vector<RegisterRow> extendedRows(const uint8_t* r) {
    std::vector<RegisterRow> rows;
    rows.push_back(
        {"32-35", "Custom Packet Items (Read/Write)", RegisterHexText(reg(r, VSDP_REG_CUSTOM_PACKET, 4))});
    for (int i = 0; i < VSDP_ERROR_FLAG_COUNT; ++i) {
        const int n = VSDP_REG_ERROR_FLAGS + i;
        // The address cell is made from the register number itself, so label and value cannot
        // drift apart.
        rows.push_back({std::to_string(n), "Detailed Error Flags (Read)", RegisterHexText(reg(r, n))});
    }
    rows.push_back({"86-88", "Calibration Date (Read)", RegisterHexText(reg(r, VSDP_REG_CAL_DATE, 3))});
    rows.push_back(
        {"90-91", "Calibration Revision (Read)", RegisterHexText(reg(r, VSDP_REG_CAL_REVISION, 2))});
    // A letter; a zero register shows an empty cell rather than a terminator in the text.
    const char letter = static_cast<char>(r[VSDP_REG_HW_REVISION]);
    // Builds the string from one character and a length, so it does not depend on a terminator.
    rows.push_back({"92", "Hardware Revision", letter ? std::string(1, letter) : std::string()});
    return rows;
}

}  // namespace

std::string RegisterHexText(uint32_t value) {
    // The longest text is "0x" with eight digits and the terminator, 11 characters. Values are not
    // padded, so 5 reads "0x5" whatever the width of its register.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// No length is passed along, so regs must point to an image that reaches the highest register
// read, the hardware revision in the extended table.
std::vector<RegisterRow> RegisterRows(RegisterList list, const uint8_t* regs) {
    switch (list) {
        case RegisterList::DeviceInfo:
            return deviceInfoRows(regs);
        case RegisterList::Health:
            return healthRows(regs);
        case RegisterList::OperatingState:
            return operatingStateRows(regs);
        case RegisterList::Extended:
            return extendedRows(regs);
    }
    // Reached only by a value outside the enumeration, which gets no rows, just as
    // RegisterRowCount answers 0 for it.
    return {};
}

int RegisterRowCount(RegisterList list) {
    switch (list) {
        case RegisterList::DeviceInfo:
            return 6;
        case RegisterList::Health:
            return 5;
        case RegisterList::OperatingState:
        // Both tables happen to have 12 rows; if one of them changes, the cases must be split.
        case RegisterList::Extended:
            return 12;
    }
    return 0;
}

RegisterColumnWidths RegisterColumns(RegisterList list, int w) {
    struct Parts {
        double address, item, value;
    };
    // Zeroed so that an unknown list still has defined widths.
    Parts p{};
    switch (list) {
        case RegisterList::DeviceInfo:
            p = {0.2, 0.57, 0.23};
            break;
        case RegisterList::Health:
            p = {0.27, 0.5, 0.23};
            break;
        case RegisterList::OperatingState:
            p = {0.24, 0.56, 0.2};
            break;
        case RegisterList::Extended:
            p = {0.18, 0.6, 0.22};
            break;
    }
    // The three shares add up to 1 in each table, and the value column gives up 3 units so the sum
    // stays below the full width. For the health table at 1000 the widths are 270, 500 and 227.
    return {static_cast<int>(p.address * w), static_cast<int>(p.item * w), static_cast<int>(p.value * w - 3)};
}
