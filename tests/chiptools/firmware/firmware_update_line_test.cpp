// The firmware update on an in-process line and a test clock: every wait and every reply time is
// exact, so a chip that answers late is late by exactly as much on every run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chiptools/firmware/FirmwareUpdate.h"
#include "devlib/serutil.h"
#include "sim/strixel/strixelchip.h"
#include "tests/chiptools/firmware/FirmwareFixture.h"
#include "tests/support/simline.h"

namespace {

constexpr int kPort = 2;  // COM3

class FirmwareUpdateOnALine : public ::testing::Test {
  protected:
    void SetUp() override { tbtest::ResetChipState(); }
    void TearDown() override { tbtest::ResetChipState(); }

    // A chip whose every reply comes delayMs late, on COM3 as the chip page leaves it.
    void attach(double delayMs) {
        chip_ = std::make_unique<sim::StrixelChip>();
        chip_->updateFaults([delayMs](sim::StrixelFaults& f) { f.replyDelayMs = delayMs; });
        line_ = std::make_shared<tbtest::SimLine>(*chip_);
        serutilBindTestLine(kPort, line_);
        g_sxPort = kPort;
        ASSERT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
        g_sxPortOpen = true;
    }
    void update(const std::vector<uint8_t>& image) {
        const std::string path = files_.write("image.vtf", std::string(image.begin(), image.end()));
        session_.robot().answerNextFileDialog(path);
        FirmwareUpdateThread(host_);
    }
    size_t blockRequests() const {
        size_t n = 0;
        for (const auto& f : chip_->framesReceived())
            n += f.bytes.size() == VSDP_LEN_BOOT_WRITE_PROGRAM && f.bytes[3] == VSDP_BOOT_WRITE_PROGRAM;
        return n;
    }

    tbtest::TestClock clock_;
    tbtest::TempDir files_;
    std::unique_ptr<sim::StrixelChip> chip_;
    std::shared_ptr<tbtest::SimLine> line_;
    fwtest::RecordingHost host_;
    ui::headless::Session session_;
};

// A reply later than the 10 ms single read has the request asked again; the second reply of
// 'Get Mode' then arrives while the first block waits for its acknowledgement.
TEST_F(FirmwareUpdateOnALine, LateRepliesLeaveEveryBlockWrittenOnce) {
    const std::vector<uint8_t> image = fwtest::PatternImage(256);
    for (double delayMs : {0.0, 4.0, 12.0, 16.0}) {
        SCOPED_TRACE(delayMs);
        tbtest::ResetChipState();
        attach(delayMs);
        update(image);
        EXPECT_EQ(g_statusLines.get(9), "Firmware Upgrade Complete.");
        EXPECT_EQ(chip_->programImage(), image);
        EXPECT_EQ(blockRequests(), image.size() / 16) << "no block sent twice";
    }
}

}  // namespace
