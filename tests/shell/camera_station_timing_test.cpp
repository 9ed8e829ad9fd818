// The camera tools end to end over a simulated camera on a pseudo-terminal, from the camera
// page of the standard mode: the self test on the camera's test pattern, firmware programming
// and the reconnection after it, the viewer's single picture, the image noise run, the imager
// registers and the latency test. The search and the transfers hang on the camera answering
// within the device core's reply windows, so these are timing tests.
#include <algorithm>
#include <map>

#include "app/shared/StatusLines.h"
#include "cameratools/focus/DLG_LUMO2_Focus.h"
#include "cameratools/imager/DLG_imagerRegisters.h"
#include "cameratools/imager/ImagerRegister.h"
#include "cameratools/noise/DLG_ImageNoiseTests.h"
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "res/ids/CameraIds.h"
#include "res/ids/TrackerTestIds.h"
#include "stations/trackertests/DLG_Latency.h"
#include "tests/shell/CameraStationFixture.h"
#include "tests/support/bitmapfiles.h"
#include "ui/draw/Bitmap.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string bytesText(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// The imager's test pattern as the camera keeps it while the self test runs.
const std::map<int, uint16_t> kPattern = {{0x07, 0x0042}, {0x32, 85}};

// An 8-bit frame of the camera with the pattern, 64 x 32 pixels, its pixels from byte 1078.
std::vector<uint8_t> noiseFrame() {
    return sim::SimCamera::bitmap(64, 32, 1, kPattern);
}

// A file as a transfer leaves it: the camera's bytes, then the padding of the last XMODEM block
// (the device core hands on whole blocks). Compared without printing the bytes.
::testing::AssertionResult heldAsSent(const std::string& got, const std::string& sent) {
    const std::size_t blocks = (sent.size() + 1023) / 1024 * 1024;
    if (got.size() == blocks && got.compare(0, sent.size(), sent) == 0) return ::testing::AssertionSuccess();
    const auto at = std::mismatch(got.begin(), got.end(), sent.begin(), sent.end()).first - got.begin();
    return ::testing::AssertionFailure() << got.size() << " bytes for " << sent.size() << " sent (" << blocks
                                         << " in whole blocks), first difference at " << at;
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TB_SOURCE_DIR) + "/tests/data/camera/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A firmware file: the extended linear address 0, one data record and the end.
constexpr char kFirmware[] = ":020000040000FA\n:0400000001020304F2\n:00000001FF\n";

}  // namespace

class CameraStationTest : public CameraStationFixture {
  protected:
    // Waits for the page's run to end: the main dialog's result in line 3 and its timer stopped.
    std::string runSelfTests() {
        session.robot().click(page(), IDC_L2_RUN_SELF_TESTS);
        EXPECT_TRUE(session.robot().waitUntil(
            [&] { return line(3).rfind("FINAL RESULT", 0) == 0 && !onUi([&] { return dlg->hasTimer(1); }); },
            std::chrono::seconds(60)));
        session.robot().settle();
        return line(3);
    }
    // The page's own timer sees the end of the run and brings its buttons back.
    bool pageIdle() {
        return session.robot().waitUntil([&] {
            return onUi([&] { return page().m_statusText == "[ SYSTEM IS IDLE ]" && !page().hasTimer(1); });
        });
    }
};

