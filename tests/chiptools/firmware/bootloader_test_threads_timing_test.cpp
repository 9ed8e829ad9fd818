// The bootloader QA test against the simulated chip where the outcome of every try counts: the
// test reads the reply to each entry request once, a fixed wait after the request, so what these
// tests see hangs on the chip answering within that wait.
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/chiptools/firmware/BootloaderFixture.h"
#include "tests/chiptools/firmware/OverriddenChip.h"

namespace {

using fwtest::BootloaderTest;
using fwtest::PatternImage;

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
    // The chip takes the last requests in behind the test's return.
    for (int i = 0; i < 500 && chip.peer().overridden(VSDP_BOOT_SET_UPGRADE_MODE) < 10; ++i)
        platform::sleepSeconds(0.01);
    EXPECT_EQ(chip.peer().overridden(VSDP_BOOT_SET_UPGRADE_MODE), 10);
    EXPECT_TRUE(chip.peer().chip().programImage().empty());
}

}  // namespace
