// Closing the image viewer during continuous grabbing, end to end over the simulated camera on a
// pseudo-terminal: a camera that went dead in a frame's transfer or in its reply, however long
// before, lets the viewer close within a second; a camera that is sending has its frame in
// flight received whole and stored. The close hangs on the machine keeping the transfer's short
// waits, hence the timing label.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cameratools/viewer/DLG_ImageViewer.h"
#include "res/ids/CameraIds.h"
#include "sim/pty/ptyhost.h"
#include "tests/shell/CameraStationFixture.h"
#include "ui/UserInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kReplyBytes = 14;    // the image request's reply: echo, five values, checksum
constexpr int kBlockBytes = 1029;  // STX, number, complement, 1024 data bytes, CRC
constexpr double kCloseBound = 1.0;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TB_SOURCE_DIR) + "/tests/data/camera/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A camera frame of about 20 KB (twenty blocks): the grey halves with a comment segment that
// carries the frame's number, so each frame differs from the others.
Bytes frame(int number) {
    const std::string jpeg = fixture("halves_grey.jpg");
    std::string comment(19000, static_cast<char>('a' + number % 26));
    comment.replace(0, std::to_string(number).size(), std::to_string(number));
    const std::size_t length = comment.size() + 2;
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    const std::string withComment = jpeg.substr(0, 2) + segment + comment + jpeg.substr(2);
    return Bytes(withComment.begin(), withComment.end());
}

class ViewerClose : public CameraStationFixture {
  protected:
    static constexpr int kFrames = 200;

    void SetUp() override {
        connectCamera();
        camera([](sim::SimCamera& c) {
            for (int i = 0; i < kFrames; ++i) c.queuePicture(frame(i));
            return 0;
        });
    }
    // The viewer from the camera page, in continuous mode, once it has shown two frames.
    DLG_ImageViewer* continuousViewer() {
        session.robot().click(page(), IDC_L2_IMAGE_VIEWER);
        DLG_ImageViewer* viewer = modal<DLG_ImageViewer>();
        if (!viewer) return nullptr;
        const std::size_t before = operations(92).size();
        session.robot().click(*viewer, IDC_IV_CONTINUOUS);
        if (!session.robot().waitUntil([&] { return operations(92).size() >= before + 3; },
                                       std::chrono::seconds(30)))
            return nullptr;
        return viewer;
    }
    // When the camera sent its last byte, on the line's clock; 0 while it has not gone dead.
    double silentFrom() {
        double t = 0;
        station->bus().updateFaults(
            0, [&](sim::StationFaults& f) { t = f.silentFrom < 1e299 ? f.silentFrom : 0; });
        return t;
    }
    // Clicks Close as the technician does; the seconds until the main dialog is back.
    double close(DLG_ImageViewer* viewer) {
        const double clicked = sim::PtyHost::now();
        session.context().post([viewer] { ui::input::click(*viewer, IDC_IV_CLOSE); });
        EXPECT_TRUE(backOnMainDialog());
        return sim::PtyHost::now() - clicked;
    }
    // The camera itself again, for the next viewer.
    void revive() {
        station->bus().updateFaults(0, [](sim::StationFaults& f) { f.silentFrom = 1e300; });
    }
};

TEST_F(ViewerClose, ACameraGoneDeadIsNotWaitedForHoweverLongAgo) {
    struct Case {
        const char* where;
        int bytes;  // of its answer to a picture request, before it goes dead
        double secondsBefore;
    };
    const Case cases[] = {
        {"in a block", kReplyBytes + 3 * kBlockBytes + 500, 0.3},
        {"in a block", kReplyBytes + 3 * kBlockBytes + 500, 0.6},
        {"in a block", kReplyBytes + 3 * kBlockBytes + 500, 1.0},
        {"in a block", kReplyBytes + 3 * kBlockBytes + 500, 2.5},
        {"between blocks", kReplyBytes + 5 * kBlockBytes, 1.0},
        // Last: a camera that went dead before its transfer began stays waiting for the request.
        {"in the reply", kReplyBytes / 2, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dead " << c.where << " " << c.secondsBefore << " s before");
        DLG_ImageViewer* viewer = continuousViewer();
        ASSERT_NE(viewer, nullptr);
        camera([&](sim::SimCamera& cam) {
            cam.faults().silentAfterPictureBytes = c.bytes;
            return 0;
        });
        ASSERT_TRUE(session.robot().waitUntil([&] { return silentFrom() > 0; }, std::chrono::seconds(10)));
        const double closeAt = silentFrom() + c.secondsBefore;
        std::this_thread::sleep_for(std::chrono::duration<double>(closeAt - sim::PtyHost::now()));
        EXPECT_LT(close(viewer), kCloseBound);
        revive();
    }
}

TEST_F(ViewerClose, AnAnsweringCameraHasItsFrameInFlightReceivedWhole) {
    DLG_ImageViewer* viewer = continuousViewer();
    ASSERT_NE(viewer, nullptr);
    // In the middle of a frame's transfer: some of its twenty blocks sent, not all.
    ASSERT_TRUE(session.robot().waitUntil(
        [&] {
            const int blocks = camera([](sim::SimCamera& c) { return c.blocksSent(); });
            return blocks % 20 >= 3 && blocks % 20 <= 12;
        },
        std::chrono::seconds(20)));
    const int requested = static_cast<int>(operations(92).size());
    close(viewer);
    EXPECT_EQ(static_cast<int>(operations(92).size()), requested) << "no frame asked for after the close";
    // The last frame asked for, stored as it came (in whole blocks).
    const Bytes sent = frame(requested - 1);
    const std::string stored = file("Data/Images/fromCamera.jpg");
    ASSERT_GE(stored.size(), sent.size());
    EXPECT_TRUE(stored.compare(0, sent.size(), std::string(sent.begin(), sent.end())) == 0);
}

}  // namespace