TEST_F(CameraStationTest, TheSelfTestSeesThePatternPassAndKeepsThePicture) {
    connectCamera();
    EXPECT_FALSE(enabled(IDC_L2_LENS_FOCUSING, page()));
    EXPECT_FALSE(enabled(IDC_L2_IMAGER_REGISTERS, page()));

    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS PASSED");
    EXPECT_EQ(g_statusLines.get(5), "CAMERA SELF-TESTS PASSED");
    EXPECT_EQ(g_testStatus.load(), 1);
    // The pattern on, then normal output again.
    EXPECT_EQ(operations(70), (std::vector<std::vector<uint16_t>>{
                                  {0x07, 0x0042, 0, 0, 0, 0, 0},
                                  {0x32, 85, 0, 0, 0, 0, 0},
                                  {0x07, 0x0002, 0, 0, 0, 0, 0},
                                  {0x32, 0, 0, 0, 0, 0, 0},
                              }));
    const auto requests = operations(92);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(requests[0].begin(), requests[0].begin() + 6),
              (std::vector<uint16_t>{255, 0, 0, 200, 160, 1}));
    EXPECT_TRUE(
        heldAsSent(file("Bin/test_image.bmp"), bytesText(sim::SimCamera::bitmap(200, 160, 1, kPattern))));
    const std::string report = file("Data/SelfTestReport.txt");
    EXPECT_TRUE(contains(report,
                         "\nInitializing Camera Self-Tests...\n>>FULL CAMERA CHECK\n"
                         ">>Total Invalid Bytes = [0]\n>>CAMERA SELF-TESTS PASSED\n"))
        << report;

    EXPECT_TRUE(pageIdle());
    for (int id : {IDC_L2_RUN_SELF_TESTS, IDC_L2_IMAGE_VIEWER, IDC_L2_IMAGE_NOISE_TESTS,
                   IDC_L2_REPROGRAM_FIRMWARE, IDC_L2_LATENCY_TESTS})
        EXPECT_TRUE(enabled(id, page())) << id;
    EXPECT_FALSE(enabled(IDC_L2_LENS_FOCUSING, page()));
    EXPECT_FALSE(enabled(IDC_L2_IMAGER_REGISTERS, page()));
}

TEST_F(CameraStationTest, TheSelfTestChecksTheExpectedVersions) {
    connectCamera();
    // The simulated camera: firmware version (its sub-build) 17, device version 104.
    struct Case {
        int firmware, version;
        const char* status;
    };
    for (const Case& c : {Case{17, 104, "CAMERA SELF-TESTS PASSED"},
                          Case{5, -1, "CAMERA SELF-TESTS FAILED: Camera firmware revision does not match"},
                          Case{-1, 103, "CAMERA SELF-TESTS FAILED: Camera device version does not match"}}) {
        g_expectedCameraFirmware = c.firmware;
        g_expectedCameraVersion = c.version;
        runSelfTests();
        EXPECT_EQ(g_statusLines.get(5), c.status) << c.firmware << " " << c.version;
        EXPECT_TRUE(contains(file("Data/SelfTestReport.txt"), std::string(">>") + c.status + "\n"));
        ASSERT_TRUE(pageIdle());
    }
}

TEST_F(CameraStationTest, ADifferingPixelOrNoPictureFailsTheSelfTest) {
    connectCamera();
    // The pattern with one pixel of the top row changed (the file's last row): its blue, green
    // and red in the display's format. The comparison covers as many bytes of that format as the
    // camera sent, from the top.
    std::vector<uint8_t> changed = sim::SimCamera::bitmap(200, 160, 1, kPattern);
    changed[1078 + 159 * 200 + 50] = 100;
    camera([&](sim::SimCamera& s) {
        s.queuePicture(changed);
        return 0;
    });
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    EXPECT_EQ(g_statusLines.get(5), "CAMERA SELF-TESTS FAILED");
    EXPECT_TRUE(contains(file("Data/SelfTestReport.txt"), ">>Total Invalid Bytes = [3]\n"));
    ASSERT_TRUE(pageIdle());

    // The camera refuses the picture: nothing received.
    camera([](sim::SimCamera& s) {
        s.faults().errorFor[92] = 4;
        return 0;
    });
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    EXPECT_TRUE(contains(file("Data/SelfTestReport.txt"), ">>Total Invalid Bytes = [999]\n"));
    EXPECT_EQ(g_statusLines.get(10), "Errors Were Generated (See DriverErrorLog.txt)");
    EXPECT_TRUE(contains(file("Data/DriverErrorLog.txt"), "Unable to get image from"));
    // The pattern went off again on both runs.
    const auto writes = operations(70);
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(writes[6][1], 0x0002);
}

