/*
 * Checks the tables behind the register settings without a dialog or a chip: the parameters with
 * their value lists, the translation of a list choice into a register number and value, and the
 * help text. The translation takes the current flags byte as an input, because three parameters
 * share register 17 and may change only their own bit. Its return value tells whether there is
 * anything to write.
 */
#include <gtest/gtest.h>

#include "chiptools/setconfig/ConfigParameters.h"
#include "devlib/vsdp/vsdp.h"

namespace {

TEST(ConfigParameters, EightParametersWithTheirPreselectedValues) {
    const auto& params = ConfigParameters();
    ASSERT_EQ(params.size(), 8u);
    struct Case {
        const char* name;
        size_t values;
        const char* preselected;
    } cases[] = {
        {"Device Address (Reg 8)", 8, "Address: 0"},
        {"Baud Rate (Reg 14)", 5, "38400"},
        {"Data Rate (Reg 15)", 6, "200 Hz"},
        {"Packet Type (Reg 16)", 4, "Type 1"},
        {"Stream on Power-up (Reg 17)", 2, "Not Streaming (0)"},
        {"External Sync Enabled (Reg 17)", 2, "External Sync Disabled (0)"},
        {"User Boresight Enabled (Reg 17)", 2, "Boresight Disabled (0)"},
        {"Coning/Sculling Enabled (Reg 19)", 2, "Coning/Sculling Disabled (0)"},
    };
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(params[i].name, cases[i].name);
        // Asserted, so that a wrong size stops the test before preselected, an index into this
        // list, is used.
        ASSERT_EQ(params[i].values.size(), cases[i].values) << i;
        EXPECT_EQ(params[i].values[params[i].preselected], cases[i].preselected);
    }
}

// Speeds are written as divisors of 921600, so 24 gives 38400 and 1 gives 921600 itself; data
// rates are divisors too, with 10 for 100 Hz and 5 for 200 Hz. In the register 17 rows the flags
// go in and come back with one bit changed: 0xF0 gains 0x02 to become 0xF2, and 0xFF loses it to
// become 0xFD.
TEST(ConfigRegisterWrite, EachValueWritesItsRegister) {
    struct Case {
        int parameter, value, flags, reg, regValue;
    } cases[] = {
        {CONFIG_BAUD_RATE, 0, 0, 14, 24},
        {CONFIG_BAUD_RATE, 1, 0, 14, 8},
        {CONFIG_BAUD_RATE, 3, 0, 14, 2},
        {CONFIG_BAUD_RATE, 4, 0, 14, 1},
        {CONFIG_DATA_RATE, 0, 0, 15, 10},
        {CONFIG_DATA_RATE, 1, 0, 15, 5},
        {CONFIG_DATA_RATE, 3, 0, 15, 3},
        {CONFIG_DATA_RATE, 5, 0, 15, 1},
        {CONFIG_PACKET_TYPE, 2, 0, 16, 3},
        {CONFIG_PACKET_TYPE, 3, 0, 16, 4},
        {CONFIG_STREAM_ON_POWERUP, 1, 0x06, 17, 0x07},
        {CONFIG_USER_BORESIGHT, 0, 0x07, 17, 0x03},
        {CONFIG_EXTERNAL_SYNC, 1, 0xF0, 17, 0xF2},
        {CONFIG_EXTERNAL_SYNC, 0, 0xFF, 17, 0xFD},
    };
    for (const auto& c : cases) {
        int reg = -1, value = -1;
        ASSERT_TRUE(ConfigRegisterWrite(c.parameter, c.value, c.flags, reg, value)) << c.parameter;
        EXPECT_EQ(reg, c.reg) << c.parameter << "/" << c.value;
        EXPECT_EQ(value, c.regValue) << c.parameter << "/" << c.value;
    }
}

// Baud rate has five values, so 5 is the first position past the end, and parameter 8 is just past
// the last one. The check of reg follows the loop: still -1 means that no rejected call touched
// it.
TEST(ConfigRegisterWrite, AddressConingAndOutOfRangeWriteNothing) {
    int reg = -1, value = -1;
    const std::pair<int, int> cases[] = {{CONFIG_DEVICE_ADDRESS, 3},
                                         {CONFIG_CONING_SCULLING, 1},
                                         {CONFIG_BAUD_RATE, 5},
                                         {CONFIG_PACKET_TYPE, -1},
                                         {8, 0},
                                         {-1, 0}};
    for (auto [p, v] : cases) EXPECT_FALSE(ConfigRegisterWrite(p, v, 0, reg, value)) << p << "/" << v;
    EXPECT_EQ(reg, -1);
}

TEST(ConfigHelpText, ByParameterAndPacketType) {
    EXPECT_EQ(ConfigHelpText(CONFIG_PACKET_TYPE, 2),
              "Compensated data packet.\r\n\r\n{ Delta Theta, Delta V }");
    EXPECT_EQ(ConfigHelpText(CONFIG_PACKET_TYPE, 1),
              "Compensated and compacted data packet.\r\n\r\n{ Delta Theta, Delta V, Mags }");
    EXPECT_EQ(ConfigHelpText(CONFIG_DEVICE_ADDRESS, 0), "Not presently supported.");
    EXPECT_EQ(ConfigHelpText(CONFIG_CONING_SCULLING, 1), "Not presently supported.");
    EXPECT_EQ(ConfigHelpText(CONFIG_BAUD_RATE, 4),
              "Set the device communication baud rate.\r\n\r\nRange: 38,400 - 921,600");
}

}  // namespace
