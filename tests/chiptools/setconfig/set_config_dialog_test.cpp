// The register settings against the simulated chip on a pseudo-terminal: the dialog's lists, the
// writes that send only the stop frame or nothing, and every missing, late or wrong
// acknowledgement shown in red.
#include <gtest/gtest.h>

#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/setconfig/SetConfigFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using chiptest::ChipBench;

using settest::SetConfigTest;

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

    // The parameter alone is selected, so 200 Hz has to come from the dialog's own preselection
    // and not from choose().
    session.robot().select(dlg, IDC_SC_PARAMETER, 2);
    EXPECT_EQ(dlg.listBox(IDC_SC_VALUE).itemText(dlg.listBox(IDC_SC_VALUE).curSel()), "200 Hz");
    choose(3, 2);
    EXPECT_EQ(dlg.edit(IDC_SC_HELP).text(), "Compensated data packet.\r\n\r\n{ Delta Theta, Delta V }");
}

// Device address and coning/sculling translate to no register write, so the stop ping is the
// click's whole traffic and the status does not change.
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

TEST_F(SetConfigTest, UnacknowledgedBaudChangeLeavesTheHostRate) {
    open();
    // The ping uses up the first wrong echo and the write gets the second. Position 4 asks for
    // 921600, but the host must stay at 115200, since without a valid echo it cannot tell that the
    // chip has moved.
    bench->chip.chip().updateFaults([](sim::StrixelFaults& f) { f.wrongEchoReplies = 2; });
    choose(1, 4);
    session.robot().click(dlg, IDC_SC_SET_REGISTER);
    EXPECT_EQ(status(), "FAILED: Invalid Acknowledgement Error.");
    EXPECT_EQ(g_sxBaudRate.load(), 115200);
}

TEST_F(SetConfigTest, MissingLateOrWrongAcknowledgementShowsRed) {
    // Two ways of getting no timely reply share one message, and two ways of getting a bad one
    // share the other. The 1600 ms delay has to stay longer than the dialog waits, or the late row
    // would no longer time out.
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
        // updateFaults edits the faults in place and a row changes a single field, so without this
        // reset the first row's silence would carry over into the rest.
        bench->chip.chip().updateFaults([](sim::StrixelFaults& f) { f = sim::StrixelFaults{}; });
        bench->chip.chip().updateFaults(c.fault);
        choose(3, 1);
        session.robot().click(dlg, IDC_SC_SET_REGISTER);
        EXPECT_EQ(status(), c.status) << c.name;
        EXPECT_EQ(statusColor(), ui::rgb(150, 0, 0)) << c.name;
        // Position 1 writes 2, and the image is not rolled back after a failure, so it can differ
        // from what the chip holds.
        EXPECT_EQ(g_sxRegisters[16], 2) << "the image keeps the new value";
        // A late echo must not be taken for the next command's.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
}

TEST_F(SetConfigTest, ClosedPortChangesTheImagesAndSendsNothing) {
    bench = std::make_unique<ChipBench>();
    // Set after the bench is built, whose constructor would overwrite it with COM3, and before the
    // dialog opens the port. The value is zero-based, hence 10 for COM11.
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
    // Polled, as the dialog may still be up when the click returns.
    EXPECT_TRUE(session.robot().waitUntil([this] { return !dlg.isCreated(); }));
    EXPECT_TRUE(g_sxPortOpen) << "the chip's port stays open";
}

}  // namespace