TEST_F(CameraStationTest, ASuccessfulProgrammingLeavesTheFileInTheCameraAndReconnects) {
    connectCamera();
    const std::string path = work.write("camera.ldr", kFirmware);
    session.robot().answerNextFileDialog(path);
    session.robot().click(page(), IDC_L2_REPROGRAM_FIRMWARE);
    EXPECT_TRUE(boxShown(
        "Do not interrupt process while camera is being programmed...\n\nNote: Various settings such as "
        "exposure will be reset to \nfactory defaults during this process."));

    // The reconnection brings the chooser back.
    DLG_DeviceSelection* c = chooser(std::chrono::milliseconds(60000));
    ASSERT_NE(c, nullptr);
    const std::vector<uint8_t> received = camera([](sim::SimCamera& s) { return s.received(); });
    EXPECT_EQ(bytesText(received).substr(0, sizeof kFirmware - 1), kFirmware);
    EXPECT_EQ(operations(81).size(), 1u);
    EXPECT_FALSE(boxShown("Error: Error programming device.")) << file("Data/DriverErrorLog.txt");
    choose(*c, 0);
    EXPECT_EQ(activePage(), &dlg->m_lumo2Page);
    EXPECT_TRUE(onUi([&] { return dlg->isWindowEnabled(); }));
    EXPECT_EQ(caption(IDC_CONNECT), "Disconnect");
}

TEST_F(CameraStationTest, AProgrammingTheLibraryRefusesIsReportedAndFreesTheWindow) {
    // Device version 101 passes the page's gate; the library speaks to builds 102 and later only.
    connectCamera(101);
    session.robot().answerNextFileDialog(work.write("camera.ldr", kFirmware));
    session.robot().click(page(), IDC_L2_REPROGRAM_FIRMWARE);
    DLG_DeviceSelection* c = chooser(std::chrono::milliseconds(60000));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(boxShown("Error: Error programming device."));
    EXPECT_TRUE(contains(file("Data/DriverErrorLog.txt"), "Operation not supported"))
        << file("Data/DriverErrorLog.txt");
    EXPECT_TRUE(operations(80).empty());
    choose(*c, 0);
    EXPECT_TRUE(onUi([&] { return dlg->isWindowEnabled(); }));
    EXPECT_TRUE(enabled(IDC_L2_REPROGRAM_FIRMWARE, page()));
}

TEST_F(CameraStationTest, TheViewerShowsOneJpegFrameScaledForDisplay) {
    connectCamera();
    const std::string jpeg = fixture("halves_grey.jpg");
    ASSERT_FALSE(jpeg.empty());
    camera([&](sim::SimCamera& s) {
        s.queuePicture(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
        return 0;
    });
    session.robot().click(page(), IDC_L2_IMAGE_VIEWER);
    DLG_ImageViewer* viewer = modal<DLG_ImageViewer>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(onUi([&] { return viewer->m_statusText; }), ":: SYSTEM IS IDLE ::");
    session.robot().click(*viewer, IDC_IV_SINGLE);
    EXPECT_EQ(onUi([&] { return viewer->m_statusText; }), ":: IMAGE LOADED ::");

    const auto requests = operations(92);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(requests[0].begin(), requests[0].begin() + 6),
              (std::vector<uint16_t>{75, 0, 0, 1280, 1024, 4}));
    EXPECT_TRUE(heldAsSent(file("Data/Images/fromCamera.jpg"), jpeg));
    const std::optional<ui::Bitmap> shown = tbtest::LoadBmp(work.file("Data/Images/toDisplay.bmp"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), 326);
    EXPECT_EQ(shown->height(), 256);
    EXPECT_NEAR(shown->pixel(80, 128).r, 40, 8);
    EXPECT_NEAR(shown->pixel(245, 128).r, 200, 8);

    session.robot().click(*viewer, IDC_IV_CLOSE);
    EXPECT_TRUE(backOnMainDialog());
}

