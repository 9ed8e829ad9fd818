// The image noise run over a stand-in camera: frames built in code with chosen differences and
// lengths, the files and status lines the run leaves, its end status, cancelling; and the
// set-up dialog that starts it on a worker of its own.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "cameratools/noise/DLG_ImageNoiseTests.h"
#include "cameratools/noise/NoiseTestThread.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"

namespace {

using camtest::Fetch;
using camtest::ImageRequest;

// Drives the noise run from end to end: frames queued in the camera are fetched, stored, compared
// and judged. Most run tests call the thread procedure directly, so it has returned before
// anything is checked. The outcome is read from the shared status lines, the files under
// Data/Images and the global g_testStatus. The dialog tests add a modal session on top of the same
// fixture, and there the run goes on by itself after the dialog has closed, so they wait on the
// global flags. Frames must be queued before a run starts.
constexpr std::size_t kHeader = 1078;

// An 8-bit frame: a header of its own bytes, then pixels of one value.
std::string Frame(std::size_t pixels, unsigned char value = 60, unsigned char headerByte = 7) {
    return std::string(kHeader, static_cast<char>(headerByte)) +
           std::string(pixels, static_cast<char>(value));
}

// A frame whose first `count` pixels are `delta` brighter than Frame(pixels).
std::string Brighter(std::size_t pixels, std::size_t count, int delta, unsigned char value = 20) {
    std::string f = Frame(pixels, value);
    // The sum is cut to one byte, so value + delta has to stay within 255 for the pixel to be
    // brighter by exactly delta.
    for (std::size_t i = 0; i < count; ++i) f[kHeader + i] = static_cast<char>(value + delta);
    return f;
}

class NoiseRun : public camtest::CameraFixture {
  protected:
    NoiseRun() {
        // These are globals that outlive a test, so each test starts by setting them again;
        // otherwise a count or status left by the test before would decide the result.
        g_noiseImageCount = 2;
        g_subsampleRate = 3;
        g_testStatus = 0;
    }
    void queue(std::initializer_list<std::string> frames) {
        // Queues one successful answer for each frame, in the order in which the run is to receive
        // them.
        for (const std::string& f : frames) camera.queueFetch({DEV_OK, f, 0});
    }
    std::string line(int n) const { return g_statusLines.get(n); }
    // The pixel bytes of a written file (past its header).
    std::string pixels(const std::string& name) const { return file("Data/Images/" + name).substr(kHeader); }
};

TEST_F(NoiseRun, TwoIdenticalImagesPassWithNothingInAnyBinButZero) {
    const std::string f = Frame(5000);
    queue({f, f});
    // Runs on the test's own thread, so the files and flags can be checked without waiting as soon
    // as it returns.
    NoiseTestThreadProc();
    EXPECT_EQ(g_testStatus.load(), 1);
    EXPECT_TRUE(g_testRunEnded.load());
    EXPECT_EQ(line(3), "TESTS COMPLETE");
    EXPECT_EQ(line(4), "Image One Saved to 'Image001.bmp'.");
    EXPECT_EQ(line(5), "Image Two Saved to 'Image002.bmp'.");
    EXPECT_EQ(line(8), "Quantatative Error (Img1 -vs- Img2): 0");
    EXPECT_EQ(line(17), "FINAL RESULT: Tests Passed");
    EXPECT_EQ(line(9), "Resulting image(s) saved to 'Tollbench/Data/Images' directory.");
    EXPECT_EQ(camera.imageRequests(), (std::vector<ImageRequest>{{0, 0, 1280, 1024, 255, 3, 2, 5000000},
                                                                 {0, 0, 1280, 1024, 255, 3, 2, 5000000}}));
    EXPECT_EQ(file("Data/Images/Image001.bmp"), f);
    EXPECT_EQ(file("Data/Images/Image002.bmp"), f);
    EXPECT_FALSE(exists("Data/Images/Image003.bmp"));
    const std::string results = file("Data/Images/imgNoiseResults.txt");
    EXPECT_NE(results.find("Pixels with 0 Difference (Magnitude) = 5000\n"), std::string::npos);
    EXPECT_NE(results.find("Pixels with 1 Difference (Magnitude) = 0\n"), std::string::npos);
    // 1078 header bytes and 5000 pixels make 6078. The third size is 0 because a two-image run
    // takes no third image.
    EXPECT_NE(results.find("\nImage sizes were 6078 6078 0 \n"), std::string::npos);
    // With equal pixels the inverted images are 255 throughout, and the two centred on 128 are
    // 0x80.
    EXPECT_EQ(pixels("noiseImage02.bmp"), std::string(5000, '\xFF'));
    EXPECT_EQ(pixels("noiseImage06.bmp"), std::string(5000, '\xFF'));
    EXPECT_EQ(pixels("noiseImage03.bmp"), std::string(5000, '\x80'));
    EXPECT_EQ(pixels("noiseImage04.bmp"), std::string(5000, '\x80'));
    EXPECT_EQ(file("Data/Images/noiseImage01.bmp"), f);
    // The fifth difference image needs image three, so a run of two leaves it out.
    EXPECT_FALSE(exists("Data/Images/noiseImage05.bmp"));
}

TEST_F(NoiseRun, TheLimitIsExclusive) {
    struct Case {
        int lastDelta;  // 1960 pixels differ by 255, one more by this
        int status;
        const char* result;
    };
    // 1960 x 255 is 499,800, so the last pixel brings the sum to 499,999 or to exactly 500,000.
    // The second must fail.
    for (const Case& c :
         {Case{199, 1, "FINAL RESULT: Tests Passed"}, Case{200, 0, "FINAL RESULT: Tests Failed"}}) {
        std::string two = Brighter(3000, 1960, 255, 0);
        // The first pixel after the 1960 bright ones; both frames are 0 there until it is set.
        two[kHeader + 1960] = static_cast<char>(c.lastDelta);
        queue({Frame(3000, 0), two});
        NoiseTestThreadProc();
        EXPECT_EQ(line(8),
                  "Quantatative Error (Img1 -vs- Img2): " + std::to_string(1960 * 255 + c.lastDelta));
        EXPECT_EQ(line(17), c.result);
        EXPECT_EQ(g_testStatus.load(), c.status);
    }
}

TEST_F(NoiseRun, DifferencesAbove200AreSummedButInNoBinAndHeadersOnlySummed) {
    // Ten pixels go from 20 to 221, a difference of 201, just past the last bin. Three header
    // bytes go from 7 to 9, so the sum is 2010 + 6 = 2016.
    queue({Frame(1000, 20, 7), Brighter(1000, 10, 201, 20).replace(0, 3, "\x09\x09\x09")});
    NoiseTestThreadProc();
    EXPECT_EQ(line(8), "Quantatative Error (Img1 -vs- Img2): " + std::to_string(10 * 201 + 3 * 2));
    const std::string results = file("Data/Images/imgNoiseResults.txt");
    EXPECT_NE(results.find("Pixels with 0 Difference (Magnitude) = 990\n"), std::string::npos);
    // The three header differences of 2 would show up here if headers were put into bins.
    EXPECT_NE(results.find("Pixels with 2 Difference (Magnitude) = 0\n"), std::string::npos);
    // A difference of 201 must not be folded into the last bin.
    EXPECT_NE(results.find("Pixels with 200 Difference (Magnitude) = 0\n"), std::string::npos);
    // The difference image keeps image one's header.
    EXPECT_EQ(file("Data/Images/noiseImage02.bmp").substr(0, kHeader), std::string(kHeader, '\x07'));
}

TEST_F(NoiseRun, ThreeImagesStoreTheThirdAndItsDifferenceImage) {
    g_noiseImageCount = 3;
    const std::string f = Frame(2000);
    queue({f, f, Brighter(2000, 2000, 1, 60)});
    NoiseTestThreadProc();
    EXPECT_EQ(line(6), "Image Three Saved to 'Image003.bmp'.");
    EXPECT_TRUE(exists("Data/Images/Image003.bmp"));
    // Image one has 60 and image three 61, so each pixel is 5 x -1 + 128 = 123.
    EXPECT_EQ(pixels("noiseImage05.bmp"), std::string(2000, static_cast<char>(128 - 5)));
    EXPECT_NE(file("Data/Images/imgNoiseResults.txt").find("Image sizes were 3078 3078 3078 \n"),
              std::string::npos);
    EXPECT_EQ(g_testStatus.load(), 1);
}

TEST_F(NoiseRun, ASingleImageRunStoresOneAndEndsWithStatus2) {
    g_noiseImageCount = 1;
    // A marker text: a run that compares nothing gives no verdict and must leave this line alone.
    g_statusLines.set(17, "as it was");
    queue({Frame(100)});
    NoiseTestThreadProc();
    // Status 2 sets a run without a comparison apart from a pass (1) and a failure (0).
    EXPECT_EQ(g_testStatus.load(), 2);
    EXPECT_EQ(line(17), "as it was");
    EXPECT_EQ(camera.imageRequests().size(), 1u);
    EXPECT_TRUE(exists("Data/Images/Image001.bmp"));
    EXPECT_FALSE(exists("Data/Images/Image002.bmp"));
    EXPECT_FALSE(exists("Data/Images/imgNoiseResults.txt"));
}

TEST_F(NoiseRun, ImagesTwoBytesApartAreComparedOverTheShorter) {
    queue({Frame(1002), Frame(1000)});
    NoiseTestThreadProc();
    EXPECT_EQ(line(10), "Images Different Sizes.");
    EXPECT_EQ(line(11), "Sizes Close, Attempting Image Processing...");
    EXPECT_EQ(line(17), "FINAL RESULT: Tests Passed");
    EXPECT_EQ(g_testStatus.load(), 1);
    // Image one's length; its tail past image two takes each pass's equal value.
    const std::string inverted = file("Data/Images/noiseImage02.bmp");
    ASSERT_EQ(inverted.size(), kHeader + 1002);
    // The last two bytes have no partner in image two, so they count as equal and the inverted
    // image shows 255 there.
    EXPECT_EQ(inverted.substr(inverted.size() - 2), "\xFF\xFF");
}

TEST_F(NoiseRun, ImagesFarApartEndTheRunAsASingleImageThatFailed) {
    g_noiseImageCount = 3;
    // The first two frames are 1001 bytes apart. The third is queued but must not be asked for,
    // which is why two requests are expected below although the count is set to 3.
    queue({Frame(2001), Frame(1000), Frame(1000)});
    NoiseTestThreadProc();
    EXPECT_EQ(line(17), "TESTS FAILED");
    EXPECT_EQ(line(11), "Sizes Very Different Aborting Further Tests...");
    EXPECT_EQ(camera.imageRequests().size(), 2u);
    EXPECT_TRUE(exists("Data/Images/Image001.bmp"));
    // Only image one is kept from such a run, and no comparison file is written.
    EXPECT_FALSE(exists("Data/Images/Image002.bmp"));
    EXPECT_FALSE(exists("Data/Images/imgNoiseResults.txt"));
    EXPECT_EQ(g_testStatus.load(), 0);
    EXPECT_TRUE(g_testRunEnded.load());
}

TEST_F(NoiseRun, AFailedRequestIsLoggedAndAnEmptyImageIsNeitherStoredNorCompared) {
    camera.queueFetch({DEV_OK, Frame(100), 0});
    // The second fetch fails and brings no bytes, so the run is left with one usable image.
    camera.queueFetch({0, "", 0});
    NoiseTestThreadProc();
    EXPECT_NE(driverLog().find("Stand-in camera failure"), std::string::npos);
    EXPECT_EQ(line(5), "");
    EXPECT_FALSE(exists("Data/Images/Image002.bmp"));
    EXPECT_FALSE(exists("Data/Images/imgNoiseResults.txt"));
    EXPECT_EQ(line(3), "TESTS COMPLETE");
    EXPECT_EQ(g_testStatus.load(), 0);  // nothing was compared: not a pass
}

TEST_F(NoiseRun, CancellingDuringAFetchEndsTheRunRightAfterIt) {
    struct Case {
        std::size_t cancelAtRequest;  // the fetch that is under way
        std::size_t requests;         // fetches made in all
    };
    // The first case cancels in the first fetch, so the second is never made. The second cancels
    // in the second fetch, when image one has already arrived.
    for (const Case& c : {Case{1, 1}, Case{2, 2}}) {
        ClearStatusLines(true);
        // The wait below looks for an exact number of requests, so those of the case before have
        // to go first.
        camera.requests.clear();
        camera.lastFetch = {DEV_OK, Frame(100), 200};
        g_testRunEnded = false;
        std::thread run([] { NoiseTestThreadProc(); });
        // Waits until the camera is inside the chosen fetch. Setting the flag earlier could stop
        // the run before that request was made, and the count would be wrong.
        ASSERT_TRUE(camtest::WaitFor(
            [&] { return camera.imageRequests().size() == c.cancelAtRequest && camera.inside == 1; }));
        g_cancelTests = true;
        // The run must have ended before its results are read.
        run.join();
        EXPECT_EQ(line(3), "TESTS CANCELLED BY USER");
        EXPECT_TRUE(g_testLoopEnded.load());
        // A cancelled run reports the end of its loop but not a completed run, so code that waits
        // on g_testRunEnded alone would not see it finish.
        EXPECT_FALSE(g_testRunEnded.load());
        EXPECT_EQ(camera.imageRequests().size(), c.requests);
        // Holds in the second case too: an image already fetched is not stored once the run is
        // cancelled.
        EXPECT_FALSE(exists("Data/Images/Image001.bmp"));
        EXPECT_EQ(line(4), "");  // the status lines were cleared
    }
}

// The set-up dialog.
class NoiseDialog : public NoiseRun {
  protected:
    ~NoiseDialog() override {
        if (dlg && !session.finished()) {
            session.onUi([this] { dlg->endDialog(ui::IDCANCEL); });
            session.robot().waitUntil([this] { return session.finished(); });
        }
        // The run outlives the dialog and still uses the camera, which belongs to the base fixture
        // and is destroyed after this body. So wait for the run to end, unless none was started.
        session.robot().waitUntil([] { return g_testRunEnded.load() || !g_noiseTestsStarted.load(); });
    }
    void open() {
        dlg = std::make_unique<DLG_ImageNoiseTests>();
        // Must be set before the dialog opens, as the note is a message box put up on opening and
        // would otherwise wait for an answer.
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { dlg->doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg->isCreated(); }));
        session.robot().settle();
    }
    int checked(int id) {
        return session.onUi([&] { return dlg->control(id).check(); });
    }
    std::unique_ptr<DLG_ImageNoiseTests> dlg;
    ui::headless::Session session;
};

