#pragma once
// The bootloader QA test run on a worker of the recording host against a chip on COM3, in a
// folder of its own where the results file goes.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chiptools/firmware/BootloaderTest.h"
#include "tests/chiptools/firmware/FirmwareFixture.h"

namespace fwtest {

class BootloaderTest : public FirmwareFixture {
  protected:
    void SetUp() override {
        FirmwareFixture::SetUp();
        ResetBootloaderTest();
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(files_.path().c_str()), 0);
        // Serial number 95757 in registers 4-6, little-endian.
        g_sxRegisterView[4] = 0x0D;
        g_sxRegisterView[5] = 0x76;
        g_sxRegisterView[6] = 0x01;
    }
    void TearDown() override {
        ASSERT_EQ(chdir(oldCwd_), 0);
        FirmwareFixture::TearDown();
    }
    std::string Results() { return files_.read(BootloaderResultsFileName(95757)); }
    void Run() {
        ASSERT_TRUE(host_.runAndWait([this] { BootloaderTestThread(host_); }));
    }
    // Write requests whose 16 data bytes are those of the image block at offset.
    size_t WritesOfBlock(const std::vector<uint8_t>& image, size_t offset) {
        size_t n = 0;
        for (const auto& f : chip_->chip().framesReceived())
            if (f.bytes.size() == 21 && f.bytes[3] == VSDP_BOOT_WRITE_PROGRAM &&
                std::equal(f.bytes.begin() + 4, f.bytes.begin() + 20,
                           image.begin() + static_cast<long>(offset)))
                ++n;
        return n;
    }
    char oldCwd_[4096] = {};
};

}  // namespace fwtest