TEST_F(CameraStationTest, TheViewerKeepsFetchingUntilStoppedAndClosesMidFetch) {
    connectCamera();
    const std::string jpeg = fixture("halves_grey.jpg");
    camera([&](sim::SimCamera& s) {
        for (int i = 0; i < 40; ++i) s.queuePicture(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
        return 0;
    });
    session.robot().click(page(), IDC_L2_IMAGE_VIEWER);
    DLG_ImageViewer* viewer = modal<DLG_ImageViewer>();
    ASSERT_NE(viewer, nullptr);
    auto pictures = [&] { return onUi([&] { return viewer->control(IDC_IV_PICTURE).bitmapCount(); }); };
    session.robot().type(*viewer, IDC_IV_SHUTTER, "5");
    session.robot().click(*viewer, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return pictures() >= 3; }, std::chrono::seconds(30)));
    session.robot().click(*viewer, IDC_IV_CONTINUOUS);  // stop; the timer finishes it
    EXPECT_TRUE(session.robot().waitUntil(
        [&] { return onUi([&] { return viewer->m_statusText; }) == ":: SYSTEM IS IDLE ::"; },
        std::chrono::seconds(20)));
    const std::size_t fetched = operations(92).size();
    EXPECT_TRUE(enabled(IDC_IV_SINGLE, *viewer));

    // Again, and Close while the worker is inside a fetch: the dialog ends after the worker.
    session.robot().click(*viewer, IDC_IV_CONTINUOUS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return operations(92).size() > fetched; }));
    session.robot().click(*viewer, IDC_IV_CLOSE);
    EXPECT_TRUE(backOnMainDialog());
    // The camera still answers the page afterwards.
    session.robot().click(page(), IDC_L2_IMAGE_VIEWER);
    viewer = modal<DLG_ImageViewer>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(onUi([&] { return viewer->m_statusText; }), ":: SYSTEM IS IDLE ::");
    session.robot().click(*viewer, IDC_IV_CLOSE);
    EXPECT_TRUE(backOnMainDialog());
}

TEST_F(CameraStationTest, TheNoiseRunComparesTwoFramesAndEndsOnTheMainDialog) {
    connectCamera();
    const std::vector<uint8_t> one = noiseFrame();
    std::vector<uint8_t> two = one;
    for (int i = 0; i < 5; ++i) two[1078 + 100 * i] = static_cast<uint8_t>(two[1078 + 100 * i] + 3);
    camera([&](sim::SimCamera& s) {
        s.queuePicture(one);
        s.queuePicture(two);
        return 0;
    });
    session.robot().click(page(), IDC_L2_IMAGE_NOISE_TESTS);
    DLG_ImageNoiseTests* noise = modal<DLG_ImageNoiseTests>();
    ASSERT_NE(noise, nullptr);
    session.robot().click(*noise, IDC_NT_RUN_TESTS);
    EXPECT_EQ(g_noiseTestsStarted.load(), 1);
    EXPECT_EQ(line(3), "RUNNING TESTS...");
    EXPECT_TRUE(enabled(IDC_CANCEL_TESTS));
    EXPECT_FALSE(enabled(IDC_CONNECT));

    ASSERT_TRUE(session.robot().waitUntil([&] { return state() == 1; }, std::chrono::seconds(60)));
    session.robot().settle();
    EXPECT_EQ(line(17), "FINAL RESULT: Tests Passed");
    EXPECT_EQ(line(8), "Quantatative Error (Img1 -vs- Img2): 15");
    EXPECT_EQ(line(3), "TESTS COMPLETE");
    EXPECT_EQ(g_testStatus.load(), 1);
    EXPECT_EQ(g_failureCount.load(), 0);
    EXPECT_TRUE(heldAsSent(file("Data/Images/Image001.bmp"), bytesText(one)));
    EXPECT_TRUE(heldAsSent(file("Data/Images/Image002.bmp"), bytesText(two)));
    const std::string results = file("Data/Images/imgNoiseResults.txt");
    EXPECT_TRUE(contains(results, "Pixels with 0 Difference (Magnitude) = 3013\n")) << results;
    EXPECT_TRUE(contains(results, "Pixels with 3 Difference (Magnitude) = 5\n")) << results;
    EXPECT_TRUE(contains(results, "\nImage sizes were 4096 4096 0 \n")) << results;
    const auto requests = operations(92);
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests)
        EXPECT_EQ(std::vector<uint16_t>(r.begin(), r.begin() + 6),
                  (std::vector<uint16_t>{255, 0, 0, 1280, 1024, 3}));
    EXPECT_TRUE(pageIdle());
}

