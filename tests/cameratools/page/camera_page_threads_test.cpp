// The camera page over a stand-in camera: its buttons and timer in a page area of a host that
// records what the page sends to the main dialog, the camera self test run on a page object
// without a window, and the firmware reprogramming.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "app/shared/AppMessages.h"
#include "cameratools/TAB_LUMO2.h"
#include "res/CodeBitmaps.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"
#include "tests/support/pagehost.h"

namespace {

// Two fixtures drive the camera page against scripted camera replies. CameraSelfTest calls
// RunCameraSelfTest directly and then reads the report lines, the global status and the registers
// written; a reply has to be queued before each run. CameraPage opens the page in a host, clicks
// its buttons and fires timer 1 by hand, because the page notices the end of a run or of a
// programming in its timer handler. The tests set the global end flags themselves, as the host
// only records the messages and runs nothing.
constexpr std::size_t kPixelOffset = 1078;

// The main dialog's stand-in: it records what the page sends it.
using Host = tbtest::PageHost<WM_APP_RUN_SELF_TESTS, WM_APP_IMAGE_NOISE_TESTS, WM_APP_CAMERA_PROGRAMMING,
                              WM_APP_REINIT_DEVICE>;

// The reference picture as the camera sends it, with the bytes of one top-row pixel changed.
std::string ReferenceWithTopRowPixel(int x, unsigned char grey) {
    std::vector<unsigned char> f = res::cameraReferenceFile();
    // Files keep their rows bottom-up: the top row is the file's last.
    f[kPixelOffset + 159 * 200 + x] = grey;
    return std::string(f.begin(), f.end());
}
std::string Reference() {
    const std::vector<unsigned char> f = res::cameraReferenceFile();
    return std::string(f.begin(), f.end());
}

// The page is never opened here, so the self test runs without controls or timer, and its results
// can be read as soon as run() returns.
class CameraSelfTest : public camtest::CameraFixture {
  protected:
    CameraSelfTest() {
        // The version cases measure against these two numbers: an expected firmware of 5 or
        // version of 104 passes, while 6 or 101 fails.
        g_cameraInfo[0].firmwareVersion = 5;
        g_cameraInfo[0].header.firmwareBuild = 104;
    }
    // Runs the camera part of a run and returns its report lines.
    std::vector<std::string> run() {
        std::vector<std::string> lines;
        // The callback holds a reference to the local list, so it is valid only until run()
        // returns.
        page.RunCameraSelfTest([&](const std::string& l) { lines.push_back(l); });
        return lines;
    }
    std::vector<std::pair<int, std::vector<uint8_t>>> writes() {
        // The list is copied while the camera's lock is held, so the comparison afterwards works
        // on a copy that no longer changes.
        std::lock_guard g(camera.lock);
        return camera.memoryWrites;
    }
    // Each entry is an address and a value with its low byte first: {0x42, 0x00} is 0x0042. The
    // order is part of the check: both registers take their pattern values, then both go back to
    // normal output.
    const std::vector<std::pair<int, std::vector<uint8_t>>> patternThenNormal{
        {0x107, {0x42, 0x00}}, {0x132, {85, 0}}, {0x107, {0x02, 0x00}}, {0x132, {0, 0}}};
    TAB_LUMO2 page;
};

TEST_F(CameraSelfTest, TheExactPatternPasses) {
    camera.queueFetch({DEV_OK, Reference(), 0});
    const auto lines = run();
    EXPECT_EQ(lines, (std::vector<std::string>{"\nInitializing Camera Self-Tests...", ">>FULL CAMERA CHECK",
                                               ">>Total Invalid Bytes = [0]", ">>CAMERA SELF-TESTS PASSED"}));
    // The status line carries the same verdict as the last report line, without the leading ">>".
    EXPECT_EQ(g_statusLines.get(5), "CAMERA SELF-TESTS PASSED");
    EXPECT_EQ(g_testStatus.load(), 1);
    EXPECT_EQ(g_failureCount.load(), 0);
    EXPECT_EQ(writes(), patternThenNormal);
    // The whole list of requests is compared, so a second fetch would fail the test as well.
    EXPECT_EQ(camera.imageRequests(),
              (std::vector<camtest::ImageRequest>{{0, 0, 200, 160, 255, 1, 2, 50000}}));
    // The picture is stored byte for byte as the camera sent it, not as converted for the
    // comparison.
    EXPECT_EQ(file("Bin/test_image.bmp"), Reference());
}

// The comparison works on four bytes a pixel. Pixel 50 of the top row covers bytes 200 to 203, and
// its blue, green and red differ, which counts 3 and fails the test. Pixel 10 covers bytes 40 to
// 43, within the first 100 that are left out, so it counts 0 and passes.
TEST_F(CameraSelfTest, ComparesTheBytesBetweenTheFirstAndLastHundred) {
    struct Case {
        const char* what;
        std::string picture;
        int count;
        int status;
    };
    const Case cases[] = {
        {"a grey pixel changed among the compared bytes", ReferenceWithTopRowPixel(50, 100), 3, 0},
        {"one in the first 100 bytes", ReferenceWithTopRowPixel(10, 100), 0, 1},
    };
    for (const Case& c : cases) {
        camera.queueFetch({DEV_OK, c.picture, 0});
        const auto lines = run();
        ASSERT_EQ(lines.size(), 4u) << c.what;
        EXPECT_EQ(lines[2], ">>Total Invalid Bytes = [" + std::to_string(c.count) + "]") << c.what;
        EXPECT_EQ(lines[3], c.status ? ">>CAMERA SELF-TESTS PASSED" : ">>CAMERA SELF-TESTS FAILED") << c.what;
        EXPECT_EQ(g_testStatus.load(), c.status) << c.what;
    }
}

// 999 is a fixed count that stands for an empty fetch, not a number of differing bytes. It keeps a
// run without a picture from counting 0 and passing.
TEST_F(CameraSelfTest, NothingReceivedCounts999AndFails) {
    // The test image of an earlier run, which must not outlive this one.
    camera.queueFetch({DEV_OK, Reference(), 0});
    run();
    ASSERT_EQ(file("Bin/test_image.bmp"), Reference());
    camera.queueFetch({0, "", 0});
    const auto lines = run();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], ">>Total Invalid Bytes = [999]");
    EXPECT_EQ(lines[3], ">>CAMERA SELF-TESTS FAILED");
    EXPECT_EQ(g_statusLines.get(10), "Errors Were Generated (See DriverErrorLog.txt)");
    EXPECT_NE(driverLog().find("Stand-in camera failure"), std::string::npos);
    // The two checks together tell a file made afresh and empty from one that was merely deleted.
    EXPECT_TRUE(exists("Bin/test_image.bmp"));
    EXPECT_EQ(file("Bin/test_image.bmp"), "") << "made afresh and empty";
    // Two runs took place, but the first one passed and adds nothing to the count.
    EXPECT_EQ(g_failureCount.load(), 1);
}

