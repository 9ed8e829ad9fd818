// The register settings against the simulated chip on a pseudo-terminal: each write reaches the
// chip and is acknowledged, the host follows a new speed, a restore brings back the defaults,
// and every missing, late or wrong acknowledgement shows in red.
#include <gtest/gtest.h>

#include "chiptools/protocol/vsdpframes.h"
#include "chiptools/setconfig/DLG_SX_SetConfig.h"
#include "res/ResourceIds.h"
#include "tests/chiptools/setconfig/chipbench.h"

namespace {

using Bytes = std::vector<uint8_t>;
using chiptest::ChipBench;
using ui::headless::Session;

// The members are destroyed in reverse order: the dialog, then the session, then the bench, whose
// destructor resets the serial layer and the chip globals. Keep bench declared first, or those
// resets would run while the dialog still exists. It is a pointer because the chip's configuration
// is known only once a test supplies it.
class SetConfigTest : public ::testing::Test {
  protected:
    // The bench comes first because its constructor points the port, address, speed and register
    // globals at the simulated chip, and the dialog opens the port they name. A failed ASSERT here
    // returns from this helper only, so the test body still runs on.
    void open(const sim::StrixelConfig& cfg = {}) {
        bench = std::make_unique<ChipBench>(cfg);
        ASSERT_TRUE(chiptest::openModal(session, dlg));
        ASSERT_TRUE(g_sxPortOpen) << "the dialog opens the chip's port itself";
    }
    // Both arguments are zero-based list positions, not register numbers or values. The parameter
    // goes first because selecting it refills the value list; the other order would pick from the
    // previous parameter's values.
    void choose(int parameter, int value) {
        session.robot().select(dlg, IDC_SC_PARAMETER, parameter);
        session.robot().select(dlg, IDC_SC_VALUE, value);
    }
    std::string status() { return dlg.control(IDC_SC_STATUS).text(); }
    ui::Color statusColor() {
        return session.onUi([this] { return dlg.controlColors(&dlg.control(IDC_SC_STATUS)).textColor; });
    }

    std::unique_ptr<ChipBench> bench;
    Session session;
    DLG_SX_SetConfig dlg;
};

TEST_F(SetConfigTest, OpensAwaitingInputWithTheFirstParameter) {
    open();
    EXPECT_EQ(status(), "Awaiting User Input.");
    EXPECT_EQ(statusColor(), ui::kBlack);
    // The status text in its own font, Arial of cell height 16, bold; no other control has one.
    const ui::Font statusFont{"Arial", 16, true};
    EXPECT_EQ(dlg.control(IDC_SC_STATUS).font(), statusFont);
    EXPECT_EQ(dlg.control(IDC_SC_HELP).font(), std::nullopt);
    const auto fonts = session.record().fonts;
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].windowId, IDD_SX_SET_CONFIG);
    EXPECT_EQ(fonts[0].controlId, IDC_SC_STATUS);
    EXPECT_EQ(fonts[0].font, statusFont);
    EXPECT_EQ(dlg.listBox(IDC_SC_PARAMETER).count(), 8);
    EXPECT_EQ(dlg.listBox(IDC_SC_PARAMETER).curSel(), 0);
    EXPECT_EQ(dlg.listBox(IDC_SC_VALUE).count(), 8);
    EXPECT_EQ(dlg.edit(IDC_SC_HELP).text(), "Not presently supported.");

    session.robot().select(dlg, IDC_SC_PARAMETER, 2);
    EXPECT_EQ(dlg.listBox(IDC_SC_VALUE).itemText(dlg.listBox(IDC_SC_VALUE).curSel()), "200 Hz");
    choose(3, 2);
    EXPECT_EQ(dlg.edit(IDC_SC_HELP).text(), "Compensated data packet.\r\n\r\n{ Delta Theta, Delta V }");
}

TEST_F(SetConfigTest, EachSettingReachesTheChipAndIsAcknowledged) {
    open();
    // The rows share one chip and one image, so their order matters for register 17: setting bit
    // 1, then 2, then 4 gives 1, 3 and 7, and the last row clears bit 1 and leaves 6.
    struct Case {
        int parameter, value, reg, regValue;
    } cases[] = {
        {2, 1, 15, 5}, {2, 3, 15, 3},     {3, 2, 16, 3},         {3, 3, 16, 4},
        {4, 1, 17, 1}, {5, 1, 17, 1 | 2}, {6, 1, 17, 1 | 2 | 4}, {4, 0, 17, 2 | 4},
    };
    for (const auto& c : cases) {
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
    // Chip and image are set alike, since the new byte builds on the flags already held: 0x06 with
    // bit 0x01 set is 0x07, and that with 0x04 cleared is 0x03.
    bench->chip.chip().pokeRegister(17, 0x06);
    g_sxRegisters[17] = 0x06;
    choose(4, 1);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(bench->chip.chip().registers()[17], 0x07);
    choose(6, 0);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(bench->chip.chip().registers()[17], 0x03);
}

// Parameters 0 and 7 have no register write behind them, yet the click still sends the ping. With
// no write there is nothing to acknowledge, so the status keeps its opening text.
TEST_F(SetConfigTest, AddressAndConingSendOnlyTheStopFrame) {
    open();
    for (int parameter : {0, 7}) {
        bench->chip.chip().clearFramesReceived();
        choose(parameter, 1);
        session.robot().click(dlg, IDC_SC_SET_REGISTER);
        EXPECT_EQ(bench->frames(), (std::vector<Bytes>{vsdpPing(0).vector()}));
        EXPECT_EQ(status(), "Awaiting User Input.");
    }
}

TEST_F(SetConfigTest, AcknowledgedBaudChangeMovesTheHostAndTheChipStillAnswers) {
    sim::StrixelConfig cfg;
    cfg.address = 3;
    open(cfg);
    // Position 3 stands for divisor 2, and 921600 / 2 = 460800. The acknowledged write must move
    // the global and the chip together, or the next command would go out at a speed the chip no
    // longer uses.
    choose(1, 3);  // 460800
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "Set Command Successfully Acknowledged.");
    EXPECT_EQ(g_sxBaudRate.load(), 460800);
    EXPECT_EQ(bench->chip.chip().baudRate(), 460800);
    EXPECT_EQ(bench->frames().back(), vsdpSetRegister(3, 14, 2).vector());

    choose(2, 0);  // at the new speed: 100 Hz
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "Set Command Successfully Acknowledged.");
    EXPECT_EQ(bench->chip.chip().registers()[15], 10);
    EXPECT_EQ(bench->chip.chip().framesReceived().back().hostBaud, 460800);
}