TEST_F(NoiseDialog, OpensForTwoImagesWithTheCamerasSettingsAndTheNote) {
    g_showInstructions = 1;
    // The count and the started flag are given values that opening has to replace, with 2 and 0,
    // so the checks below cannot pass on leftovers.
    g_noiseImageCount = 3;
    g_noiseTestsStarted = 1;
    camera.config.reg121 = 14000;
    camera.config.exposure = 0.002;
    camera.config.shutterMode = 10;
    open();
    EXPECT_EQ(g_noiseImageCount.load(), 2);
    EXPECT_EQ(g_noiseTestsStarted.load(), 0);
    EXPECT_EQ(checked(IDC_NT_COMPARE_TWO), 1);
    EXPECT_EQ(checked(IDC_NT_SAVE_TO_CAMERA), 1);
    EXPECT_EQ(session.onUi([&] { return dlg->control(IDC_NT_SUBSAMPLE).text(); }), "3");
    // The register value 14000 appears as a gain of 14.0, a factor of 1000. It is compared as a
    // number, so the count of decimals shown does not matter.
    EXPECT_EQ(std::stod(session.onUi([&] { return dlg->control(IDC_NT_GAIN).text(); })), 14.0);
    const auto boxes = session.record().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "CAMERA IMAGER NOISE TEST INSTRUCTIONS");
    EXPECT_EQ(boxes[0].text,
              "Note: Camera Gain, Shutter Speed, Mode and Subsample Rate \nshould be set to the suggested "
              "values to "
              "perform a valid test.");
}

