// Camera pictures and images over pseudo-terminals, the real serial path: XMODEM at 115200 and
// 460800 with the speed put back whatever happens, the old stream between its marks, images
// sent in both modes. The exchanges' reply time-outs hang on the machine keeping them, hence
// the timing label; detection carries a timing multiplier for a loaded machine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linepeer.h"
#include "sim/stations/camera.h"
#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "tests/devlib/devcore/devcorerig.h"
#include "tests/support/envguard.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The open flags carry the timing multiplier from bit 16 up, so this value asks for a multiplier
// of 2.
constexpr unsigned kLoadedMachine = 2u << 16;

// Each test calls camera() first, because until then no port is registered and ops_ is empty.
// After that a test drives the library through ops_ and cam(), and sets up or inspects the
// simulated camera through withCamera().
class CameraPty : public dctest::PtyOpenRig {
  protected:
    void TearDown() override {
        // The base tear-down goes first, so the line peers are still registered while it runs.
        PtyOpenRig::TearDown();
        platform::resetLinePeers();
    }
    // A camera of the build alone on COM1, found by detection.
    void camera(int build) {
        // The device and the port path must be in place before the open, since detection runs
        // inside it. addPort counts from 1 and devcoreOpen from 0: port 1 here and port 0 below
        // are both COM1.
        station_.bus().addDevice(sim::cameraDevice(0, build));
        ports_.addPort(1, station_.path());
        ASSERT_EQ(devcoreOpen(0, DEVCORE_OPEN_NO_WAKE | kLoadedMachine, nullptr, portStatus_, stationStatus_),
                  1)
            << devcoreLastError();
        ASSERT_GE(devcoreClass(CLASS_CAMERAS).handleCount, 1);
        devcoreGetCameraOps(ops_);
    }
    DeviceHandle* cam() { return &devcoreClass(CLASS_CAMERAS).handles[0]; }
    DeviceRecord* record() { return devcoreClass(CLASS_CAMERAS).devices[0]; }
    void withCamera(const std::function<void(sim::SimCamera&)>& use) { station_.bus().withCamera(0, use); }
    static std::string lastError() { return devcoreLastError(); }

    // Declaration order matters: ini_ and cache_ call noIni_.path() in their initialisers, so the
    // folder must be built before them. Destruction runs in reverse, which ends both guards before
    // the folder goes.
    tbtest::TempDir noIni_;
    tbtest::EnvGuard ini_{"VTPORTS_INI_DIR", noIni_.path()};
    tbtest::EnvGuard cache_{"XDG_CACHE_HOME", noIni_.path()};
    tbtest::ComDir ports_;
    sim::PtyStation station_;
    CameraOps ops_{};
    int portStatus_[DEVCORE_PORT_STATUS_COUNT] = {};
    int stationStatus_[DEVCORE_STATION_COUNT] = {};
};

TEST_F(CameraPty, APictureComesAtBothSpeedsAndTheSpeedComesBack) {
    camera(103);
    const Bytes expected = sim::SimCamera::bitmap(200, 160, 1, {});
    ASSERT_EQ(expected.size(), 33078u);
    for (bool highSpeed : {false, true}) {
        SCOPED_TRACE(highSpeed ? "460800" : "115200");
        withCamera([&](sim::SimCamera& c) { c.queuePicture(expected); });
        record()->camera.highSpeed = highSpeed;
        Bytes buffer(40000);
        int length = 0;
        ASSERT_EQ(ops_.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, 40000, buffer.data(), &length), 1)
            << lastError();
        // The length counts whole 1024-byte blocks. 33078 bytes fill 32 blocks (32768) and 310
        // bytes of one more, so 33 blocks or 33792 bytes are reported, and only the first 33078
        // are compared with the picture.
        EXPECT_EQ(length, 33 * 1024);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 33078), expected);
        EXPECT_EQ(g_devcore.ports[0].baud, 115200);
        std::vector<sim::CameraOperation> heard;
        withCamera([&](sim::SimCamera& c) { heard = c.operations(); });
        ASSERT_FALSE(heard.empty());
        // The picture request is the last operation heard so far, and its word 7 names the
        // transfer mode: 3 at 460800, 2 at 115200.
        EXPECT_EQ(heard.back().words[7], highSpeed ? 3 : 2);
        // The camera has left its transfer and hears the next request at 115200.
        uint8_t sub = 0;
        EXPECT_EQ(ops_.getMemory(cam(), 6, 1, &sub), 1) << "after: " << lastError();
    }
}

