// The bootloader QA test against the simulated chip: the faults it injects reach the chip as
// described, and the results file records every attempt.
#include "chiptools/firmware/BootloaderTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/chiptools/firmware/FirmwareFixture.h"
#include "tests/chiptools/firmware/OverriddenChip.h"

namespace {

using fwtest::PatternImage;

class BootloaderTest : public fwtest::FirmwareFixture {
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

TEST(RandomInRangeTest, StaysWithinItsBounds) {
    for (auto [high, low] : {std::pair{500, 0}, std::pair{0, 0}, std::pair{10, 5}}) {
        int v = RandomInRange(high, low);
        EXPECT_GE(v, low);
        EXPECT_LE(v, high);
    }
}

TEST(BootloaderTestSettingsTest, ResetLeavesTheTestSwitchedOff) {
    g_bootloaderTest.secondActivation = true;
    ResetBootloaderTest();
    EXPECT_TRUE(g_bootloaderTest.activate);
    EXPECT_FALSE(BootloaderTestActivated());
    EXPECT_EQ(g_bootloaderTest.iterations, 6);
    EXPECT_EQ(g_bootloaderTest.retries, 10);
}

TEST(BootloaderTestFile, NameCarriesSerialAndFullYear) {
    std::string name = BootloaderResultsFileName(95757);
    EXPECT_EQ(name.rfind("BootloaderTestResults_SN95757_", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("BootloaderTestResults_SN95757_12_16_2026.txt").size()) << name;
}

TEST_F(BootloaderTest, SixIterationsAlternateTheTwoImages) {
    auto& chip = AttachChip();
    const auto image1 = PatternImage(512), image2 = PatternImage(1024, 2);
    WriteFile(kTestImage1, image1);
    WriteFile(kTestImage2, image2);
    Run();
    EXPECT_EQ(host_.FirmwareFilePath(), kTestImage1);
    EXPECT_EQ(host_.SecondTestImageName(), kTestImage2);
    const std::string results = Results();
    for (int k = 1; k <= 6; ++k)
        EXPECT_NE(results.find("Programming Attempt: " + std::to_string(k) + ".\n"), std::string::npos) << k;
    size_t successes = 0;
    for (size_t at = results.find("  -Result: Success.\n"); at != std::string::npos;
         at = results.find("  -Result: Success.\n", at + 1))
        ++successes;
    EXPECT_EQ(successes, 6u) << results;
    EXPECT_EQ(chip.chip().programImage(), image2) << "the sixth attempt writes the second image";
    EXPECT_EQ(WritesOfBlock(image1, 0), 3u);
    EXPECT_EQ(WritesOfBlock(image2, 512), 3u);
}

TEST_F(BootloaderTest, FaultsReachTheirPagesOnlyOnFirstTries) {
    AttachChip();
    g_bootloaderTest.iterations = 1;
    g_bootloaderTest.partialPackets = 1;
    g_bootloaderTest.corruptedPackets = 1;
    g_bootloaderTest.forcedResends = 2;
    const auto image = PatternImage(9 * 2048);
    WriteFile(kTestImage1, image);
    WriteFile(kTestImage2, image);
    Run();
    EXPECT_NE(Results().find("  -Result: Success.\n"), std::string::npos) << Results();
    // The chip only takes whole, well-formed frames: a lost or corrupted first try leaves the
    // retry as the one write it heard; a forced resend is heard twice.
    EXPECT_EQ(WritesOfBlock(image, 5 * 2048), 1u) << "partial packet on page 5, retried whole";
    EXPECT_EQ(WritesOfBlock(image, 3 * 2048), 1u) << "corrupted packet on page 3, retried intact";
    EXPECT_EQ(WritesOfBlock(image, 8 * 2048), 2u) << "forced resend on page 8";
    EXPECT_EQ(WritesOfBlock(image, 0), 1u) << "page 0 gets no fault";
    EXPECT_EQ(g_bootloaderTest.forcedResends, 0);
    EXPECT_EQ(g_bootloaderTest.partialPackets, 0);
}

TEST_F(BootloaderTest, ChipThatStaysInItsApplicationWritesNoBlock) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    g_bootloaderTest.iterations = 2;
    WriteFile(kTestImage1, PatternImage(64));
    WriteFile(kTestImage2, PatternImage(64));
    Run();
    EXPECT_EQ(CountFrames(0x0F, -1, 7), 20u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_WRITE_PROGRAM, 21), 0u);
    const std::string results = Results();
    EXPECT_NE(results.find("Programming Attempt: 2.\n  -Timeout setting firmware upgrade mode.\n"),
              std::string::npos);
}

TEST_F(BootloaderTest, RefusedEntryIsRecordedAtEveryTry) {
    fwtest::PtyOverriddenChip chip(ports_, kPort + 1,
                                   {{VSDP_BOOT_SET_UPGRADE_MODE, fwtest::UnexpectedBootReply()}});
    g_bootloaderTest.iterations = 1;
    WriteFile(kTestImage1, PatternImage(64));
    WriteFile(kTestImage2, PatternImage(64));
    Run();
    std::string expected = "Programming Attempt: 1.\n";
    std::vector<std::string> retries;
    for (int i = 0; i < 10; ++i) {
        expected += "  -Invalid Ack setting firmware upgrade mode.\n";
        retries.push_back("ERROR: Invalid Ack setting firmware upgrade mode. (Retry " + std::to_string(i) +
                          ").");
    }
    EXPECT_EQ(Results(), expected);
    EXPECT_EQ(host_.historyOf(17), retries);
    EXPECT_EQ(chip.peer().overridden(VSDP_BOOT_SET_UPGRADE_MODE), 10);
    EXPECT_TRUE(chip.peer().chip().programImage().empty());
}

TEST_F(BootloaderTest, ResultsFileThatCannotBeCreatedEndsTheTest) {
    AttachChip();
    WriteFile(kTestImage1, PatternImage(64));
    WriteFile(kTestImage2, PatternImage(64));
    // A folder where the results file should go.
    ASSERT_EQ(mkdir(files_.file(BootloaderResultsFileName(95757)).c_str(), 0755), 0);
    Run();
    EXPECT_EQ(g_statusLines.get(4), "ERROR: Could not create the results file... [THREAD CLOSED]");
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
}

TEST_F(BootloaderTest, MissingImageEndsBeforeTheChipIsTouched) {
    AttachChip();
    WriteFile(kTestImage1, PatternImage(64));
    Run();
    EXPECT_EQ(g_statusLines.get(4), "ERROR: Error opening file... [THREAD CLOSED]");
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
    EXPECT_EQ(Results(), "") << "created, closed, empty";
}

}  // namespace
