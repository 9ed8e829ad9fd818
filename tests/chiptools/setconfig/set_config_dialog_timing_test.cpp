// The register settings' writes against the simulated chip: each one stops the stream with a
// ping, discards the input 20 ms later and then reads the acknowledgement of its write, so a stop
// echo later than that is taken for the acknowledgement and what these tests see hangs on the
// chip answering within those 20 ms.
#include <gtest/gtest.h>

#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/setconfig/SetConfigFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using settest::SetConfigTest;

TEST_F(SetConfigTest, EachSettingReachesTheChipAndIsAcknowledged) {
    open();
    // Register 17 carries over from row to row, so the last four rows belong together: 1, then 3,
    // then 7, and 6 once streaming is switched off again. Moving or removing one changes what the
    // later ones must expect.
    struct Case {
        int parameter, value, reg, regValue;
    } cases[] = {
        {2, 1, 15, 5}, {2, 3, 15, 3},     {3, 2, 16, 3},         {3, 3, 16, 4},
        {4, 1, 17, 1}, {5, 1, 17, 1 | 2}, {6, 1, 17, 1 | 2 | 4}, {4, 0, 17, 2 | 4},
    };
    for (const auto& c : cases) {
        // The chip keeps its frames across clicks; without this the second row would count four.
        bench->chip.chip().clearFramesReceived();
        choose(c.parameter, c.value);
        session.robot().click(dlg, IDC_SC_SET_REGISTER);
        EXPECT_EQ(bench->chip.chip().registers()[c.reg], c.regValue) << c.parameter << "/" << c.value;
        EXPECT_EQ(status(), "Set Command Successfully Acknowledged.");
        EXPECT_EQ(statusColor(), ui::rgb(0, 150, 0));
        EXPECT_EQ(g_sxRegisters[c.reg], c.regValue);
        EXPECT_EQ(g_sxRegisterView[c.reg], c.regValue);
        const auto frames = bench->frames();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], vsdpPing(0).vector()) << "streaming is stopped first";
        EXPECT_EQ(frames[1], vsdpSetRegister(0, c.reg, c.regValue).vector());
    }
    EXPECT_TRUE(g_sxRegistersChanged);
}

TEST_F(SetConfigTest, EnableFlagsKeepTheOtherBitsOfTheImage) {
    open();
    bench->chip.chip().pokeRegister(17, 0x06);
    // The image is set with the chip so that both hold 0x06. Switching streaming on adds 0x01 for
    // 0x07, and switching boresight off takes 0x04 away for 0x03, with 0x02 untouched throughout.
    g_sxRegisters[17] = 0x06;
    choose(4, 1);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(bench->chip.chip().registers()[17], 0x07);
    choose(6, 0);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(bench->chip.chip().registers()[17], 0x03);
}

TEST_F(SetConfigTest, AcknowledgedBaudChangeMovesTheHostAndTheChipStillAnswers) {
    sim::StrixelConfig cfg;
    cfg.address = 3;
    open(cfg);
    choose(1, 3);  // 460800
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "Set Command Successfully Acknowledged.");
    EXPECT_EQ(g_sxBaudRate.load(), 460800);
    EXPECT_EQ(bench->chip.chip().baudRate(), 460800);
    // The write goes to the configured address 3 and puts divisor 2 in register 14, for 921600 / 2
    // = 460800.
    EXPECT_EQ(bench->frames().back(), vsdpSetRegister(3, 14, 2).vector());

    choose(2, 0);  // at the new speed: 100 Hz
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "Set Command Successfully Acknowledged.");
    EXPECT_EQ(bench->chip.chip().registers()[15], 10);
    // The speed kept with the frame tells that the second command really left at 460800, beyond
    // what the global says.
    EXPECT_EQ(bench->chip.chip().framesReceived().back().hostBaud, 460800);
}

TEST_F(SetConfigTest, RestoreDefaultsLeavesChipAndHostAtAddressZeroAnd115200) {
    // Starts away from both defaults, so that arriving at address 0 and 115200 can only come from
    // the restore.
    sim::StrixelConfig cfg;
    cfg.address = 2;
    cfg.baudDivisor = 4;  // 230400
    open(cfg);
    session.robot().click(dlg, IDC_SC_RESTORE_DEFAULTS);
    EXPECT_EQ(status(), "Restore Command Successfully Acknowledged.");
    // Sent to address 2, since the chip gives that address up only on taking this command.
    EXPECT_EQ(bench->frames().back(), vsdpSetRegister(2, 255, 1).vector());
    EXPECT_EQ(g_sxAddress.load(), 0);
    EXPECT_EQ(g_sxBaudRate.load(), 115200);
    EXPECT_EQ(bench->chip.chip().address(), 0);
    EXPECT_EQ(bench->chip.chip().baudRate(), 115200);
    EXPECT_TRUE(g_sxRegistersChanged);

    choose(3, 1);  // the chip answers at the defaults
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "Set Command Successfully Acknowledged.");
    EXPECT_EQ(bench->frames().back(), vsdpSetRegister(0, 16, 2).vector());
}

TEST_F(SetConfigTest, SaveAllStoresTheRegisters) {
    open();
    choose(3, 3);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    // Without this the set's ping and write would still be in the list and hide whether the save
    // sends a ping of its own.
    bench->chip.chip().clearFramesReceived();
    session.robot().click(dlg, IDC_SC_SAVE_ALL);
    EXPECT_EQ(status(), "Save Command Successfully Acknowledged.");
    EXPECT_EQ(bench->frames(), (std::vector<Bytes>{vsdpSetRegister(0, 255, 0).vector()}))
        << "no stop frame first";
    // Position 3 of the packet types is register value 4; the saved copy is read here, apart from
    // the live registers.
    EXPECT_EQ(bench->chip.chip().savedRegisters()[16], 4);
}

}  // namespace
