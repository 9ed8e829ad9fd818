// The recovery button of the chip page: it turns into Cancel while the recovery runs and back.
#include <gtest/gtest.h>

#include "app/shared/AppGlobals.h"
#include "chiptools/common/ChipGlobals.h"
#include "tests/chiptools/page/ChipPageFixture.h"
#include "ui/Types.h"

namespace chippagetest {
namespace {

// Drives one recovery of a powered-off simulated chip from start to cancel. The same button is
// clicked twice, first to start and then to stop, and the page must return to idle.
class FirmwareButtons : public ChipPageTest {};

TEST_F(FirmwareButtons, RecoverDeviceTurnsIntoCancelAndBack) {
    auto& chip = addChip(3);
    openPage();
    chip.chip().powerOff();
    // Port indexes start at 0, so 2 selects COM3, where the chip was added.
    onUi([&] { g_sxPort = 2; });
    robot().answerNextMessageBox(ui::IDOK);
    robot().click(page(), IDC_SX_RECOVER_DEVICE);
    EXPECT_EQ(page().control(IDC_SX_RECOVER_DEVICE).text(), "Cancel");
    EXPECT_FALSE(page().control(IDC_SX_SEARCH_AND_CONNECT).isEnabled());
    // Waiting until the bar has passed 2 makes the final 0 evidence of a reset.
    ASSERT_TRUE(waitUntil([&] { return page().progress(IDC_SX_PROGRESS).pos() > 2; }));
    robot().click(page(), IDC_SX_RECOVER_DEVICE);
    ASSERT_TRUE(waitUntil([&] { return page().control(IDC_SX_SEARCH_AND_CONNECT).isEnabled(); }));
    EXPECT_EQ(page().control(IDC_SX_RECOVER_DEVICE).text(), "Recover Device");
    EXPECT_EQ(page().progress(IDC_SX_PROGRESS).pos(), 0);
}

}  // namespace
}  // namespace chippagetest
