// A camera's measurement read through the core's camera start and read, on the test clock: the
// camera answers with a working status for a while and then with its final values, or falls
// silent too long for its time-out, or ends in an error code.
#include <string>

#include "sim/stations/personalities.h"
#include "tests/devlib/devcore/devcorerig.h"

namespace dctest {
namespace {

class AcquisitionCamera : public DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        devcoreInitClassLists();
    }
    // A camera of the build alone on port 0, set up as detection leaves it; its handle.
    DeviceHandle* camera(int build) {
        Station& s = station(0);
        s.bus.addDevice(sim::cameraDevice(1, build));
        station_ = &s;
        cam_ = record(0, 1, DEVCORE_TYPE_CAMERA);
        cam_->build = build;
        EXPECT_EQ(devcoreSetupCamera(cam_, nullptr, nullptr, 0), 1) << lastError();
        ClassList& cameras = devcoreClass(CLASS_CAMERAS);
        devcoreAddToClass(&cameras, cam_);
        return devcoreAddHandle(&cameras, nullptr, cam_, DEVCORE_TYPE_CAMERA, 0, 0);
    }
    // Reads every millisecond until a result is not 98 (or two seconds are up), keeping the
    // working statuses seen on the way; the last result.
    int readUntilDone(DeviceHandle* h, CameraData& data, std::vector<int>* working) {
        const double end = now() + 2.0;
        for (;;) {
            const int result = devcoreCameraRead(h, data);
            if (result == 1 && data.status > 99 && cam_->push.readPending) {
                working->push_back(data.status);
            } else if (result != DEV_PENDING || now() > end) {
                return result;
            }
            wait(0.001);
        }
    }
    Station* station_ = nullptr;
    DeviceRecord* cam_ = nullptr;
};

TEST_F(AcquisitionCamera, AMeasurementIsPendingInsideItsTimeOutWorksAWhileAndEndsWithItsValues) {
    DeviceHandle* h = camera(103);
    station_->bus.withCamera(0, [](sim::SimCamera& c) {
        c.setWorkingTime(0.3, 0.05, 150);
        c.queueMeasurement({{0, 2, 0, 1500, 8000}});
    });
    const uint16_t target[1] = {3};
    const double started = now();
    ASSERT_EQ(devcoreCameraStart(h, 1, 10, 1, target), 1) << lastError();
    CameraData data{};
    EXPECT_EQ(devcoreCameraRead(h, data), DEV_PENDING) << "nothing yet, inside its time-out";
    std::vector<int> working;
    ASSERT_EQ(readUntilDone(h, data, &working), 1) << lastError();
    EXPECT_GE(now() - started, 0.3) << "final only once the camera's work is done";
    EXPECT_GE(working.size(), 5u) << "each working reply read as 1, the read kept pending";
    for (int status : working) EXPECT_EQ(status, 150);
    EXPECT_EQ(data.status, 0);
    EXPECT_EQ(data.targets, 2);
    EXPECT_EQ(data.gain, 1500);
    EXPECT_EQ(data.shutter, 8000);
    EXPECT_EQ(cam_->push.readPending, 0);
    EXPECT_EQ(devcoreActiveReply(*cam_).state, READ_IDLE);
    EXPECT_EQ(devcoreCameraRead(h, data), 0);
    EXPECT_EQ(lastError(), "No read pending for CAM1-1");
    // The request the camera heard: acquire, the target type, the parameter.
    std::vector<uint16_t> heard;
    station_->bus.withCamera(0, [&](sim::SimCamera& c) { heard = c.operations().back().words; });
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0], 6);
    EXPECT_EQ(heard[1], 10);
    EXPECT_EQ(heard[2], 3);
}

TEST_F(AcquisitionCamera, HowAMeasurementEnds) {
    struct Case {
        const char* what;
        int build;
        int acquire;       // 1 acquire (2 s time-out), else track (0.2 s)
        double every;      // seconds between working replies
        int finalStatus;   // what the camera answers at the end
        int result;        // what the last read gives
        int status;        // and the status the caller sees
        const char* text;  // the last-error text then
    } cases[] = {
        {"tracking, replies well inside 0.2 s", 103, 0, 0.05, 0, 1, 0, ""},
        {"tracking, working replies 0.3 s apart", 103, 0, 0.3, 0, DEV_TIMEOUT, 0,
         "Read timed out for CAM1-1"},
        {"acquiring tolerates 0.3 s apart", 103, 1, 0.3, 0, 1, 0, ""},
        {"an error code of a current build", 103, 1, 0.05, 5, 0, 5,
         "Camera read failed for CAM1-1 (error 5)"},
        {"17 of an old build is final", 90, 0, 0.05, 17, 1, 0, ""},
        {"5 of an old build is a status", 90, 0, 0.05, 5, 1, 5, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        startAfresh();
        devcoreInitClassLists();
        DeviceHandle* h = camera(k.build);
        station_->bus.withCamera(0, [&](sim::SimCamera& c) {
            c.setWorkingTime(0.7, k.every, 120);
            c.queueMeasurement({{k.finalStatus, 1, 0, 1000, 2000}});
        });
        const uint16_t track[5] = {100, 120, 40, 20, 7};
        ASSERT_EQ(devcoreCameraStart(h, k.acquire, 10, 5, track), 1) << lastError();
        CameraData data{};
        std::vector<int> working;
        EXPECT_EQ(readUntilDone(h, data, &working), k.result) << lastError();
        EXPECT_EQ(data.status, k.status);
        EXPECT_EQ(lastError(), k.text);
        EXPECT_FALSE(working.empty());
        EXPECT_EQ(cam_->push.readPending, 0) << "the read ends whatever its outcome";
    }
}

}  // namespace
}  // namespace dctest