// An expectation of -1 switches that check off: with 5 and -1 the run passes although the camera's
// version is 104. The picture is exact in every case, so a failure can come only from the version
// numbers.
TEST_F(CameraSelfTest, EachExpectedVersionIsChecked) {
    struct Case {
        int firmware, version;
        const char* failure;  // nothing: passed
    };
    for (const Case& c : {Case{5, -1, nullptr}, Case{6, -1, ": Camera firmware revision does not match"},
                          Case{-1, 104, nullptr}, Case{-1, 101, ": Camera device version does not match"}}) {
        // Both expectations are set for each case, so the one before leaves nothing behind.
        g_expectedCameraFirmware = c.firmware;
        g_expectedCameraVersion = c.version;
        camera.queueFetch({DEV_OK, Reference(), 0});
        const auto lines = run();
        const std::string verdict = c.failure ? std::string("CAMERA SELF-TESTS FAILED") + c.failure
                                              : std::string("CAMERA SELF-TESTS PASSED");
        EXPECT_EQ(lines.back(), ">>" + verdict) << c.firmware << " " << c.version;
        EXPECT_EQ(g_statusLines.get(5), verdict);
    }
}

// The 5000 bytes arrive without an error but are no bitmap, so the run fails at loading. The
// registers must still return to normal output, or the camera would go on sending its test
// pattern.
TEST_F(CameraSelfTest, AnUnloadablePictureFailsWithThePatternCleared) {
    camera.queueFetch({DEV_OK, std::string(5000, 'x'), 0});
    const auto lines = run();
    EXPECT_EQ(lines.back(), ">>CAMERA SELF-TESTS FAILED: Unable to load test image");
    EXPECT_EQ(g_statusLines.get(5), "CAMERA SELF-TESTS FAILED: Unable to load test image");
    EXPECT_EQ(writes(), patternThenNormal);
    EXPECT_EQ(g_testStatus.load(), 0);
}