TEST_F(SetConfigTest, UnacknowledgedBaudChangeLeavesTheHostRate) {
    open();
    // Two wrong echoes are needed because the stop ping is answered before the write; a single one
    // would be spent on the ping and leave the write properly acknowledged.
    bench->chip.chip().updateFaults([](sim::StrixelFaults& f) { f.wrongEchoReplies = 2; });
    choose(1, 4);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "FAILED: Invalid Acknowledgement Error.");
    EXPECT_EQ(g_sxBaudRate.load(), 115200);
}

TEST_F(SetConfigTest, RestoreDefaultsLeavesChipAndHostAtAddressZeroAnd115200) {
    sim::StrixelConfig cfg;
    cfg.address = 2;
    cfg.baudDivisor = 4;  // 230400
    open(cfg);
    // The restore still has to go to the old address 2 at 230400, as register 255 with value 1;
    // the host takes up address 0 and 115200 afterwards.
    session.robot().click(dlg, IDC_SC_RESTORE_DEFAULTS);
    EXPECT_EQ(status(), "Restore Command Successfully Acknowledged.");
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
    // Drops the ping and the write of the set, so the list below holds the save alone: register
    // 255 again, but with value 0 where a restore sends 1.
    bench->chip.chip().clearFramesReceived();
    session.robot().click(dlg, IDC_SC_SAVE_ALL);
    EXPECT_EQ(status(), "Save Command Successfully Acknowledged.");
    EXPECT_EQ(bench->frames(), (std::vector<Bytes>{vsdpSetRegister(0, 255, 0).vector()}))
        << "no stop frame first";
    EXPECT_EQ(bench->chip.chip().savedRegisters()[16], 4);
}

TEST_F(SetConfigTest, MissingLateOrWrongAcknowledgementShowsRed) {
    struct Case {
        const char* name;
        std::function<void(sim::StrixelFaults&)> fault;
        const char* status;
    } cases[] = {
        {"silent", [](sim::StrixelFaults& f) { f.silent = true; }, "FAILED: Reply Timeout Error."},
        {"late", [](sim::StrixelFaults& f) { f.replyDelayMs = 1600; }, "FAILED: Reply Timeout Error."},
        {"wrong", [](sim::StrixelFaults& f) { f.wrongEchoReplies = 2; },
         "FAILED: Invalid Acknowledgement Error."},
        {"corrupt", [](sim::StrixelFaults& f) { f.corruptReplies = 2; },
         "FAILED: Invalid Acknowledgement Error."},
    };
    open();
    for (const auto& c : cases) {
        // Faults persist on the chip between rows, so they are reset first; otherwise the silence
        // of the first row would hide the later faults.
        bench->chip.chip().updateFaults([](sim::StrixelFaults& f) { f = sim::StrixelFaults{}; });
        bench->chip.chip().updateFaults(c.fault);
        choose(3, 1);
        session.robot().click(dlg, IDC_SC_SET_REGISTER);
        EXPECT_EQ(status(), c.status) << c.name;
        EXPECT_EQ(statusColor(), ui::rgb(150, 0, 0)) << c.name;
        EXPECT_EQ(g_sxRegisters[16], 2) << "the image keeps the new value";
        // A late echo must not be taken for the next command's.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
}

TEST_F(SetConfigTest, ClosedPortChangesTheImagesAndSendsNothing) {
    // Built here and not through open(), because the port has to change between building the
    // bench, which sets it to COM3, and opening the dialog; open() would also fail on the closed
    // port.
    bench = std::make_unique<ChipBench>();
    g_sxPort = 10;  // COM11 is not in the port folder: the dialog cannot open it
    ASSERT_TRUE(chiptest::openModal(session, dlg));
    ASSERT_FALSE(g_sxPortOpen);
    choose(3, 2);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(g_sxRegisters[16], 3);
    EXPECT_EQ(g_sxRegisterView[16], 3);
    EXPECT_EQ(status(), "Awaiting User Input.");
    EXPECT_TRUE(bench->frames().empty());
}

TEST_F(SetConfigTest, CloseEndsTheDialogAsCancel) {
    open();
    session.robot().click(dlg, IDC_SC_CLOSE);
    // The dialog may still be up when the click returns, so the test waits. The port outlives the
    // dialog and is left to the bench's reset of the serial layer.
    EXPECT_TRUE(session.robot().waitUntil([this] { return !dlg.isCreated(); }));
    EXPECT_TRUE(g_sxPortOpen) << "the chip's port stays open";
}

}  // namespace
