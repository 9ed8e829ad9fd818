#pragma once
// The firmware update run on a worker of the recording host against a chip on COM3.
#include <optional>
#include <string>
#include <vector>

#include "chiptools/firmware/FirmwareUpdate.h"
#include "platform/clock.h"
#include "tests/chiptools/firmware/FirmwareFixture.h"
#include "tests/chiptools/firmware/OverriddenChip.h"

namespace fwtest {

class FirmwareUpdate : public FirmwareFixture {
  protected:
    // Chooses the file in the dialog and runs the update to its end.
    void RunUpdate(const std::optional<std::string>& path) {
        session_.robot().answerNextFileDialog(path);
        ASSERT_TRUE(host_.runAndWait([this] { FirmwareUpdateThread(host_); }));
        SettleChip();
    }
    std::string Line(int n) { return g_statusLines.get(n); }

    // An update whose every 'Get Mode' or 'Reset' request (op) goes unanswered or, when answered,
    // gets a wrong reply: it ends after ten tries with the text on its line.
    void RunTenFailedTries(uint8_t op, bool answered, int line, const std::string& text) {
        SCOPED_TRACE(text);
        ClearStatusLines(true);
        const auto image = PatternImage(64);
        PtyOverriddenChip chip(ports_, kPort + 1,
                               {{op, answered ? UnexpectedBootReply() : std::vector<uint8_t>{}}});
        RunUpdate(WriteFile("image.vtf", image));
        EXPECT_EQ(Line(line), text);
        // The chip takes the last requests in behind the update's return.
        for (int i = 0; i < 500 && chip.peer().overridden(op) < 10; ++i) platform::sleepSeconds(0.01);
        EXPECT_EQ(chip.peer().overridden(op), 10);
        EXPECT_NE(Line(9), "Firmware Upgrade Complete.");
        EXPECT_FALSE(g_sxPortOpen.load());
        if (op == VSDP_BOOT_GET_MODE) {
            EXPECT_EQ(Line(15), "- Verify the device is connected.");
            EXPECT_EQ(Line(16), "- Check the comm port settings.");
            EXPECT_TRUE(chip.peer().chip().programImage().empty()) << "no block without the mode";
        } else {
            EXPECT_EQ(Line(7), "CRC Check Succeeded. ");
            EXPECT_EQ(chip.peer().chip().programImage(), image);
        }
        serutilResetForTests();
    }
};

}  // namespace fwtest
