// Recovery of a chip that does not answer: the loop's cancel, its button and its failures.
#include "chiptools/firmware/DeviceRecovery.h"

#include <atomic>
#include <thread>

#include "app/shared/AppGlobals.h"
#include "platform/clock.h"
#include "tests/chiptools/firmware/DeviceRecoveryFixture.h"
#include "ui/Types.h"

namespace {

// Holds the recovery loop at its first progress step until released, so that a test can act
// while the loop is certain to be running.
class GatedHost : public fwtest::RecordingHost {
  public:
    void SetProgress(int position) override {
        ui::Context* ui = ui::currentContext();
        if (ui && !ui->onUiThread()) {
            held_.store(true);
            for (int i = 0; i < 60000 && !released_.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        RecordingHost::SetProgress(position);
    }
    bool held() const { return held_.load(); }
    void release() { released_.store(true); }

  private:
    std::atomic<bool> held_{false}, released_{false};
};

using fwtest::DeviceRecovery;

TEST_F(DeviceRecovery, CancelStopsTheLoopAndRestoresTheButton) {
    auto& chip = AttachChip();
    chip.chip().powerOff();
    session_.robot().answerNextMessageBox(ui::IDOK);
    PressRecover();
    ASSERT_TRUE(session_.robot().waitUntil([&] {
        auto p = host_.progress();
        return !p.empty() && p.back() > 3;
    }));
    PressRecover();  // the button reads "Cancel"
    EXPECT_TRUE(g_cancelTests.load());
    ASSERT_TRUE(host_.waitIdle(10));
    EXPECT_EQ(host_.RecoverButtonText(), "Recover Device");
    EXPECT_EQ(host_.progress().back(), 0);
    EXPECT_EQ(host_.toolChanges().back(), (std::pair<bool, bool>{true, false}));
    EXPECT_FALSE(RecoveryRunning());
}

TEST_F(DeviceRecovery, NoSecondRecoveryWhileTheCancelledOneIsStillRunning) {
    auto& chip = AttachChip();
    chip.chip().powerOff();
    GatedHost host;
    session_.robot().answerNextMessageBox(ui::IDOK);
    session_.robot().setAutoAnswer(ui::IDCANCEL);  // any later box is declined, not left up
    session_.onUi([&] { OnRecoverDeviceButton(host); });
    ASSERT_TRUE(session_.robot().waitUntil([&] { return host.held(); }, std::chrono::seconds(30)));

    session_.onUi([&] { OnRecoverDeviceButton(host); });  // Cancel
    session_.onUi([&] { OnRecoverDeviceButton(host); });  // Recover Device, while the loop runs
    EXPECT_EQ(session_.record().messageBoxes.size(), 1u);
    EXPECT_EQ(host.RecoverButtonText(), "Recover Device");
    EXPECT_EQ(host.running(), 1);

    host.release();
    ASSERT_TRUE(host.waitIdle(30));
    EXPECT_FALSE(RecoveryRunning());
    // Once it has ended, the button asks again.
    session_.onUi([&] { OnRecoverDeviceButton(host); });
    EXPECT_EQ(session_.record().messageBoxes.size(), 2u);
    EXPECT_EQ(host.RecoverButtonText(), "Recover Device");
}

TEST_F(DeviceRecovery, AnsweringCancelInTheBoxStartsNothing) {
    AttachChip();
    session_.robot().answerNextMessageBox(ui::IDCANCEL);
    PressRecover();
    EXPECT_EQ(host_.running(), 0);
    EXPECT_EQ(host_.RecoverButtonText(), "Recover Device");
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
}

TEST_F(DeviceRecovery, PortThatWillNotOpenEndsWithItsText) {
    g_sxPort = 9;  // COM10 maps to nothing
    session_.robot().answerNextMessageBox(ui::IDOK);
    PressRecover();
    ASSERT_TRUE(host_.waitIdle(10));
    EXPECT_EQ(g_statusLines.get(16), "ERROR: Failed to open COMM port 10.");
    EXPECT_EQ(host_.RecoverButtonText(), "Recover Device");
}

}  // namespace
