// The bootloader QA test against the simulated chip: the faults it injects reach the chip as
// described, and the results file records every attempt.
#include "chiptools/firmware/BootloaderTest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "devlib/vsdp/vsdpimage.h"
#include "tests/chiptools/firmware/BootloaderFixture.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"
#include "tests/support/readwatch.h"

namespace {

using fwtest::BootloaderTest;
using fwtest::PatternImage;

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

TEST_F(BootloaderTest, MissingImageEndsBeforeTheChipIsTouchedAndKeepsEarlierResults) {
    AttachChip();
    WriteFile(kTestImage1, PatternImage(64));
    const std::string earlier = "Programming Attempt: 1.\n  -Result: Success.\n";
    files_.write(BootloaderResultsFileName(95757), earlier);
    Run();
    EXPECT_EQ(g_statusLines.get(4), "ERROR: Error opening file... [THREAD CLOSED]");
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
    EXPECT_EQ(Results(), earlier) << "a test that cannot run leaves the last results as they were";
}

// A test image larger than any chip's (a 2 GiB one costs no disk) is refused from its size, as an
// image that cannot be opened: nothing of it is read, the chip is not touched and earlier results
// stay.
TEST_F(BootloaderTest, AnImageOverTheLimitEndsTheTestBeforeTheChipIsTouched) {
    AttachChip();
    tbtest::ReadWatch reads(files_.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    const std::string earlier = "Programming Attempt: 1.\n  -Result: Success.\n";
    files_.write(BootloaderResultsFileName(95757), earlier);
    for (const std::uintmax_t size : {std::uintmax_t{VSDP_IMAGE_MAX_BYTES} + 1, std::uintmax_t{2} << 30}) {
        SCOPED_TRACE(size);
        WriteFile(kTestImage1, PatternImage(64));
        WriteFile(kTestImage2, PatternImage(64));
        std::filesystem::resize_file(files_.file(kTestImage2), size);
        Run();
        EXPECT_EQ(g_statusLines.get(4), "ERROR: Error opening file... [THREAD CLOSED]");
    }
    EXPECT_EQ(reads.filesRead().count(kTestImage2), 0u);
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
    EXPECT_EQ(Results(), earlier);
}

// A link or FIFO in the place of the results file, or a FIFO or dangling link in the place of a
// test image: the file cannot be had, and the test ends before the chip is touched, with nothing
// written through a link and no wait. A link to an image is read.
TEST_F(BootloaderTest, AnEntryInAFilesPlaceEndsTheTestBeforeTheChipIsTouched) {
    AttachChip();
    struct Case {
        std::string file;
        const char* text;
        bool read;  // a file read, which a link to a file gives
    } cases[] = {
        {BootloaderResultsFileName(95757), "ERROR: Could not create the results file... [THREAD CLOSED]",
         false},
        {kTestImage1, "ERROR: Error opening file... [THREAD CLOSED]", true},
        {kTestImage2, "ERROR: Error opening file... [THREAD CLOSED]", true},
    };
    for (const Case& c : cases) {
        for (tbtest::Planted kind : c.read ? std::span<const tbtest::Planted>(tbtest::kEveryPlantedForReading)
                                           : std::span<const tbtest::Planted>(tbtest::kEveryPlanted)) {
            if (c.read && tbtest::isReadThrough(kind)) continue;  // the test runs: below
            SCOPED_TRACE(c.file + ", " + tbtest::describe(kind));
            WriteFile(kTestImage1, PatternImage(64));
            WriteFile(kTestImage2, PatternImage(64));
            tbtest::PlantedEntry planted(kind, files_.file(c.file));
            EXPECT_TRUE(planted.runsWithoutWaiting([this] { Run(); }));
            EXPECT_EQ(g_statusLines.get(4), c.text);
            EXPECT_TRUE(chip_->chip().framesReceived().empty());
            EXPECT_TRUE(planted.outsideUntouched());
            EXPECT_TRUE(planted.stillInPlace());
        }
    }
}

// A test image that is a link to a file is read: the test runs.
TEST_F(BootloaderTest, ATestImageThatIsALinkToAFileIsRead) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    g_bootloaderTest.iterations = 1;
    const std::vector<uint8_t> image = PatternImage(64);
    WriteFile(kTestImage2, image);
    const tbtest::PlantedEntry planted(tbtest::Planted::LinkToFileOutside, files_.file(kTestImage1),
                                       std::string(image.begin(), image.end()));
    Run();
    EXPECT_EQ(g_statusLines.get(4), "Iteration: 1");
    EXPECT_EQ(CountFrames(0x0F, -1, 7), 10u) << "the chip is asked into its bootloader";
    EXPECT_NE(Results().find("Programming Attempt: 1.\n"), std::string::npos) << Results();
    EXPECT_TRUE(planted.outsideUntouched());
}

// A results file that stops taking lines (a full disk) ends the test with the attempt under way.
TEST_F(BootloaderTest, AResultsFileThatCannotBeWrittenEndsTheTestAfterTheAttempt) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    g_bootloaderTest.iterations = 3;
    const std::string skipped = tbtest::RunOnFullFileSystem(files_.path(), [&] {
        ASSERT_EQ(chdir(files_.path().c_str()), 0);  // into the full file system
        // Room for the images alone.
        ASSERT_EQ(::unlink(".filler"), 0);
        WriteFile(kTestImage1, PatternImage(64));
        WriteFile(kTestImage2, PatternImage(64));
        ASSERT_EQ(tbtest::RefillFileSystem(files_.path()), "");
        Run();
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(g_statusLines.get(4), "ERROR: Could not write the results file... [THREAD CLOSED]");
    ASSERT_FALSE(host_.updates().empty());
    EXPECT_EQ(host_.updates().back()[4], g_statusLines.get(4)) << "shown, not only set";
    EXPECT_EQ(CountFrames(0x0F, -1, 7), 10u) << "the first attempt's entry tries, and no further attempt";
}

TEST_F(BootloaderTest, ATestImageThatIsAFifoEndsTheTestWithoutWaitingForAWriter) {
    AttachChip();
    WriteFile(kTestImage1, PatternImage(64));
    ASSERT_EQ(::mkfifo(files_.file(kTestImage2).c_str(), 0644), 0);
    Run();
    EXPECT_EQ(g_statusLines.get(4), "ERROR: Error opening file... [THREAD CLOSED]");
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
}

}  // namespace
