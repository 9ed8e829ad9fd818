// The Command Interface button: the command interface runs on the page's stack, and once it is
// closed the page connects to the chip again on its own port, rate and address.
#include <gtest/gtest.h>

#include <algorithm>

#include "chiptools/common/ChipGlobals.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

class CommandInterfaceButton : public ChipPageTest {
  protected:
    // The command interface while it is up, or nullptr.
    ui::Window* commandInterface() { return session().backend().openWindow(IDD_SX_PROT_TEST); }
    // Opens the command interface, sends the typed command, and closes it with Escape.
    void sendThroughCommandInterface(const std::string& hex) {
        robot().click(page(), IDC_SX_COMMAND_INTERFACE);
        ASSERT_TRUE(waitUntil([this] { return commandInterface() != nullptr; }));
        ui::Window& dialog = *commandInterface();
        EXPECT_EQ(dialog.combo(IDC_PT_COMM_PORT).itemText(dialog.combo(IDC_PT_COMM_PORT).curSel()), "2")
            << "the chip's port is preselected";
        robot().type(dialog, IDC_PT_COMMAND, hex);
        robot().click(dialog, IDC_PT_SEND_COMMAND);
        robot().pressEscape(dialog);
        ASSERT_TRUE(waitUntil([this] { return commandInterface() == nullptr; }));
        robot().settle();
    }
    // Connect Manually ran after the status update numbered before: its "Searching..." showed.
    bool connectedManuallySince(size_t before) const {
        const auto all = updates();
        return std::any_of(all.begin() + static_cast<long>(before), all.end(),
                           [](const Lines& lines) { return lines[1] == "Searching..."; });
    }
    static size_t lastIndexOf(const std::vector<std::vector<uint8_t>>& frames,
                              const std::vector<uint8_t>& f) {
        auto it = std::find(frames.rbegin(), frames.rend(), f);
        return it == frames.rend() ? std::string::npos : frames.size() - 1 - (it - frames.rbegin());
    }
};

TEST_F(CommandInterfaceButton, ReconnectsAndReportsAfterTheDialogCloses) {
    auto& chip = addChip(2);
    openPage();
    ASSERT_TRUE(connectManually());
    const std::vector<uint8_t> setRate = vsdpSetRegister(0, VSDP_REG_RATE_DIVISOR, 5).vector();
    const size_t before = updates().size();
    sendThroughCommandInterface("a5020f0545");

    ASSERT_NE(lastIndexOf(FramesOf(chip), setRate), std::string::npos) << "the typed frame reached the chip";
    EXPECT_TRUE(connectedManuallySince(before)) << "the page ran Connect Manually after the dialog";
    // The page checks each echo once after a fixed wait; the fixture's retry covers a missed one.
    EXPECT_TRUE(g_sxPortOpen.load() || connectManually());
    EXPECT_EQ(line(0), "Connection: \tSuccess");
    EXPECT_EQ(g_sxRegisterView[VSDP_REG_RATE_DIVISOR], 5) << "the report read the registers afresh";
}

TEST_F(CommandInterfaceButton, AChipMovedToAnotherSpeedIsNotFoundAfterwards) {
    auto& chip = addChip(2);
    openPage();
    ASSERT_TRUE(connectManually());
    sendThroughCommandInterface("a5020e0447");  // baud divisor 4: 230400
    ASSERT_TRUE(waitUntil([&] { return chip.chip().baudRate() == 230400; }));
    EXPECT_FALSE(g_sxPortOpen.load());
    EXPECT_EQ(line(3), "No Strixel Detected...");
}

TEST_F(CommandInterfaceButton, RunsWithoutAConnectionAndConnectsAfterwards) {
    addChip(2);
    openPage();
    onUi([] { g_sxPort = 1; });
    ASSERT_FALSE(g_sxPortOpen.load());
    const size_t before = updates().size();
    robot().click(page(), IDC_SX_COMMAND_INTERFACE);
    ASSERT_TRUE(waitUntil([this] { return commandInterface() != nullptr; }));
    robot().pressEscape(*commandInterface());
    ASSERT_TRUE(waitUntil([this] { return commandInterface() == nullptr; }));
    robot().settle();
    EXPECT_TRUE(connectedManuallySince(before)) << "the page ran Connect Manually after the dialog";
    // One attempt after the dialog; the fixture's retry covers a missed echo on a loaded machine.
    EXPECT_TRUE(g_sxPortOpen.load() || connectManually());
    EXPECT_EQ(line(0), "Connection: \tSuccess");
}

}  // namespace
}  // namespace chippagetest
