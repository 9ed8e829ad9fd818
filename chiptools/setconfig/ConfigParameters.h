#pragma once

#include <string>
#include <vector>

// The register settings' parameters: their value lists, the value preselected, the help texts
// and which register write each value makes. No window code.

struct ConfigParameter {
    std::string name;
    std::vector<std::string> values;
    int preselected;
};

// The eight parameters in list order.
const std::vector<ConfigParameter>& ConfigParameters();

// Help text of a parameter and value (the packet type's help depends on the value).
std::string ConfigHelpText(int parameter, int value);

// The register write of a parameter and value: register and new value; false for the parameters
// that have no write (address and coning/sculling) or an index out of range. The enable flags
// change only their own bit of currentFlags (register 17 as last read or written).
bool ConfigRegisterWrite(int parameter, int value, int currentFlags, int& reg, int& regValue);

// Parameter indexes.
enum ConfigParameterIndex {
    CONFIG_DEVICE_ADDRESS = 0,
    CONFIG_BAUD_RATE = 1,
    CONFIG_DATA_RATE = 2,
    CONFIG_PACKET_TYPE = 3,
    CONFIG_STREAM_ON_POWERUP = 4,
    CONFIG_EXTERNAL_SYNC = 5,
    CONFIG_USER_BORESIGHT = 6,
    CONFIG_CONING_SCULLING = 7,
};