TEST_F(NoiseDialog, RunTestsClosesTheDialogAndTheRunGoesOnAlone) {
    const std::string f = Frame(500);
    queue({f, f, f});
    open();
    session.robot().click(*dlg, IDC_NT_COMPARE_THREE);
    // The click sets the global at once, before Run Tests is pressed.
    EXPECT_EQ(g_noiseImageCount.load(), 3);
    session.robot().type(*dlg, IDC_NT_SUBSAMPLE, "2");
    session.robot().click(*dlg, IDC_NT_RUN_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(g_noiseTestsStarted.load(), 1);
    // The dialog has already closed here, so this waits for the worker, not for the window.
    ASSERT_TRUE(session.robot().waitUntil([] { return g_testRunEnded.load(); }));
    EXPECT_EQ(camera.imageRequests().size(), 3u);
    // The typed 2 replaces the fixture's 3 and reaches the camera with the first request.
    EXPECT_EQ(camera.imageRequests()[0].subsample, 2);
    ASSERT_EQ(camera.configsSent().size(), 1u);
    // The save box is checked when the dialog opens and is not touched here, so the one
    // configuration sent asks for saving.
    EXPECT_EQ(camera.configsSent()[0].save, 1);
    EXPECT_EQ(g_testStatus.load(), 1);
}

TEST_F(NoiseDialog, CancelStartsNothing) {
    open();
    session.robot().click(*dlg, IDC_NT_CANCEL);
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(g_noiseTestsStarted.load(), 0);
    EXPECT_TRUE(camera.imageRequests().empty());
}

TEST_F(NoiseDialog, RunTestsWithoutANumberOfImagesKeepsTheDialog) {
    open();
    // Opening checks the two-image choice, so all three have to be cleared by hand to reach the
    // state without a choice. Controls are changed on the UI side.
    session.onUi([&] {
        for (int id : {IDC_NT_TAKE_SINGLE, IDC_NT_COMPARE_TWO, IDC_NT_COMPARE_THREE})
            dlg->control(id).setCheck(0);
    });
    session.robot().click(*dlg, IDC_NT_RUN_TESTS);
    const auto boxes = session.record().messageBoxes;
    // The last box is the one to look at, since opening the dialog may have put up its note
    // before.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "You must select a number of Images to take");
    EXPECT_EQ(boxes.back().caption, "Invalid Option");
    // The refusal leaves the dialog open with no run started, and the fixture's destructor closes
    // it.
    EXPECT_FALSE(session.finished());
    EXPECT_EQ(g_noiseTestsStarted.load(), 0);
}

}  // namespace
