// The firmware update on an in-process line and a test clock: every wait and every reply time is
// exact, so a chip that answers late is late by exactly as much on every run.
#include "chiptools/firmware/FirmwareUpdate.h"

#include <string>
#include <vector>

#include "tests/chiptools/firmware/LineChipFixture.h"

namespace {

class FirmwareUpdateOnALine : public fwtest::LineChipFixture {
  protected:
    void update(const std::vector<uint8_t>& image) {
        session_.robot().answerNextFileDialog(writeFile("image.vtf", image));
        FirmwareUpdateThread(host_);
    }
    size_t blockRequests() const { return frames(VSDP_BOOT_ECHO, VSDP_BOOT_WRITE_PROGRAM, 21); }
};

// A reply later than the 10 ms single read has the request asked again; the second reply of
// 'Get Mode' then arrives while the first block waits for its acknowledgement.
TEST_F(FirmwareUpdateOnALine, LateRepliesLeaveEveryBlockWrittenOnce) {
    const std::vector<uint8_t> image = fwtest::PatternImage(256);
    for (double delayMs : {0.0, 4.0, 12.0, 16.0}) {
        SCOPED_TRACE(delayMs);
        attach().updateFaults([delayMs](sim::StrixelFaults& f) { f.replyDelayMs = delayMs; });
        update(image);
        EXPECT_EQ(g_statusLines.get(9), "Firmware Upgrade Complete.");
        EXPECT_EQ(chip_->programImage(), image);
        EXPECT_EQ(blockRequests(), image.size() / 16) << "no block sent twice";
    }
}

}  // namespace