TEST_F(CameraStationTest, ASingleFrameRunStoresOneFrameAndComparesNothing) {
    connectCamera();
    camera([&](sim::SimCamera& s) {
        s.queuePicture(noiseFrame());
        return 0;
    });
    session.robot().click(page(), IDC_L2_IMAGE_NOISE_TESTS);
    DLG_ImageNoiseTests* noise = modal<DLG_ImageNoiseTests>();
    ASSERT_NE(noise, nullptr);
    session.robot().click(*noise, IDC_NT_TAKE_SINGLE);
    session.robot().click(*noise, IDC_NT_RUN_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return state() == 1; }, std::chrono::seconds(60)));
    session.robot().settle();
    EXPECT_EQ(g_testStatus.load(), 2);
    EXPECT_EQ(g_failureCount.load(), 0);
    EXPECT_EQ(line(3), "TESTS COMPLETE");
    EXPECT_EQ(line(17), "");
    EXPECT_TRUE(heldAsSent(file("Data/Images/Image001.bmp"), bytesText(noiseFrame())));
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/Images/Image002.bmp")));
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/Images/imgNoiseResults.txt")));
    EXPECT_EQ(operations(92).size(), 1u);
}

TEST_F(CameraStationTest, FramesABlockApartInLengthEndTheNoiseRunFailed) {
    connectCamera();
    // The transfer hands on whole blocks: lengths differ by 1024 bytes, more than 1000.
    camera([&](sim::SimCamera& s) {
        s.queuePicture(noiseFrame());
        s.queuePicture(sim::SimCamera::bitmap(64, 48, 1, kPattern));
        return 0;
    });
    session.robot().click(page(), IDC_L2_IMAGE_NOISE_TESTS);
    DLG_ImageNoiseTests* noise = modal<DLG_ImageNoiseTests>();
    ASSERT_NE(noise, nullptr);
    session.robot().click(*noise, IDC_NT_COMPARE_THREE);
    session.robot().click(*noise, IDC_NT_RUN_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return state() == 1; }, std::chrono::seconds(60)));
    session.robot().settle();
    EXPECT_EQ(line(10), "Images Different Sizes.");
    EXPECT_EQ(line(11), "Sizes Very Different Aborting Further Tests...");
    EXPECT_EQ(line(17), "TESTS FAILED");
    EXPECT_EQ(g_testStatus.load(), 0);
    EXPECT_EQ(g_failureCount.load(), 1);
    EXPECT_EQ(operations(92).size(), 2u);  // no third frame
    EXPECT_TRUE(std::filesystem::exists(work.file("Data/Images/Image001.bmp")));
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/Images/Image002.bmp")));
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/Images/imgNoiseResults.txt")));
}

TEST_F(CameraStationTest, CancelDuringTheFirstFrameEndsTheNoiseRunBeforeAnythingIsStored) {
    connectCamera();
    // A frame long enough on the line (about 90 KB) to press Cancel while it comes.
    camera([&](sim::SimCamera& s) {
        s.queuePicture(sim::SimCamera::bitmap(300, 300, 1, kPattern));
        s.queuePicture(noiseFrame());
        return 0;
    });
    session.robot().click(page(), IDC_L2_IMAGE_NOISE_TESTS);
    DLG_ImageNoiseTests* noise = modal<DLG_ImageNoiseTests>();
    ASSERT_NE(noise, nullptr);
    session.robot().click(*noise, IDC_NT_RUN_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return !operations(92).empty(); }));
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return state() == 1; }, std::chrono::seconds(60)));
    session.robot().settle();
    EXPECT_EQ(line(3), "TESTS CANCELLED BY USER");
    EXPECT_EQ(operations(92).size(), 1u);  // no second frame
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/Images/Image001.bmp")));
    EXPECT_TRUE(pageIdle());
}

