/*
 * Supplies the settings dialog with its choices and turns a chosen pair of list indexes into a
 * register number and value. ConfigParameters holds the one table behind the lists;
 * ConfigRegisterWrite checks both indexes against it, then converts the value index by a divisor
 * table, by an offset or by merging a bit. The table's order must match ConfigParameterIndex,
 * because the help and write functions switch on those indexes.
 */
#include "chiptools/setconfig/ConfigParameters.h"

#include "devlib/vsdp/vsdp.h"

namespace {

const char* kNotSupported = "Not presently supported.";
// Runs parallel to the data rate texts, where rate times divisor is about 1000: index 2, "250 Hz",
// writes 4. A change to one list needs the same change in the other.
const int kRateDivisors[] = {10, 5, 4, 3, 2, 1};

// Built from the same table that ConfigRegisterWrite indexes, so a list position and its divisor
// stay paired.
std::vector<std::string> baudRateValues() {
    std::vector<std::string> values;
    for (const VsdpBaudRate& rate : VSDP_BAUD_RATES) values.push_back(std::to_string(rate.baud));
    return values;
}

// The parameter is tested first because it indexes the table in the last condition; negative
// indexes are refused as well.
bool inRange(int parameter, int value) {
    const auto& params = ConfigParameters();
    return parameter >= 0 && parameter < static_cast<int>(params.size()) && value >= 0 &&
           value < static_cast<int>(params[parameter].values.size());
}

// Leaves the other bits alone: flags 5 with bit 4 switched off gives 1, and switched on again
// gives 5.
int withBit(int flags, int bit, int on) {
    return on ? (flags | bit) : (flags & ~bit);
}

}  // namespace

const std::vector<ConfigParameter>& ConfigParameters() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::vector<ConfigParameter> params = {
        {"Device Address (Reg 8)",
         {"Address: 0", "Address: 1", "Address: 2", "Address: 3", "Address: 4", "Address: 5", "Address: 6",
          "Address: 7"},
         0},
        {"Baud Rate (Reg 14)", baudRateValues(), 0},
        {"Data Rate (Reg 15)", {"100 Hz", "200 Hz", "250 Hz", "333.33 Hz", "500 Hz", "1000 Hz"}, 1},
        {"Packet Type (Reg 16)", {"Type 1", "Type 2", "Type 3", "Type 4"}, 0},
        {"Stream on Power-up (Reg 17)", {"Not Streaming (0)", "Streaming (1)"}, 0},
        {"External Sync Enabled (Reg 17)", {"External Sync Disabled (0)", "External Sync Enabled (1)"}, 0},
        {"User Boresight Enabled (Reg 17)", {"Boresight Disabled (0)", "Boresight Enabled (1)"}, 0},
        {"Coning/Sculling Enabled (Reg 19)",
         {"Coning/Sculling Disabled (0)", "Coning/Sculling Enabled (1)"},
         0},
    };
    return params;
}

std::string ConfigHelpText(int parameter, int value) {
    switch (parameter) {
        case CONFIG_BAUD_RATE:
            return "Set the device communication baud rate.\r\n\r\nRange: 38,400 - 921,600";
        case CONFIG_DATA_RATE:
            return "Set the device packet data rate.\r\n\r\nRange: 100Hz - 1KHz";
        case CONFIG_PACKET_TYPE:
            // The value is a list index, so case 0 describes "Type 1".
            switch (value) {
                case 0:
                    return "Compensated and compacted data packet.\r\n\r\n{ Delta Theta, Delta V }";
                case 1:
                    return "Compensated and compacted data packet.\r\n\r\n{ Delta Theta, Delta V, Mags }";
                case 2:
                    return "Compensated data packet.\r\n\r\n{ Delta Theta, Delta V }";
                case 3:
                    return "Compensated data packet.\r\n\r\n{ Delta Theta, Delta V, Mags }";
                default:
                    return "";
            }
        case CONFIG_STREAM_ON_POWERUP:
            return "Should the device automatically stream on power-up?";
        case CONFIG_EXTERNAL_SYNC:
            return "Should external sync be enabled?";
        case CONFIG_USER_BORESIGHT:
            return "Enable / Disable the user boresight correction.\r\n\r\n(Values typically obtained from "
                   "the "
                   "Extrinsic Calibration utility)";
        case CONFIG_DEVICE_ADDRESS:
        case CONFIG_CONING_SCULLING:
            return kNotSupported;
        default:
            return "";
    }
}

// On false, reg and regValue are left untouched, so the caller must test the result before using
// them.
bool ConfigRegisterWrite(int parameter, int value, int currentFlags, int& reg, int& regValue) {
    if (!inRange(parameter, value)) return false;
    switch (parameter) {
        case CONFIG_BAUD_RATE:
            reg = VSDP_REG_BAUD_DIVISOR;
            regValue = VSDP_BAUD_RATES[value].divisor;
            return true;
        case CONFIG_DATA_RATE:
            reg = VSDP_REG_RATE_DIVISOR;
            regValue = kRateDivisors[value];
            return true;
        case CONFIG_PACKET_TYPE:
            reg = VSDP_REG_PACKET_TYPE;
            // List index 0 is "Type 1", so the register takes the index plus one.
            regValue = value + 1;
            return true;
        case CONFIG_STREAM_ON_POWERUP:
            reg = VSDP_REG_ENABLE_FLAGS;
            // The index itself is the switch, 0 for off and 1 for on. The three flag parameters
            // share this register, so stale currentFlags would overwrite the other two settings.
            regValue = withBit(currentFlags, VSDP_ENABLE_STREAM_ON_POWERUP, value);
            return true;
        case CONFIG_EXTERNAL_SYNC:
            reg = VSDP_REG_ENABLE_FLAGS;
            regValue = withBit(currentFlags, VSDP_ENABLE_EXTERNAL_SYNC, value);
            return true;
        case CONFIG_USER_BORESIGHT:
            reg = VSDP_REG_ENABLE_FLAGS;
            regValue = withBit(currentFlags, VSDP_ENABLE_BORESIGHT, value);
            return true;
        default:
            return false;
    }
}
