// Camera operations on the test clock: the operation frames of each firmware generation, the
// builds that refuse, register access, pictures by XMODEM and the old stream, images and
// firmware sent to the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "tests/devlib/devcore/detectrig.h"
#include "tests/support/plantedentry.h"
#include "tests/support/readwatch.h"

namespace {

using dctest::Bytes;
using dctest::Station;

// An operation frame is told from others by the low four bits of its second byte;
// operationFrames() masks off the high four before it compares.
constexpr uint8_t kOp = 15;

// The words of an operation frame as the camera reads them (current: the count byte dropped).
std::vector<uint16_t> operationWords(const Bytes& frame, bool current) {
    // Words are low byte first, and the last byte is the checksum, which i + 2 < size keeps out.
    // In the current layout A5 0F 46 02 05 00 34 12 and a checksum give {70, 5, 0x1234}: the
    // operation is the single byte 2, byte 3 is skipped, and the loop stops at i = 8. The old
    // layout has no such pair, so its words begin right at byte 2.
    std::vector<uint16_t> w;
    if (current) {
        w.push_back(frame[2]);
        for (size_t i = 4; i + 2 < frame.size(); i += 2)
            w.push_back(static_cast<uint16_t>(frame[i] | frame[i + 1] << 8));
    } else {
        for (size_t i = 2; i + 2 < frame.size(); i += 2)
            w.push_back(static_cast<uint16_t>(frame[i] | frame[i + 1] << 8));
    }
    return w;
}

// Fixture for tests that call the driver through its table of operations and then look at both
// ends: the result and lastError() on the host side, the recorded frames and the simulated
// camera's state on the other. camera() has to run before ops, cam() or record() are used.
class CameraOps_ : public dctest::DetectRig {
  protected:
    // One camera of the build (sub-build 17 unless given) at address 0 of port 0, opened.
    Station& camera(int build, int subBuild = 17) {
        // Tests call this once per case, so each call starts over before it attaches a station to
        // the same port 0.
        startAfresh();
        sim::StationDeviceConfig c = sim::cameraDevice(0, build);
        // Register 6 holds the sub-build. RegisterAccessIsSixteenBitAndReportsTheCamerasError
        // reads it back and expects the default 17.
        c.registers = {{6, static_cast<uint8_t>(subBuild)}, {7, 10}};
        Station& s = attach(0, {c});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a reference.
        EXPECT_EQ(open(-1, 0), 1) << lastError();
        devcoreGetCameraOps(ops);
        // Opening the port puts frames of its own on the bus. They are dropped here so that a test
        // can count frames, or take the first one, as the work of its own calls.
        s.bus.clearFrames();
        return s;
    }
    DeviceHandle* cam() { return handle(CLASS_CAMERAS, 0); }
    // The driver's own record of the camera. Tests set camera.highSpeed in it directly, after
    // camera() and before the call that depends on it.
    DeviceRecord* record() { return list(CLASS_CAMERAS).devices[0]; }
    static std::vector<Bytes> operationFrames(Station& s) {
        std::vector<Bytes> out;
        for (const auto& f : frames(s))
            if ((f.bytes[1] & 0x0F) == kOp) out.push_back(f.bytes);
        return out;
    }
    // Runs the given code on the simulated camera at address 0, to plant a fault before a call or
    // to read what the camera holds after it.
    void withCamera(Station& s, const std::function<void(sim::SimCamera&)>& use) { s.bus.withCamera(0, use); }

