#pragma once
// The chip on an in-process line (tests/support/simline.h) bound to COM3, on a test clock: every
// wait of the firmware tools and every reply time is exact, and the clock tells how long a tool
// held the port. The tools run on the test's own thread; a headless session answers their file
// dialogs. The current folder is a temporary one while the fixture lives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "devlib/serutil.h"
#include "platform/clock.h"
#include "sim/strixel/strixelchip.h"
#include "tests/chiptools/firmware/FirmwareFixture.h"
#include "tests/support/simline.h"

namespace fwtest {

class LineChipFixture : public ::testing::Test {
  protected:
    static constexpr int kPort = 2;  // COM3

    void SetUp() override {
        tbtest::ResetChipState();
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(files_.path().c_str()), 0);
    }
    void TearDown() override {
        tbtest::ResetChipState();
        ASSERT_EQ(chdir(oldCwd_), 0);
    }

    // A new chip on COM3 with the port open at 115200, as the chip page leaves it.
    sim::StrixelChip& attach(const sim::StrixelConfig& config = {}) {
        tbtest::ResetChipState();
        chip_ = std::make_unique<sim::StrixelChip>(config);
        line_ = std::make_shared<tbtest::SimLine>(*chip_);
        serutilBindTestLine(kPort, line_);
        g_sxPort = kPort;
        g_sxBaudRate = 115200;
        EXPECT_EQ(serutilOpen(kPort, 115200, 0), 1) << serutilLastError();
        g_sxPortOpen = true;
        return *chip_;
    }
    std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        return files_.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // Frames the chip took whole with byte 1 and (byte3 >= 0) byte 3 as given, of the length.
    size_t frames(uint8_t byte1, int byte3, size_t length) const {
        size_t n = 0;
        for (const auto& f : chip_->framesReceived())
            n += f.bytes.size() == length && f.bytes[1] == byte1 && (byte3 < 0 || f.bytes[3] == byte3);
        return n;
    }
    double now() const { return platform::monotonicSeconds(); }

    tbtest::TestClock clock_;
    tbtest::TempDir files_;
    std::unique_ptr<sim::StrixelChip> chip_;
    std::shared_ptr<tbtest::SimLine> line_;
    RecordingHost host_;
    ui::headless::Session session_;
    char oldCwd_[4096] = {};
};

}  // namespace fwtest