TEST_F(CameraStationTest, TheImagerRegistersAreReadInTheirOrder) {
    connectCamera();
    camera([](sim::SimCamera& s) {
        s.setImagerRegister(0x00, 0x0AB1);
        s.setImagerRegister(0xF1, 0x0001);
        return 0;
    });
    // The page keeps the button disabled: a user cannot click it, the command still opens it.
    EXPECT_THROW(session.robot().click(page(), IDC_L2_IMAGER_REGISTERS), ui::headless::RobotError);
    dispatch(page(), IDC_L2_IMAGER_REGISTERS);
    DLG_imagerRegisters* registers = modal<DLG_imagerRegisters>();
    ASSERT_NE(registers, nullptr);

    std::vector<uint16_t> expected, read;
    for (const ImagerRegister& r : ImagerRegisterTable()) expected.push_back(r.number);
    for (const auto& words : operations(71)) read.push_back(words[0]);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(onUi([&] { return registers->control(kImagerRegisterEditIds[0]).text(); }), "0x0AB1");
    EXPECT_EQ(onUi([&] { return registers->control(kImagerRegisterEditIds[26]).text(); }), "0x0001");
    EXPECT_EQ(onUi([&] { return registers->control(kImagerRegisterEditIds[7]).text(); }), "0x0000");

    // Escape reads them again; a read the camera refuses keeps the value shown.
    camera([](sim::SimCamera& s) {
        s.setImagerRegister(0x00, 0x1234);
        s.faults().errorFor[71] = 3;
        return 0;
    });
    session.robot().pressEscape(*registers);
    EXPECT_EQ(operations(71).size(), 54u);
    EXPECT_EQ(onUi([&] { return registers->control(kImagerRegisterEditIds[0]).text(); }), "0x0AB1");
    camera([](sim::SimCamera& s) {
        s.faults().errorFor.clear();
        return 0;
    });
    session.robot().closeBox(*registers);
    EXPECT_EQ(onUi([&] { return registers->control(kImagerRegisterEditIds[0]).text(); }), "0x1234");

    session.robot().click(*registers, IDC_IR_CLOSE);
    EXPECT_TRUE(backOnMainDialog());
}

TEST_F(CameraStationTest, TheLatencyButtonTimesTheCamera) {
    connectCamera();
    session.robot().click(page(), IDC_L2_LATENCY_TESTS);
    DLG_Latency* latency = modal<DLG_Latency>();
    ASSERT_NE(latency, nullptr);
    ASSERT_TRUE(session.robot().waitUntil(
        [&] { return onUi([&] { return latency->stats().counter(); }) >= 5; }, std::chrono::seconds(30)));
    EXPECT_EQ(onUi([&] { return latency->control(IDC_LT_CAMERA_FIRST + 4).text(); }), "0");
    EXPECT_GT(std::atoi(onUi([&] { return latency->control(IDC_LT_CAMERA_FIRST + 3).text(); }).c_str()), 0);
    session.robot().click(*latency, IDC_LT_DONE);
    EXPECT_TRUE(backOnMainDialog());
}