    CameraOps ops{};
    tbtest::TempDir files_;
};

// Builds on both sides of the step from 101 to 102 are tried: up to 101 the register, image and
// reprogram operations are refused before anything is sent, from 102 on they work.
TEST_F(CameraOps_, EachGenerationFramesOrRefusesByBuild) {
    struct Case {
        int build;
        bool images;  // picture, image and register operations
    };
    const Case cases[] = {{48, false}, {99, false}, {100, false}, {101, false}, {102, true}, {103, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "build " << c.build);
        Station& s = camera(c.build);
        uint8_t value[2] = {0x34, 0x12};
        const int set = ops.setMemory(cam(), 0x105, 2, value);
        if (!c.images) {
            EXPECT_EQ(set, 0);
            EXPECT_EQ(lastError(), "Operation not supported for CAM1-0");
            EXPECT_EQ(ops.putImage(cam(), value, 2), 0);
            EXPECT_EQ(lastError(), "Operation not supported for CAM1-0");
            // The file does not exist, yet the error is about the build: the build is checked
            // before the file is opened.
            EXPECT_EQ(ops.reprogram(cam(), "no-such-file"), 0);
            EXPECT_EQ(lastError(), "Operation not supported for CAM1-0");
            EXPECT_TRUE(operationFrames(s).empty());
            continue;
        }
        ASSERT_EQ(set, 1) << lastError();
        uint8_t back[2] = {};
        ASSERT_EQ(ops.getMemory(cam(), 0x105, 2, back), 1) << lastError();
        EXPECT_EQ(back[0], 0x34);
        EXPECT_EQ(back[1], 0x12);
        const auto f = operationFrames(s);
        ASSERT_EQ(f.size(), 2u);
        // Address 0x105 goes out as register 5, its low byte. The frame carries three words, the
        // operation included, so byte 3 is 2. The checksum is copied from the frame itself and so
        // is not tested here.
        EXPECT_EQ(f[0], (Bytes{0xA5, 0x0F, 70, 2, 5, 0, 0x34, 0x12, f[0].back()}))
            << "count minus 1 in byte 3";
        EXPECT_EQ(operationWords(f[1], true), (std::vector<uint16_t>{71, 5}));
        // Looks into the simulated camera as well, since a write and a read that swapped the bytes
        // in the same way would still agree with each other. The bytes 34 12 must arrive as
        // 0x1234.
        uint16_t held = 0;
        withCamera(s, [&](sim::SimCamera& c) { held = c.imagerRegister(5); });
        EXPECT_EQ(held, 0x1234);
    }
}

TEST_F(CameraOps_, RegisterAccessIsSixteenBitAndReportsTheCamerasError) {
    Station& s = camera(103);
    // Four bytes at a page 1 address are refused on the host's side, before any frame is sent.
    uint8_t four[4] = {};
    EXPECT_EQ(ops.getMemory(cam(), 0x110, 4, four), 0);
    EXPECT_EQ(lastError(), "Register access for CAM1-0 is 16-bit only");
    EXPECT_TRUE(operationFrames(s).empty());
    withCamera(s, [](sim::SimCamera& c) { c.faults().errorFor[71] = 3; });
    // The message has two layers: which register failed, then why the operation did. The register
    // is printed in hexadecimal, so address 0x110 gives "register 10" and not 16.
    EXPECT_EQ(ops.getMemory(cam(), 0x110, 2, four), 0);
    EXPECT_EQ(lastError(),
              "Failed to get register 10 for CAM1-0: Camera operation failed for CAM1-0 (error 3)");
    // Other pages are the camera's byte registers.
    ASSERT_EQ(ops.getMemory(cam(), 6, 1, four), 1);
    EXPECT_EQ(four[0], 17);
}

// The old stop is an operation frame of five words without an operation byte or a count. For a
// current camera the stop succeeds without sending an operation frame.
TEST_F(CameraOps_, TheOldStopGoesOnlyToOldCameras) {
    Station& old = camera(99);
    // A null handle is accepted here and the one old camera still gets its frame, whereas a handle
    // of another class is refused below.
    ASSERT_EQ(ops.stop(nullptr), 1) << lastError();
    const auto f = operationFrames(old);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(operationWords(f[0], false), (std::vector<uint16_t>{0x4B49, 0x4C4C, 0x4341, 0x4D45, 0x5241}));
    Station& current = camera(103);
    ASSERT_EQ(ops.stop(cam()), 1);
    EXPECT_TRUE(operationFrames(current).empty());
    EXPECT_EQ(ops.stop(handle(CLASS_GENERICS, 0)), 0);
    // rfind(text, 0) == 0 is true only if the message starts with the text; what follows it is
    // left open.
    EXPECT_EQ(lastError().rfind("Can't stop camera with supplied handle", 0), 0u) << lastError();
}

TEST_F(CameraOps_, APictureComesByXmodemAtTheCamerasSpeed) {
    for (bool highSpeed : {false, true}) {
        SCOPED_TRACE(highSpeed ? "high speed" : "115200");
        Station& s = camera(103);
        // The flag changes the last word of the request from 2 to 3. The fetch then runs at a
        // higher speed, which has to be undone at both ends afterwards.
        record()->camera.highSpeed = highSpeed;
        Bytes buffer(40000);
        int length = 0;
        ASSERT_EQ(ops.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, static_cast<int>(buffer.size()),
                               buffer.data(), &length),
                  1)
            << lastError();
        const auto f = operationFrames(s);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(
            operationWords(f[0], true),
            (std::vector<uint16_t>{92, 255, 0, 0, 200, 160, 1, static_cast<uint16_t>(highSpeed ? 3 : 2)}));
        // A bitmap header with 256 colours takes 14 + 40 + 1024 = 1078 bytes, and 200 x 160 pixels
        // of one byte add 32000, which makes 33078.
        const Bytes expected = sim::SimCamera::bitmap(200, 160, 1, {});
        ASSERT_EQ(expected.size(), 33078u);
        // XMODEM carries full blocks of 1024 bytes, so 33078 bytes need 33 of them and the length
        // reported is 33792. The bytes past 33078 are filler, which is why only the first 33078
        // are compared.
        EXPECT_EQ(length, 33 * 1024) << "whole blocks";
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 33078), expected);
        EXPECT_EQ(port(0)->baud, 115200) << "back to the speed before";
        EXPECT_EQ(s.bus.deviceBaud(0), 115200) << "the camera too";
    }
}

// The failures come at different steps: a size of 0, a transfer the camera cancels, and a request
// answered with an error. After each one the port has to be at 115200 again.
TEST_F(CameraOps_, AFailedPictureStillRestoresTheSpeed) {
    struct Case {
        const char* name;
        std::function<void(sim::CameraFaults&)> fault;
        std::string error;
    };
    const Case cases[] = {
        {"size 0", [](sim::CameraFaults& f) { f.imageSize = 0; }, "Invalid image size from CAM1-0"},
        {"cancelled", [](sim::CameraFaults& f) { f.cancel = true; },
         "Failed to get image from CAM1-0 (error -1)"},
        {"refused", [](sim::CameraFaults& f) { f.errorFor[92] = 4; },
         "Unable to get image from CAM1-0: Camera operation failed for CAM1-0 (error 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station& s = camera(103);
        record()->camera.highSpeed = 1;
        withCamera(s, [&](sim::SimCamera& cam) { c.fault(cam.faults()); });
        Bytes buffer(40000);
        // A value no fetch would report, so the check after the call shows that a failed fetch
        // leaves the caller's length alone.
        int length = -7;
        EXPECT_EQ(ops.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, 40000, buffer.data(), &length), 0);
        EXPECT_NE(lastError().find(c.error), std::string::npos) << lastError();
        EXPECT_EQ(length, -7);
        EXPECT_EQ(port(0)->baud, 115200);
    }
}

