// The tool buttons: the "Not Connected" rule and the dialogs they open.
#include <gtest/gtest.h>

#include <algorithm>

#include "chiptools/common/ChipGlobals.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

// Checks the tool buttons in both states of the connection. Without a chip, a tool that needs one
// must show the refusal box and open nothing; with one, a click must open the matching dialog and
// leave a successful report on the page. Enabling is kept apart from connecting, since
// EnableDeviceButtons enables the group without any port open.
class ToolButtons : public ChipPageTest {};

TEST_F(ToolButtons, EveryToolThatNeedsTheChipRefusesWhileNotConnected) {
    openPage();
    // The device group as a failed self-test leaves it: enabled, but not connected.
    onUi([&] { page().EnableDeviceButtons(); });
    for (int id : {IDC_SX_SHOW_REGISTERS, IDC_SX_CALIBRATION_UTILITIES, IDC_SX_VIEW_SENSOR_DATA,
                   IDC_SX_SET_DEVICE_REGISTERS, IDC_SX_RUN_SELF_DIAGNOSTICS}) {
        // Counted anew for each button, so every click must add exactly one box and an earlier box
        // cannot pass for it.
        const size_t before = boxes().size();
        robot().click(page(), id);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), before + 1) << "button " << id;
        EXPECT_EQ(shown.back().text, "Device not connected - please autodetect first.") << "button " << id;
        EXPECT_EQ(shown.back().caption, "Not Connected") << "button " << id;
    }
    // The last window opened is still the chip page itself.
    EXPECT_EQ(session().record().windowsOpened.back(), IDD_STRIXEL) << "no tool opened";
}

TEST_F(ToolButtons, DeviceGroupStartsDisabledAndHiddenButtonsStayHidden) {
    openPage();
    for (int id : {IDC_SX_SHOW_REGISTERS, IDC_SX_CALIBRATION_UTILITIES, IDC_SX_VIEW_SENSOR_DATA,
                   IDC_SX_SET_DEVICE_REGISTERS, IDC_SX_RUN_SELF_DIAGNOSTICS})
        EXPECT_FALSE(page().control(id).isEnabled()) << id;
    // Enabling must not show the hidden buttons, so visibility is checked after this call and not
    // only at the start.
    onUi([&] { page().EnableDeviceButtons(); });
    for (int id : {IDC_SX_LCAL, IDC_SX_RCAL, IDC_SX_GFW, IDC_SX_SLOW_POWER_ON})
        EXPECT_FALSE(page().control(id).isVisible()) << id;
    EXPECT_TRUE(page().control(IDC_SX_LCAL).isEnabled()) << "enabled, yet still hidden";
    EXPECT_EQ(page().combo(IDC_SX_BAUD_RATE).itemText(page().combo(IDC_SX_BAUD_RATE).curSel()), "115200");
}

struct OpenCase {
    int button;
    int dialog;
};

// TEST_P needs a fixture that carries the parameter, so this one adds it to the page fixture.
class ToolDialogOpens : public ChipPageTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ToolDialogOpens, ConnectedButtonReportsAndOpensItsDialog) {
    addChip(1);
    openPage();
    ASSERT_TRUE(connectManually());
    robot().click(page(), GetParam().button);
    const auto opened = session().record().windowsOpened;
    // Searches all windows opened so far, so the dialog need not be the last one.
    EXPECT_NE(std::find(opened.begin(), opened.end(), GetParam().dialog), opened.end());
    EXPECT_EQ(line(0), "Connection: \tSuccess");
}

// The command interface appears here but not in the refusal test, because it also runs without a
// connection. A new tool button needs one more pair here, and an entry in the refusal list if it
// needs the chip.
INSTANTIATE_TEST_SUITE_P(Buttons, ToolDialogOpens,
                         ::testing::Values(OpenCase{IDC_SX_SHOW_REGISTERS, IDD_CONFIG_REGISTERS},
                                           OpenCase{IDC_SX_CALIBRATION_UTILITIES, IDD_SX_EXT_CAL},
                                           OpenCase{IDC_SX_VIEW_SENSOR_DATA, IDD_SERIAL_VIEWER},
                                           OpenCase{IDC_SX_SET_DEVICE_REGISTERS, IDD_SX_SET_CONFIG},
                                           OpenCase{IDC_SX_COMMAND_INTERFACE, IDD_SX_PROT_TEST}));

}  // namespace
}  // namespace chippagetest