// Turning the report off silences only the lines: the test still runs and sets its status.
TEST_F(CameraSelfTest, NoReportLinesWhenTheReportIsOff) {
    g_reportEnabled = 0;
    camera.queueFetch({DEV_OK, Reference(), 0});
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(g_testStatus.load(), 1);
}

using CameraSelfTestDeathTest = CameraSelfTest;

TEST_F(CameraSelfTestDeathTest, AnUncreatableBinFolderEndsTheProgram) {
    // The threadsafe style starts the test program anew for the child process instead of only
    // forking, which is the dependable way when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove_all(dir.file("Bin"));
    // Whether the camera sent a picture or nothing at all.
    for (const std::string& picture : {Reference(), std::string()}) {
        // The reply is queued inside the statement, which runs in the child process, so this
        // process's camera keeps an unchanged queue. The check needs both exit code 1 and the
        // message on standard error.
        EXPECT_EXIT(
            {
                camera.queueFetch({picture.empty() ? 0 : DEV_OK, picture, 0});
                run();
            },
            ::testing::ExitedWithCode(1), "Application Directory or File Structure Not Valid")
            << picture.size() << " bytes received";
    }
}

// The page in a page area.
class CameraPage : public camtest::CameraFixture {
  protected:
    // Registration happens once for the suite, ahead of the first open().
    static void SetUpTestSuite() {
        res::registerAll();
        Host::registerTemplate();
    }
    CameraPage() {
        // Firmware 5 with version 101 gets past the legacy check, which refuses firmware 0 and
        // version 100. The programming tests depend on this.
        g_cameraInfo[0].firmwareVersion = 5;
        g_cameraInfo[0].header.firmwareBuild = 101;
    }
    // The page is closed in the destructor's body, while session, host and page all still exist.
    ~CameraPage() override { host.close(session); }
    void open() { host.open(session, page); }
    bool enabled(int id) {
        // Controls are read on the window thread, through the session.
        return session.onUi([&] { return page.control(id).isEnabled(); });
    }
    std::string status() {
        return session.onUi([&] { return page.control(IDC_L2_STATUS).text(); });
    }
    std::vector<Host::Message> sent() { return host.messages(); }
    std::vector<std::string> boxTexts() {
        std::vector<std::string> texts;
        for (const auto& b : session.record().messageBoxes) texts.push_back(b.text);
        return texts;
    }

    // Declared first and so destroyed last, after the page and the host that use it.
    ui::headless::Session session;
    Host host;
    TAB_LUMO2 page;
};

// These are on while the page is idle and off during a run. The focusing tool and imager registers
// buttons are left out because they stay off in both states.
const int kOnButtons[] = {IDC_L2_RUN_SELF_TESTS, IDC_L2_IMAGE_NOISE_TESTS, IDC_L2_LATENCY_TESTS,
                          IDC_L2_IMAGE_VIEWER, IDC_L2_REPROGRAM_FIRMWARE};

TEST_F(CameraPage, OpensIdleWithTheFocusingToolAndImagerRegistersOff) {
    open();
    EXPECT_EQ(status(), "[ SYSTEM IS IDLE ]");
    EXPECT_FALSE(enabled(IDC_L2_LENS_FOCUSING));
    EXPECT_FALSE(enabled(IDC_L2_IMAGER_REGISTERS));
    for (int id : kOnButtons) EXPECT_TRUE(enabled(id)) << id;
}

TEST_F(CameraPage, RunSelfTestsAsksTheMainDialogAndWatchesTheRun) {
    open();
    session.robot().click(page, IDC_L2_RUN_SELF_TESTS);
    EXPECT_EQ(sent(), (std::vector<Host::Message>{{WM_APP_RUN_SELF_TESTS, 1, 0}}));
    EXPECT_TRUE(g_familyCamera.load());
    for (int id : kOnButtons) EXPECT_FALSE(enabled(id)) << id;
    session.robot().fireTimer(page, 1);
    EXPECT_EQ(status(), "[ PROCESS RUNNING ]");
    // No run is behind this flag; setting it plays the part of one ending. The tick before it
    // found the flag unset and showed the process as running.
    g_testRunEnded = true;
    session.robot().fireTimer(page, 1);
    EXPECT_EQ(status(), "[ SYSTEM IS IDLE ]");
    for (int id : kOnButtons) EXPECT_TRUE(enabled(id)) << id;
    // Switching every button back on after a run would wrongly include these two.
    EXPECT_FALSE(enabled(IDC_L2_LENS_FOCUSING));
    EXPECT_FALSE(enabled(IDC_L2_IMAGER_REGISTERS));
    EXPECT_FALSE(session.onUi([&] { return page.hasTimer(1); }));
}