// The buffer has to be larger than the blocks received, not just as large: the picture fills 33
// blocks, 33792 bytes, and a buffer of exactly that size is refused, although the bitmap itself is
// only 33078 bytes long.
TEST_F(CameraOps_, APictureAsLargeAsTheBufferIsRefused) {
    camera(103);
    Bytes buffer(33 * 1024);
    int length = 0;
    EXPECT_EQ(ops.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, static_cast<int>(buffer.size()), buffer.data(),
                           &length),
              0);
    EXPECT_EQ(lastError(), "Failed to get image from CAM1-0 (buffer full)");
}

// Old cameras send the picture as plain bytes between an opening and a closing mark, with no
// blocks and no checks. The length is therefore the exact number of picture bytes, and a missing
// closing mark is the only sign that the picture is not whole.
TEST_F(CameraOps_, OldCamerasStreamThePictureBetweenMarks) {
    struct Case {
        const char* name;
        int pictureLength;
        bool endMark;
        std::string lead;  // what the line carries before the opening mark
        int result;
        std::string error;
    };
    // The last two cases put part of the opening mark in front of the real one. The search must
    // take the character that breaks the match as a possible new start; if it dropped that
    // character, it would miss the real mark right behind.
    const Case cases[] = {
        {"whole", 5000, true, "", 1, ""},
        {"no end", 3000, false, "", 0, "Failed to get image from CAM1-0 (3000 bytes received)"},
        {"a broken start of the mark before it", 5000, true, "S9030", 1, ""},
        {"the mark broken before its last byte", 5000, true, "S9030000F", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station& s = camera(99);
        Bytes picture(static_cast<size_t>(c.pictureLength));
        // The pattern steps by 7 and runs through all 256 byte values before it repeats (3, 10, 17
        // and so on), so a lost or shifted byte shows up in the comparison.
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + 3);
        withCamera(s, [&](sim::SimCamera& cam) {
            cam.queuePicture(picture);
            // For an old camera, a cut after 0 blocks means that the closing mark is left out; the
            // picture bytes still come.
            if (!c.endMark) cam.faults().cutAfterBlocks = 0;
            cam.faults().oldStreamLead = c.lead;
        });
        Bytes buffer(40000);
        int length = -7;
        const double before = now();
        EXPECT_EQ(ops.getImage(cam(), 1100, 8, 200, 160, 90, 1, 0, 40000, buffer.data(), &length), c.result)
            << lastError();
        if (c.result == 1) {
            EXPECT_EQ(length, c.pictureLength);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.pictureLength), picture);
            // Marks and bytes at line rate, then the 50 ms that shows nothing more comes.
            EXPECT_NEAR(now() - before, (c.lead.size() + c.pictureLength + 20) * dctest::kCharTime + 0.05,
                        0.01);
        } else {
            EXPECT_EQ(lastError(), c.error);
        }
        const auto f = operationFrames(s);
        ASSERT_EQ(f.size(), 1u);
        // The last two words hold the corners of the area in quarters, column in the high byte and
        // row in the low byte. Column 1100 / 4 = 275 is clamped to 255 and row 8 / 4 = 2, giving
        // 0xFF02. The far corner has column 1300 / 4 = 325, clamped again, and row 168 / 4 = 42,
        // giving 0xFF2A.
        EXPECT_EQ(operationWords(f[0], false), (std::vector<uint16_t>{0x2424, 0x1F40, 90, 0xFF02, 0xFF2A}))
            << "quarters, the column clamped at 255";
    }
}

// The camera has 2000 bytes for a buffer of 1000. The fetch must fail once the buffer is full
// rather than write past it or report the part as a picture.
TEST_F(CameraOps_, AnOldStreamLongerThanTheBufferIsCut) {
    Station& s = camera(48);
    withCamera(s, [](sim::SimCamera& cam) { cam.queuePicture(Bytes(2000, 0x55)); });
    Bytes buffer(1000);
    int length = 0;
    EXPECT_EQ(ops.getImage(cam(), 0, 0, 40, 40, 90, 1, 0, 1000, buffer.data(), &length), 0);
    EXPECT_EQ(lastError(), "Image buffer full at 1000 bytes");
}

TEST_F(CameraOps_, AnOldCameraThatSendsNothingIsGivenSixSeconds) {
    Station& s = camera(99);
    // Old operations have no separate number, so the fault is keyed on the first word of the
    // request, 0x2424.
    withCamera(s, [](sim::SimCamera& cam) { cam.faults().silentOp[0x2424] = true; });
    Bytes buffer(1000);
    int length = 0;
    const double before = now();
    EXPECT_EQ(ops.getImage(cam(), 0, 0, 40, 40, 90, 1, 0, 1000, buffer.data(), &length), 0);
    EXPECT_EQ(lastError(), "Start of image from CAM1-0 not found");
    EXPECT_NEAR(now() - before, 6.0, 0.01);
}

TEST_F(CameraOps_, ASilentImageRequestIsGivenSixSecondsAndTheSpeedIsNotTouched) {
    Station& s = camera(103);
    record()->camera.highSpeed = 1;
    withCamera(s, [](sim::SimCamera& c) { c.faults().silentOp[92] = true; });
    Bytes buffer(40000);
    int length = 0;
    const double before = now();
    EXPECT_EQ(ops.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, 40000, buffer.data(), &length), 0);
    EXPECT_EQ(lastError().rfind("Unable to get image from CAM1-0", 0), 0u) << lastError();
    EXPECT_NEAR(now() - before, 6.0, 0.05);
    // The port is raised only after the camera has accepted the request. Checking each frame's
    // speed, not just the speed at the end, shows that it was not raised and put back in between.
    for (const auto& f : frames(s)) EXPECT_EQ(f.hostBaud, 115200) << "never raised";
    EXPECT_EQ(port(0)->baud, 115200);
}

