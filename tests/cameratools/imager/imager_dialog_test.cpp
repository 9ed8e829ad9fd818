// The imager register view over a stand-in camera: 27 reads in table order when it opens and on
// Read Values, Escape and the close box; the hex texts; failed reads keep the values.
#include <gtest/gtest.h>

#include <memory>

#include "cameratools/imager/DLG_imagerRegisters.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"

namespace {

// Runs the register dialog modally inside a headless session while the test body drives it through
// the session's robot and compares its edits with the camera's memory. Register values are set in
// the camera first, a read is triggered, and the texts are then fetched on the UI side. The
// camera's log of reads is shared with the dialog, so it is copied under the camera's lock. A test
// has to call open() before it touches a control.
class ImagerRegisters : public camtest::CameraFixture {
  protected:
    ~ImagerRegisters() override {
        // A test may end with the dialog still open. It must be ended on the UI side and waited
        // for, or doModal would still be using dlg while the members are destroyed.
        if (dlg && !session.finished()) {
            session.onUi([this] { dlg->endDialog(ui::IDCANCEL); });
            session.robot().waitUntil([this] { return session.finished(); });
        }
    }
    void open() {
        dlg = std::make_unique<DLG_imagerRegisters>();
        session.start([this] { dlg->doModal(); });
        // start() does not wait for the modal loop to end, so the controls may be used only once
        // the window exists.
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg->isCreated(); }));
        session.robot().settle();
    }
    std::string shown(int row) {
        return session.onUi([&] { return dlg->control(kImagerRegisterEditIds[row]).text(); });
    }
    std::vector<int> reads() {
        std::lock_guard g(camera.lock);
        return camera.memoryReads;
    }
    std::unique_ptr<DLG_imagerRegisters> dlg;
    ui::headless::Session session;
};

TEST_F(ImagerRegisters, ReadsTheTwentySevenRegistersInOrderAndShowsThemInHex) {
    camera.memory[0x100 + 0x00] = 0x0AB1;
    camera.memory[0x100 + 0xF1] = 0xFFFF;
    camera.memory[0x100 + 0x32] = 0x0055;
    open();
    std::vector<int> expected;
    for (const ImagerRegister& r : ImagerRegisterTable()) expected.push_back(0x100 + r.number);
    EXPECT_EQ(reads(), expected);
    EXPECT_EQ(shown(0), "0x0AB1");
    // Row 18 holds register 0x32 and row 26 holds 0xF1: rows follow the table's order, not the
    // register numbers.
    EXPECT_EQ(shown(18), "0x0055");
    EXPECT_EQ(shown(26), "0xFFFF");
    EXPECT_EQ(shown(1), "0x0000");
    EXPECT_TRUE(camera.memoryWrites.empty());
}

TEST_F(ImagerRegisters, EscapeTheCloseBoxAndReadValuesReadAgainAndKeepItOpen) {
    open();
    camera.memory[0x100] = 0x1234;
    session.robot().pressEscape(*dlg);
    EXPECT_EQ(shown(0), "0x1234");
    camera.memory[0x100] = 0x2345;
    session.robot().closeBox(*dlg);
    EXPECT_EQ(shown(0), "0x2345");
    camera.memory[0x100] = 0x3456;
    session.robot().click(*dlg, IDC_IR_READ_VALUES);
    EXPECT_EQ(shown(0), "0x3456");
    // Four full passes: opening, Escape, the close box and the button.
    EXPECT_EQ(reads().size(), 4u * kImagerRegisterCount);
    EXPECT_FALSE(session.finished());
    session.robot().type(*dlg, kImagerRegisterEditIds[3], "0x9999");
    session.robot().click(*dlg, IDC_IR_CLOSE);
    ASSERT_TRUE(session.robot().waitUntil([this] { return session.finished(); }));
    EXPECT_TRUE(camera.memoryWrites.empty());  // a typed value goes nowhere
}

TEST_F(ImagerRegisters, FailedReadsKeepTheValuesShown) {
    camera.memoryFails = true;
    open();
    EXPECT_EQ(shown(0), "0x0000");
    camera.memoryFails = false;
    camera.memory[0x100 + 0x07] = 0x0002;
    session.robot().click(*dlg, IDC_IR_READ_VALUES);
    EXPECT_EQ(shown(7), "0x0002");
    camera.memoryFails = true;
    session.robot().click(*dlg, IDC_IR_READ_VALUES);
    EXPECT_EQ(shown(7), "0x0002");
}

}  // namespace