TEST_F(CameraPage, ImageNoiseTestsGoToTheMainDialog) {
    open();
    session.robot().click(page, IDC_L2_IMAGE_NOISE_TESTS);
    EXPECT_EQ(sent(), (std::vector<Host::Message>{{WM_APP_IMAGE_NOISE_TESTS, 0, 0}}));
    // A noise run ends by g_testLoopEnded, where the self tests end by g_testRunEnded.
    g_testLoopEnded = true;
    session.robot().fireTimer(page, 1);
    EXPECT_TRUE(enabled(IDC_L2_RUN_SELF_TESTS));
}

TEST_F(CameraPage, ProgrammingIsNotStartedWhenCancelledOrForALegacyCamera) {
    struct Case {
        int firmware, version;
        bool refused;
    };
    open();
    // An empty answer stands for a cancelled dialog. Answers are queued before the click, since
    // the click is what opens the dialog.
    session.robot().answerNextFileDialog(std::nullopt);
    session.robot().click(page, IDC_L2_REPROGRAM_FIRMWARE);
    EXPECT_TRUE(boxTexts().empty());
    // Either number is enough to refuse: firmware 0 despite version 104, and version 100 despite
    // firmware 5.
    for (const Case& c : {Case{0, 104, true}, Case{5, 100, true}}) {
        g_cameraInfo[0].firmwareVersion = c.firmware;
        g_cameraInfo[0].header.firmwareBuild = c.version;
        session.robot().answerNextFileDialog(dir.file("camera.ldr"));
        session.robot().click(page, IDC_L2_REPROGRAM_FIRMWARE);
        EXPECT_EQ(boxTexts().back(), "Error:  Programming aborted (legacy protocol device?).");
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(camera.reprogrammed.empty());
}

TEST_F(CameraPage, ASuccessfulProgrammingAsksForTheReconnection) {
    open();
    session.robot().answerNextFileDialog(dir.file("camera.ldr"));
    session.robot().click(page, IDC_L2_REPROGRAM_FIRMWARE);
    EXPECT_EQ(boxTexts().back().substr(0, 20), "Do not interrupt pro");
    // The status turns 1 while the test waits. The timer is fired only after that, because an
    // earlier tick would find the programming unfinished.
    ASSERT_TRUE(session.robot().waitUntil([&] { return page.m_programmingStatus.load() == 1; }));
    session.robot().fireTimer(page, 1);
    EXPECT_EQ(sent(),
              (std::vector<Host::Message>{{WM_APP_CAMERA_PROGRAMMING, 1, 0}, {WM_APP_REINIT_DEVICE, 1, 0}}));
    EXPECT_EQ(camera.reprogrammed, (std::vector<std::string>{dir.file("camera.ldr")}));
    EXPECT_EQ(status(), "[ SYSTEM IS IDLE ]");
}

TEST_F(CameraPage, AFailedProgrammingIsReportedAndFreesTheWindow) {
    camera.reprogramResult = 0;
    // The delay keeps the programming going long enough for the first tick to find it unfinished;
    // without it the status could already be -1 by then.
    camera.reprogramDelayMs = 100;
    open();
    session.robot().answerNextFileDialog(dir.file("camera.ldr"));
    session.robot().click(page, IDC_L2_REPROGRAM_FIRMWARE);
    session.robot().fireTimer(page, 1);  // still programming
    EXPECT_EQ(status(), "[ PROGRAMMING ]");
    ASSERT_TRUE(session.robot().waitUntil([&] { return page.m_programmingStatus.load() == -1; }));
    session.robot().fireTimer(page, 1);
    EXPECT_EQ(boxTexts().back(), "Error: Error programming device.");
    EXPECT_NE(driverLog().find("Stand-in camera failure"), std::string::npos);
    // The reconnection is asked for after a failure too, not only after a success.
    EXPECT_EQ(sent().back(), (Host::Message{WM_APP_REINIT_DEVICE, 1, 0}));
    for (int id : kOnButtons) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(session.onUi([&] { return page.hasTimer(1); }));
}

}  // namespace