TEST_F(CameraOps_, XmodemWaitsForTheCameraAfterTheImageRequest) {
    struct Case {
        const char* name;
        std::function<void(sim::CameraFaults&)> fault;
        double seconds;  // from the request's reply to the failure
        std::string error;
    };
    // Silent: eight 'C' and eight NAK requests a second apart, then a 250 ms quiet flush and the
    // cancel. Cut after two blocks: the blocks at 460800, eight seconds for a next one, then the
    // same. Around them the two speed changes settle for 50 ms each.
    const Case cases[] = {
        {"silent", [](sim::CameraFaults& f) { f.silentAfterImageRequest = true; }, 16.25,
         "Failed to get image from CAM1-0 (error -2)"},
        {"cut", [](sim::CameraFaults& f) { f.cutAfterBlocks = 2; }, 8.25 + 2 * 1029 * 10.0 / 460800,
         "Failed to get image from CAM1-0 (error -2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station& s = camera(103);
        record()->camera.highSpeed = 1;
        withCamera(s, [&](sim::SimCamera& cam) { c.fault(cam.faults()); });
        Bytes buffer(40000);
        int length = 0;
        EXPECT_EQ(ops.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, 40000, buffer.data(), &length), 0);
        EXPECT_EQ(lastError(), c.error);
        // camera() cleared the recorded frames, so the first one is the image request. The
        // expected time adds the two 50 ms speed changes to the seconds of the case.
        const double requestEnd = frames(s).front().time;  // operation 92
        EXPECT_NEAR(now() - requestEnd, c.seconds + 2 * 0.05, 0.03);
        EXPECT_EQ(port(0)->baud, 115200);
    }
}

// A line that shows the test each of the host's writes as it goes out, and each look of the host
// at its input, so that a fetch can be abandoned at a chosen step or time of it (as another
// thread would, in the middle of the fetch). A wait of the host wakes at wakeAt.
class WatchedLine : public tbtest::SimLine {
  public:
    using SimLine::SimLine;
    // Called before the bytes are passed on to the line, so a fetch abandoned in it is already
    // abandoned when the camera sees this write.
    std::function<void(const uint8_t* data, size_t n, double now)> onHostBytes;
    // Called from both ways the host has of looking at its input, before the look is answered.
    std::function<void(double now)> onLook;
    double wakeAt = 1e300;
    bool hostBytes(const uint8_t* data, size_t n, double now, int baud) override {
        if (onHostBytes) onHostBytes(data, n, now);
        return SimLine::hostBytes(data, n, now, baud);
    }
    size_t takeDue(double now, uint8_t* out, size_t max) override {
        if (onLook) onLook(now);
        return SimLine::takeDue(now, out, max);
    }
    int inputCount(double now) override {
        if (onLook) onLook(now);
        return SimLine::inputCount(now);
    }
    double nextByteTime(double now) override {
        const double next = SimLine::nextByteTime(now);
        // Brings the end of a wait forward to wakeAt. With now 2.0, the next byte at 5.0 and
        // wakeAt 2.3 this gives 2.3; at 2.3 it gives 5.0 again, since a wakeAt already reached no
        // longer counts.
        return wakeAt > now ? std::min(next, wakeAt) : next;
    }
};

// Adds ways to abandon a fetch from inside it: the callbacks of the watched line run while
// getImage() is still working, so no second thread is needed and the moment is the same on every
// run.
class AbandonedImages : public CameraOps_ {
  protected:
    // A camera of the build on a watched line, opened.
    Station& watchedCamera(int build) {
        startAfresh();
        sim::StationDeviceConfig c = sim::cameraDevice(0, build);
        c.registers = {{6, 17}, {7, 10}};
        Station& s = attach(0, {c});
        // The watched line is bound to the port before open(), so the driver works on it from the
        // start. Each call makes a new one, without callbacks and without a wakeAt; abandonedAt,
        // sent and sentAt stay as they were until a test clears them.
        line = std::make_shared<WatchedLine>(s.bus, s.bus.linePeer(), DEVCORE_PORT_PLAIN);
        serutilBindTestLine(0, line);
        EXPECT_EQ(open(-1, 0), 1) << lastError();
        devcoreGetCameraOps(ops);
        s.bus.clearFrames();
        return s;
    }
    // Abandons the fetch at the host's nth write that matches, and notes the time.
    void abandonAt(std::function<bool(const uint8_t*, size_t)> match, int nth = 1) {
        // The count lives in the callback, so it starts again with each abandonAt(). Only writes
        // that match are counted, and the fetch is abandoned once, when the count equals nth. This
        // callback does not fill sentAt, so sentSinceAbandoned() must not be used with it.
        line->onHostBytes = [this, match, nth, seen = 0](const uint8_t* data, size_t n, double) mutable {
            if (match(data, n) && ++seen == nth) {
                ops.abandonImage(1);
                abandonedAt = now();
            }
            sent.emplace_back(data, data + n);
        };
    }
    // The camera goes dead once it has sent bytes of its answer to the picture request; the
    // fetch is abandoned seconds after its last byte. The host's writes are noted.
    void abandonAfterSilence(Station& s, int bytes, double seconds) {
        withCamera(s, [bytes](sim::SimCamera& cam) { cam.faults().silentAfterPictureBytes = bytes; });
        line->onHostBytes = [this](const uint8_t* data, size_t n, double now) {
            sent.emplace_back(data, data + n);
            sentAt.push_back(now);
        };
        line->onLook = [this, &s, seconds](double now) {
            // Looks go on after the abandonment, for the quiet flush for instance; they must not
            // move abandonedAt.
            if (abandonedAt >= 0) return;
            double silentFrom = 0;
            s.bus.updateFaults(0, [&](sim::StationFaults& f) { silentFrom = f.silentFrom; });
            // A huge silentFrom means that the camera has not gone silent yet, so there is no time
            // to count from.
            if (silentFrom > 1e299) return;
            // Without this the host could sleep past the chosen time, as no byte is due from a
            // dead camera. If it fell silent at 2.0 and seconds is 0.3, the wait ends at 2.3 and
            // the fetch is abandoned there.
            line->wakeAt = silentFrom + seconds;
            if (now < line->wakeAt) return;
            ops.abandonImage(1);
            abandonedAt = now;
        };
    }
    // What the host wrote from the abandonment on.
    Bytes sentSinceAbandoned() const {
        Bytes out;
        // Goes through sent and sentAt in step, so both must have been filled by
        // abandonAfterSilence(). A write at the very moment of the abandonment counts as after it.
        for (size_t i = 0; i < sent.size(); ++i)
            if (sentAt[i] >= abandonedAt) out.insert(out.end(), sent[i].begin(), sent[i].end());
        return out;
    }
    // The length is tested first, so the bytes looked at exist. Byte 2 is the operation in a
    // current frame, and the low byte of the first word, 0x2424, in an old one.
    static bool imageRequest(const uint8_t* d, size_t n) { return n > 3 && d[1] == kOp && d[2] == 92; }
    static bool oldImageRequest(const uint8_t* d, size_t n) { return n > 3 && d[1] == kOp && d[2] == 0x24; }
    // The one-byte XMODEM acknowledgement the host sends after a good block.
    static bool ack(const uint8_t* d, size_t n) { return n == 1 && d[0] == 0x06; }
    int fetch(Bytes& buffer, int& length) {
        return ops.getImage(cam(), 0, 0, 200, 160, 255, 1, 2, static_cast<int>(buffer.size()), buffer.data(),
                            &length);
    }