TEST_F(CameraPty, FailedPicturesLeaveThePortAt115200) {
    camera(103);
    struct Case {
        const char* name;
        std::function<void(sim::CameraFaults&)> fault;
        int bufferSize;
        std::string error;
    };
    // In the second case the 33 blocks would fill the 33792-byte buffer exactly, and that already
    // counts as full: a caller has to offer more room than the transfer takes.
    const Case cases[] = {
        {"size 0", [](sim::CameraFaults& f) { f.imageSize = 0; }, 40000, "Invalid image size from CAM1-0"},
        {"as large as the buffer", [](sim::CameraFaults&) {}, 33 * 1024,
         "Failed to get image from CAM1-0 (buffer full)"},
        {"cut after 3 blocks", [](sim::CameraFaults& f) { f.cutAfterBlocks = 3; }, 40000,
         "Failed to get image from CAM1-0 (error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withCamera([&](sim::SimCamera& cam) {
            cam.faults() = {};
            c.fault(cam.faults());
        });
        record()->camera.highSpeed = 1;
        Bytes buffer(static_cast<size_t>(c.bufferSize));
        // The odd start value shows that a failed call leaves the caller's length untouched.
        int length = -7;
        EXPECT_EQ(ops_.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, c.bufferSize, buffer.data(), &length), 0);
        // rfind with position 0 matches only at the start, which lets the last case leave out the
        // end of its message.
        EXPECT_EQ(lastError().rfind(c.error, 0), 0u) << lastError();
        EXPECT_EQ(length, -7);
        EXPECT_EQ(g_devcore.ports[0].baud, 115200);
        withCamera([](sim::SimCamera& cam) { cam.faults() = {}; });
        // Whatever the sender left on the line is gone before the next exchange.
        timeutilSleep(1.5);
        // The flush follows the pause because it can drop only bytes that have already arrived.
        serutilRxFlush(0);
        uint8_t sub = 0;
        EXPECT_EQ(ops_.getMemory(cam(), 6, 1, &sub), 1) << "after: " << lastError();
    }
}

TEST_F(CameraPty, OldStreamsEndAtTheirMarkOrWithTheBytesReceived) {
    camera(99);
    Bytes picture(5000);
    // Since 11 is odd, the pattern runs through all 256 byte values before it repeats, so the
    // picture holds every value a mark could be made of.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 11 + 5);
    withCamera([&](sim::SimCamera& c) { c.queuePicture(picture); });
    Bytes buffer(40000);
    int length = 0;
    ASSERT_EQ(ops_.getImage(cam(), 0, 0, 200, 160, 90, 1, 0, 40000, buffer.data(), &length), 1)
        << lastError();
    // The old stream reports the exact byte count, with no rounding up to blocks.
    EXPECT_EQ(length, 5000);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 5000), picture);

    // With the cut at 0 all 3000 bytes still arrive, but the call fails and its message gives the
    // count received.
    withCamera([&](sim::SimCamera& c) {
        c.queuePicture(Bytes(3000, 0x33));
        c.faults().cutAfterBlocks = 0;
    });
    EXPECT_EQ(ops_.getImage(cam(), 0, 0, 200, 160, 90, 1, 0, 40000, buffer.data(), &length), 0);
    EXPECT_EQ(lastError(), "Failed to get image from CAM1-0 (3000 bytes received)");
}

TEST_F(CameraPty, ImagesGoInBothModes) {
    camera(103);
    const Bytes image = sim::SimCamera::bitmap(120, 60, 4, {});
    for (bool highSpeed : {false, true}) {
        SCOPED_TRACE(highSpeed ? "mode 3" : "mode 2");
        record()->camera.highSpeed = highSpeed;
        ASSERT_EQ(ops_.putImage(cam(), image.data(), static_cast<int>(image.size())), 1) << lastError();
        Bytes received;
        std::vector<sim::CameraOperation> heard;
        withCamera([&](sim::SimCamera& c) {
            received = c.received();
            heard = c.operations();
        });
        EXPECT_EQ(received, image);
        bool found = false;
        for (const auto& op : heard)
            if (op.words[0] == 80) found = op.words[1] == (highSpeed ? 3 : 2);
        EXPECT_TRUE(found) << "operation 80 in its mode";
        EXPECT_EQ(g_devcore.ports[0].baud, 115200);
    }
}

}  // namespace