class FocusOverTheCamera : public CameraStationTest {
  protected:
    // Opens the focusing tool through its disabled button and starts the procedure.
    DLG_LUMO2_Focus* startProcedure(const std::vector<sim::CameraReplyValues>& measurement, int radio) {
        camera([&](sim::SimCamera& s) {
            s.queueMeasurement(measurement);
            return 0;
        });
        EXPECT_THROW(session.robot().click(page(), IDC_L2_LENS_FOCUSING), ui::headless::RobotError);
        dispatch(page(), IDC_L2_LENS_FOCUSING);
        DLG_LUMO2_Focus* focus = modal<DLG_LUMO2_Focus>();
        if (focus) session.robot().click(*focus, radio);
        return focus;
    }
    std::string text(ui::Window& w, int id) {
        return onUi([&] { return w.control(id).text(); });
    }
    bool showsStatus(ui::Window& w, const std::string& status) {
        return session.robot().waitUntil([&] { return text(w, IDC_FT_STATUS) == status; },
                                         std::chrono::seconds(20));
    }
    // The starts the camera heard: their words after the code, as many as each carried.
    std::vector<std::vector<uint16_t>> starts() {
        return camera([](sim::SimCamera& s) {
            std::vector<std::vector<uint16_t>> out;
            for (const sim::CameraOperation& op : s.operations())
                if (op.words[0] == 6) out.emplace_back(op.words.begin() + 1, op.words.begin() + op.wordCount);
            return out;
        });
    }
    // DONE: the tool ends once its worker has (the click returns while it waits, serving).
    void done(DLG_LUMO2_Focus& focus) {
        session.robot().click(focus, IDC_FT_DONE);
        EXPECT_TRUE(backOnMainDialog());
    }
};

TEST_F(FocusOverTheCamera, TheVisibleProcedureCountsTheTargetsTheCameraSees) {
    connectCamera();
    // One final record: 22 targets, gain 14 and shutter 2 ms (x 1000).
    DLG_LUMO2_Focus* focus = startProcedure({{0, 22, 0, 14000, 2000}}, IDC_FT_VISIBLE);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(showsStatus(*focus, "100% Of Targets Specified Seen."));
    EXPECT_EQ(text(*focus, IDC_FT_TARGET_COUNT), "TARGET COUNT: 22");
    EXPECT_EQ(text(*focus, IDC_FT_GAIN), "GAIN: 14.0");
    EXPECT_EQ(text(*focus, IDC_FT_SHUTTER), "SHUTTER SPEED: 2.0");
    EXPECT_EQ(text(*focus, IDC_FT_EXPOSURE_TYPE), "EXPOSURE TYPE: 2 (Auto)");
    done(*focus);
    const auto s = starts();
    ASSERT_FALSE(s.empty());
    for (const auto& words : s) EXPECT_EQ(words, (std::vector<uint16_t>{10}));
}

TEST_F(FocusOverTheCamera, TheIrProcedureAveragesTheAreasAfterTheFirstRead) {
    connectCamera();
    // Working records with one area each (the first read's is not counted), then the final
    // record with twice the two targets.
    DLG_LUMO2_Focus* focus = startProcedure(
        {{101, 0, 0, 0, 50}, {101, 0, 0, 0, 11}, {101, 0, 0, 0, 13}, {0, 4, 0, 1000, 3000}}, IDC_FT_IR);
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(session.robot().waitUntil([&] { return text(*focus, IDC_FT_AVG_AREA) == "AVG AREA: 12.00"; },
                                          std::chrono::seconds(20)))
        << text(*focus, IDC_FT_AVG_AREA);
    EXPECT_TRUE(showsStatus(*focus, "FOCUS CAMERA NOW"));
    EXPECT_EQ(text(*focus, IDC_FT_TARGET_COUNT), "TARGET COUNT: 2");
    EXPECT_EQ(text(*focus, IDC_FT_EXPOSURE_TYPE), "EXPOSURE TYPE: 10 (Manual)");
    EXPECT_EQ(text(*focus, IDC_FT_TARGETS_IN_GRID), "VALID TARGETS IN GRID: 20");
    done(*focus);
    const auto s = starts();
    ASSERT_FALSE(s.empty());
    for (const auto& words : s) EXPECT_EQ(words, (std::vector<uint16_t>{40, 1}));
}