    std::shared_ptr<WatchedLine> line;
    double abandonedAt = -1;
    std::vector<Bytes> sent;  // the host's writes
    std::vector<double> sentAt;
};

TEST_F(AbandonedImages, ASilentCameraIsNotWaitedForOnceTheFetchIsAbandoned) {
    struct Case {
        const char* name;
        int build;
        std::function<void(sim::CameraFaults&)> fault;
        std::function<bool(const uint8_t*, size_t)> at;
        double seconds;  // from the abandonment to the failure
        std::string error;
    };
    const std::string abandoned = "Image from CAM1-0 abandoned while the camera was silent";
    // A reply or an old stream not begun ends at once. A transfer that stops after its second
    // block (22 ms at 460800) is given up after 100 ms of quiet and the 250 ms quiet flush, then
    // the speed comes back (5 ms for the last byte, 50 ms to settle). Waited for, they took 6,
    // 6 and 8.25 s.
    const Case cases[] = {
        {"no reply to the request", 103, [](sim::CameraFaults& f) { f.silentOp[92] = true; }, imageRequest,
         0.0, "Unable to get image from CAM1-0: " + abandoned},
        {"no old stream", 99, [](sim::CameraFaults& f) { f.silentOp[0x2424] = true; }, oldImageRequest, 0.0,
         abandoned},
        {"a transfer that stops", 103, [](sim::CameraFaults& f) { f.cutAfterBlocks = 2; }, ack,
         1029 * 10.0 / 460800 + 0.1 + 0.25 + 0.005 + 0.05, abandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station& s = watchedCamera(c.build);
        withCamera(s, [&](sim::SimCamera& cam) { c.fault(cam.faults()); });
        // Abandons at the first matching write. For the transfer that is the acknowledgement of
        // block 1, so block 2 is still to come, and its 1029 * 10 / 460800 = 0.022 s is part of
        // the time expected.
        abandonAt(c.at);
        Bytes buffer(40000);
        int length = -7;
        EXPECT_EQ(fetch(buffer, length), 0);
        EXPECT_EQ(lastError(), c.error);
        ASSERT_GE(abandonedAt, 0);
        EXPECT_NEAR(now() - abandonedAt, c.seconds, 0.005);
        EXPECT_EQ(port(0)->baud, 115200);
        // The abandonment holds until it is taken back; without this the next case would be
        // abandoned before it began.
        ops.abandonImage(0);
    }
    // sent is not cleared between the cases, so it holds the writes of all three. The cancel is
    // three bytes of 0x18 in a single write.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Bytes{0x18, 0x18, 0x18}), sent.end())
        << "the stopped transfer cancelled";
}

TEST_F(AbandonedImages, APictureTheCameraIsSendingIsReceivedWhole) {
    Station& s = watchedCamera(103);
    // At the second acknowledgement 31 of the 33 blocks are still to come. Abandoning ends only
    // the waiting for a silent camera, so a camera that keeps sending is heard to the end.
    abandonAt(ack, 2);  // in the middle of the transfer
    Bytes buffer(40000);
    int length = 0;
    ASSERT_EQ(fetch(buffer, length), 1) << lastError();
    ASSERT_GE(abandonedAt, 0);
    EXPECT_EQ(length, 33 * 1024);
    const Bytes expected = sim::SimCamera::bitmap(200, 160, 1, {});
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 33078), expected);
    int blocks = 0;
    withCamera(s, [&](sim::SimCamera& cam) { blocks = cam.blocksSent(); });
    EXPECT_EQ(blocks, 33);
}

