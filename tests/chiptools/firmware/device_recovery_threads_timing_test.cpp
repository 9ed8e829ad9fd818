// Recovery of a chip that does not answer: the entry request is repeated until the chip,
// power-cycled meanwhile, hears it in its boot window; then the update runs. The recovery reads
// each reply once, a fixed wait after its request, so catching the short boot window hangs on the
// chip answering within that wait.
#include "chiptools/firmware/DeviceRecovery.h"

#include <chrono>
#include <thread>

#include "tests/chiptools/firmware/DeviceRecoveryFixture.h"

namespace {

using fwtest::Padded;
using fwtest::PatternImage;

using fwtest::DeviceRecovery;

TEST_F(DeviceRecovery, ChipCaughtDuringAPowerCycleIsReprogrammed) {
    auto& chip = AttachChip();
    chip.chip().powerOff();
    const auto image = PatternImage(1000);
    const std::string path = WriteFile("rescue.vtf", image);

    session_.robot().answerNextMessageBox(ui::IDOK);
    session_.robot().answerNextFileDialog(path);
    PressRecover();
    EXPECT_EQ(host_.RecoverButtonText(), "Cancel");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(host_.running(), 1) << "still waiting for the chip";
    chip.chip().powerOn(chip.pty().now());

    ASSERT_TRUE(host_.waitIdle());
    EXPECT_EQ(chip.chip().programImage(), Padded(image));
    EXPECT_EQ(g_statusLines.get(9), "Firmware Upgrade Complete.");
    EXPECT_EQ(host_.RecoverButtonText(), "Recover Device");
    EXPECT_FALSE(RecoveryRunning());
    auto box = session_.record().messageBoxes.at(0);
    EXPECT_EQ(box.caption, "Strixel Recovery Utility");
    EXPECT_EQ(box.text, kRecoveryMessage);
}

}  // namespace