TEST_F(AbandonedImages, ACameraGoneDeadAnywhereInItsAnswerIsGivenUpSoonAfterAndAskedForNothing) {
    // Wherever the camera stops and however long before the abandonment, the fetch ends within
    // 0.45 s of it: at most 100 ms of quiet after the camera's last byte or a request it may
    // answer, the 250 ms quiet flush before the cancel, and the speed put back (50 ms). The 1.1 s
    // falls into the flush after a block's byte did not come in its second. Only the cancel
    // goes to the camera after the abandonment.
    constexpr int kReply = 14, kBlock = 1029;
    struct Case {
        const char* name;
        int build;
        int bytes;  // of the answer, before the camera goes dead
    };
    // The counts start at the first byte of the reply. Two whole blocks after it end at 14 + 2 *
    // 1029 = 2072 bytes, and the middle of the third is taken at 2572.
    const Case cases[] = {
        {"no reply", 103, 0},
        {"in the middle of the reply", 103, kReply / 2},
        {"after the reply", 103, kReply},
        {"between blocks", 103, kReply + 2 * kBlock},
        {"in the middle of a block", 103, kReply + 2 * kBlock + 500},
        {"in the old stream's mark", 99, 5},
    };
    for (const Case& c : cases) {
        for (double seconds : {0.3, 1.0, 1.1, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << ", abandoned " << seconds << " s later");
            Station& s = watchedCamera(c.build);
            // Cleared for each run: abandonAfterSilence() acts only while abandonedAt is negative,
            // and sent and sentAt must stay the same length.
            abandonedAt = -1;
            sent.clear();
            sentAt.clear();
            abandonAfterSilence(s, c.bytes, seconds);
            Bytes buffer(40000);
            int length = -7;
            EXPECT_EQ(fetch(buffer, length), 0);
            EXPECT_NE(lastError().find("abandoned while the camera was silent"), std::string::npos)
                << lastError();
            ASSERT_GE(abandonedAt, 0);
            // The longest way out adds up to 0.1 + 0.25 + 0.05 = 0.4 s, which leaves 0.05 s to
            // spare.
            EXPECT_LE(now() - abandonedAt, 0.45);
            const Bytes after = sentSinceAbandoned();
            // The parentheses matter: Bytes(3, 0x18) is three bytes of 0x18, while braces would
            // give the two bytes 3 and 0x18.
            EXPECT_TRUE(after.empty() || after == Bytes(3, 0x18)) << after.size() << " bytes";
            EXPECT_EQ(port(0)->baud, 115200);
            ops.abandonImage(0);
        }
    }
}

TEST_F(AbandonedImages, AFetchAfterTheAbandonmentIsOverWaitsAsEver) {
    Station& s = watchedCamera(103);
    // Set before the fetch starts and still in force when it runs: getImage() does not reset it on
    // entry, so the caller has to take it back with abandonImage(0).
    ops.abandonImage(1);
    Bytes buffer(40000);
    int length = 0;
    EXPECT_EQ(fetch(buffer, length), 0) << "abandoned before it began";
    ops.abandonImage(0);
    ASSERT_EQ(fetch(buffer, length), 1) << lastError();
    EXPECT_EQ(length, 33 * 1024);
    withCamera(s, [](sim::SimCamera& cam) { cam.faults().silentOp[92] = true; });
    const double before = now();
    EXPECT_EQ(fetch(buffer, length), 0);
    EXPECT_NEAR(now() - before, 6.0, 0.05) << "the whole time-out again";
}

TEST_F(CameraOps_, EachSlotRefusesAnotherClassesHandleAndSendsNothing) {
    Station& s = camera(103);
    DeviceHandle* wrong = handle(CLASS_GENERICS, 0);
    uint8_t bytes[2] = {};
    Bytes buffer(100);
    int length = 0;
    CameraConfig config{};
    CameraFactoryConfig factory{};
    const std::string path = files_.path() + "/camera.ldr";
    // A real file with a correct end record, so that the refusal of reprogram can only come from
    // the handle.
    std::ofstream(path) << ":00000001FF\r\n";
    struct Case {
        const char* slot;
        // The slots take different arguments; wrapping each call lets one loop make the same
        // checks on all of them.
        std::function<int()> call;
        const char* text;
    };
    const Case cases[] = {
        {"getMemory", [&] { return ops.getMemory(wrong, 0x105, 2, bytes); },
         "Can't get memory with supplied handle"},
        {"setMemory", [&] { return ops.setMemory(wrong, 0x105, 2, bytes); },
         "Can't set memory with supplied handle"},
        {"getImage", [&] { return ops.getImage(wrong, 0, 0, 8, 8, 255, 1, 2, 100, buffer.data(), &length); },
         "Can't get camera image with supplied handle"},
        {"putImage", [&] { return ops.putImage(wrong, bytes, 2); }, "Invalid device handle"},
        {"reprogram", [&] { return ops.reprogram(wrong, path.c_str()); },
         "Can't reprogram camera with supplied handle"},
        {"getConfig", [&] { return ops.getConfig(wrong, config); },
         "Can't get camera config with supplied handle"},
        {"setConfig", [&] { return ops.setConfig(wrong, config); },
         "Can't set camera config with supplied handle"},
        {"getFactoryConfig", [&] { return ops.getFactoryConfig(wrong, factory); },
         "Can't get camera factory config with supplied handle"},
        {"setFactoryConfig", [&] { return ops.setFactoryConfig(wrong, factory); },
         "Can't set camera factory config with supplied handle"},
        {"stop", [&] { return ops.stop(wrong); }, "Can't stop camera with supplied handle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        s.bus.clearFrames();
        EXPECT_EQ(c.call(), 0);
        // Only the start of the message is compared, as more may follow it.
        EXPECT_EQ(lastError().rfind(c.text, 0), 0u) << lastError();
        EXPECT_TRUE(frames(s).empty()) << "nothing sent";
    }
}

TEST_F(CameraOps_, PutImageSendsByModeAndThePingFollows) {
    for (bool highSpeed : {false, true}) {
        Station& s = camera(103);
        record()->camera.highSpeed = highSpeed;
        const Bytes image = sim::SimCamera::bitmap(60, 30, 9, {});
        ASSERT_EQ(ops.putImage(cam(), image.data(), static_cast<int>(image.size())), 1) << lastError();
        const auto f = operationFrames(s);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(operationWords(f[0], true),
                  (std::vector<uint16_t>{80, static_cast<uint16_t>(highSpeed ? 3 : 2)}));
        Bytes received;
        withCamera(s, [&](sim::SimCamera& c) { received = c.received(); });
        EXPECT_EQ(received, image);
        const auto all = frames(s);
        // The ping is the last frame and goes out at 115200, so the speed was put back before it.
        // At the transfer's speed the camera could not have been asked whether it is still there.
        EXPECT_EQ(all.back().bytes, (Bytes{0xA5, 0x00, 0x5B})) << "the ping after the transfer";
        EXPECT_EQ(all.back().hostBaud, 115200);
        EXPECT_EQ(port(0)->baud, 115200);
    }
}

TEST_F(CameraOps_, RefusedHostBlocksFailTheTransfer) {
    Station& s = camera(103);
    // Far more refusals than the three blocks of this image need, so repeating a block does not
    // get it through and the transfer has to give up.
    withCamera(s, [](sim::SimCamera& c) { c.faults().refuseHostBlocks = 1000; });
    const Bytes image(3000, 0x42);
    EXPECT_EQ(ops.putImage(cam(), image.data(), 3000), 0);
    EXPECT_EQ(lastError(), "Image transfer to CAM1-0 failed: Transfer to CAM1-0 failed (transmit error)");
}

// An Intel HEX file of exactly the given length: the start record, 16-byte data records, one
// shorter record that makes up the length, the end record.
std::string hexFile(size_t length) {
    // Makes one record: a colon, count, address, type, data, checksum and line end, 13 characters
    // plus two per data byte. The checksum brings the sum of all bytes to 0 modulo 256: the end
    // record sums to 1 and gets FF. The outer & 0xFF turns 0x100 into 00 when the sum is already
    // 0.
    auto record = [](int type, int address, const std::vector<uint8_t>& data) {
        char text[600];
        int n =
            std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<int>(data.size()), address, type);
        unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
        for (uint8_t b : data) {
            n += std::snprintf(text + n, sizeof text - n, "%02X", b);
            sum += b;
        }
        std::snprintf(text + n, sizeof text - n, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        return std::string(text);
    };
    std::string out = record(4, 0, {0, 0});
    const std::string end = record(1, 0, {});
    int address = 0;
    auto data = [&](size_t lineLength) {
        // An odd lineLength from 13 to 45 gives 0 to 16 data bytes. The address moves on by 16
        // even after a shorter record, and is masked so that it stays at four digits.
        out += record(0, address & 0xFFFF,
                      std::vector<uint8_t>((lineLength - 13) / 2, static_cast<uint8_t>(address)));
        address += 16;
    };
    // Every record is 13 characters and two per data byte, an odd length: full 16-byte records,
    // then one to three records that make up the rest.
    const size_t body = length - out.size() - end.size();
    size_t full = body / 45;
    size_t lines = 0;
    // If the rest cannot be split into records, one full record is given back to it. For 999999
    // the body is 999969: 22221 full records leave 24, which is even but too short for two
    // records. With 22220 the rest is 69, which three records can make up.
    for (;; --full) {
        const size_t rest = body - 45 * full;
        for (lines = 1; lines <= 3; ++lines)
            if (rest % 2 == lines % 2 && rest >= 13 * lines && rest <= 45 * lines) break;
        if (lines <= 3) break;
    }
    for (size_t i = 0; i < full; ++i) data(45);
    for (size_t rest = body - 45 * full; lines > 0; --lines) {
        // Makes the record as long as possible but keeps 13 characters for each one still to
        // follow. A rest of 69 in three lines becomes 43, 13 and 13; the last two carry no data.
        const size_t first = std::min<size_t>(45, rest - 13 * (lines - 1));
        data(first);
        rest -= first;
    }
    return out + end;
}

TEST_F(CameraOps_, ReprogramReadsChecksSendsAndPrograms) {
    Station& s = camera(103);
    const std::string path = files_.path() + "/camera.ldr";
    // Replaces the file's content. Binary mode keeps the line ends as they are, and the stream is
    // closed at the end of the statement, so the whole text is in the file before reprogram reads
    // it.
    auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };

    // One character more than the longest file accepted: 1000000 is already too large.
    const std::string big = hexFile(999999) + "\n";
    ASSERT_EQ(big.size(), 1000000u);
    write(big);
    EXPECT_EQ(ops.reprogram(cam(), path.c_str()), 0);
    EXPECT_EQ(lastError(), "File " + path + " too large");

    const std::string good = hexFile(3000);
    // Three ways to spoil a good file: hexadecimal digits in lower case, the 17 characters of the
    // start record missing, and the line end of the last record missing.
    const std::string invalid[] = {
        [&] {
            std::string t = good;
            for (char& ch : t)
                if (ch >= 'A' && ch <= 'F') ch = static_cast<char>(ch - 'A' + 'a');
            return t;
        }(),
        good.substr(17),
        good.substr(0, good.size() - 2),
    };
    for (const std::string& text : invalid) {
        write(text);
        EXPECT_EQ(ops.reprogram(cam(), path.c_str()), 0);
        EXPECT_EQ(lastError(), "File " + path + " is invalid");
    }
    EXPECT_TRUE(operationFrames(s).empty()) << "nothing sent for a refused file";

    write(good);
    // The build the simulated camera shows once it has been programmed; it is read back from
    // register 1 below.
    withCamera(s, [](sim::SimCamera& c) { c.faults().newBuild = 104; });
    ASSERT_EQ(ops.reprogram(cam(), path.c_str()), 1) << lastError();
    Bytes held;
    withCamera(s, [&](sim::SimCamera& c) { held = c.received(); });
    EXPECT_EQ(std::string(held.begin(), held.end()), good);
    const auto f = operationFrames(s);
    // Two operations: 80 with mode 0 announces the file and 81 programs it. With an image, 80
    // carries mode 2 or 3 instead.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(operationWords(f[0], true), (std::vector<uint16_t>{80, 0}));
    EXPECT_EQ(operationWords(f[1], true), (std::vector<uint16_t>{81}));
    EXPECT_EQ(s.bus.registers(0)[1], 104);

    withCamera(s, [](sim::SimCamera& c) { c.faults().errorFor[81] = 7; });
    // A failure of operation 81, after the file has been sent, returns 97 and not the 0 of a
    // refused file. Success is 1.
    EXPECT_EQ(ops.reprogram(cam(), path.c_str()), 97);
    EXPECT_EQ(lastError(), "Failed to reprogram CAM1-0 (error 7)");
}

// The firmware file is opened as chosen, a link followed; a FIFO, in its place or behind the link,
// or a dangling link is a file that does not open, and the Reprogram never waits on it.
TEST_F(CameraOps_, AChosenFirmwareFileIsReadThroughALinkAndAFifoIsNeverWaitedOn) {
    Station& s = camera(103);
    const std::string path = files_.path() + "/camera.ldr";
    const std::string good = hexFile(500);
    for (tbtest::Planted kind : tbtest::kEveryPlantedForReading) {
        SCOPED_TRACE(tbtest::describe(kind));
        const tbtest::PlantedEntry planted(kind, path, good);
        // Neither 0 nor 1, so a call that did not finish cannot pass for a result.
        int result = -1;
        if (tbtest::isReadThrough(kind)) {
            result = ops.reprogram(cam(), path.c_str());
            EXPECT_EQ(result, 1) << lastError();
            Bytes held;
            withCamera(s, [&](sim::SimCamera& c) { held = c.received(); });
            EXPECT_EQ(std::string(held.begin(), held.end()), good);
        } else {
            EXPECT_TRUE(planted.runsWithoutWaiting([&] { result = ops.reprogram(cam(), path.c_str()); }));
            EXPECT_EQ(result, 0);
            EXPECT_EQ(lastError(), "Failed to open file " + path);
        }
        EXPECT_TRUE(planted.outsideUntouched());
    }
}

TEST_F(CameraOps_, AFileJustBelowTheLimitIsRead) {
    camera(103);
    const std::string path = files_.path() + "/camera.ldr";
    const std::string text = hexFile(999999);
    ASSERT_EQ(text.size(), 999999u);
    std::ofstream(path, std::ios::binary) << text;
    const double before = now();
    EXPECT_EQ(ops.reprogram(cam(), path.c_str()), 1) << lastError();
    // 999999 bytes make 977 blocks of 1029 bytes on the line, about 87 s at ten bits a byte. A
    // shorter time would mean that not all of the file was sent.
    EXPECT_GT(now() - before, 80.0) << "977 blocks at 115200";
}

// A file of the limit or more (a 2 GiB one costs no disk) is refused from its size: nothing of it
// is read, nothing is sent.
TEST_F(CameraOps_, AFileAtTheLimitOrOverIsRefusedFromItsSizeAndNothingOfItIsRead) {
    Station& s = camera(103);
    tbtest::ReadWatch reads(files_.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    // The limit itself, and 2 GiB, which is one more than a signed 32-bit number can hold.
    for (const std::uintmax_t size : {std::uintmax_t{1000000}, std::uintmax_t{2} << 30}) {
        SCOPED_TRACE(size);
        const std::string path = files_.path() + "/camera.ldr";
        // A valid file is written first and then stretched to the size, so the size is what there
        // is to refuse.
        std::ofstream(path, std::ios::binary) << hexFile(500);
        std::filesystem::resize_file(path, size);
        EXPECT_EQ(ops.reprogram(cam(), path.c_str()), 0);
        EXPECT_EQ(lastError(), "File " + path + " too large");
    }
    const std::set<std::string> read = reads.filesRead();
    // The name is printed only if the check fails, that is when the set has a first element.
    EXPECT_TRUE(read.empty()) << *read.begin();
    EXPECT_TRUE(operationFrames(s).empty()) << "nothing sent for a refused file";
}

TEST_F(CameraOps_, SilentProgrammingIsNotAnsweredFor30Seconds) {
    Station& s = camera(103);
    const std::string path = files_.path() + "/camera.ldr";
    std::ofstream(path, std::ios::binary) << hexFile(500);
    withCamera(s, [](sim::SimCamera& c) { c.faults().silentOp[81] = true; });
    const double before = now();
    EXPECT_EQ(ops.reprogram(cam(), path.c_str()), 97);
    // The tolerance leaves room for the transfer before the wait: 500 bytes fit into one block,
    // about 0.09 s at 115200.
    EXPECT_NEAR(now() - before, 30.0, 1.0);
    EXPECT_NE(lastError().find("Failed to reprogram CAM1-0 (device not responding)"), std::string::npos)
        << lastError();
}

}  // namespace
