// Reading the calibration data over the operation tables, with NVRAM that the test lays out and
// reads that the test makes fail.
#include "stations/connection/CalibrationImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/connection/StationTables.h"
#include "app/shared/StatusLines.h"
#include "sim/stations/calimagebuilder.h"
#include "stations/connection/CoreStation.h"
#include "stations/selftest/CalibrationCheck.h"
#include "tests/support/stationbench.h"

namespace {

// NVRAM per device, the reads they saw and a read that fails.
struct FakeNvram {
    std::vector<std::vector<uint8_t>> memory;
    std::vector<int> reads;  // device index of each read, in order
    int failAtRead = -1;     // this read (0-based) answers 0
};
FakeNvram g_fake;

int deviceOf(DeviceHandle* h) {
    return static_cast<int>(reinterpret_cast<intptr_t>(h)) - 1;
}

int fakeGetNvram(DeviceHandle* h, int address, int count, uint8_t* buffer) {
    const int device = deviceOf(h);
    const int read = static_cast<int>(g_fake.reads.size());
    g_fake.reads.push_back(device);
    if (read == g_fake.failAtRead) return 0;
    const auto& m = g_fake.memory[static_cast<size_t>(device)];
    for (int i = 0; i < count; ++i)
        buffer[i] = address + i < static_cast<int>(m.size()) ? m[static_cast<size_t>(address + i)] : 0;
    return DEV_OK;
}

DeviceHandle* handleOf(int device) {
    return reinterpret_cast<DeviceHandle*>(static_cast<intptr_t>(device + 1));
}

class CalibrationImagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetStationTablesForTests();
        g_fake = {};
    }
    void TearDown() override { ResetStationTablesForTests(); }

    // IMUs first, then cameras, as devices 0.. of the fake.
    void lay(const std::vector<tbtest::CalBytes>& imus, const std::vector<tbtest::CalBytes>& cameras = {}) {
        g_imuOps.count = static_cast<int>(imus.size());
        g_imuOps.getNvram = fakeGetNvram;
        g_cameraOps.count = static_cast<int>(cameras.size());
        g_cameraOps.getNvram = fakeGetNvram;
        int device = 0;
        for (size_t i = 0; i < imus.size(); ++i, ++device) {
            g_imuHandles[i] = handleOf(device);
            g_fake.memory.push_back(imus[i]);
        }
        for (size_t i = 0; i < cameras.size(); ++i, ++device) {
            g_cameraHandles[i] = handleOf(device);
            g_fake.memory.push_back(cameras[i]);
        }
    }
};

TEST_F(CalibrationImagesTest, EachImuKeepsItsRawImageItsSizeAndItsOwnChecksum) {
    const auto a = tbtest::StationBench::imuImage(12, 10);
    const auto b = tbtest::StationBench::imuImage(24, 20);  // a revision with an enciphered region
    lay({a, b}, {tbtest::StationBench::cameraBlock(30)});
    EXPECT_EQ(ReadAllCalibrationImages(), DEV_OK);
    EXPECT_EQ(g_calImageSizes[0], static_cast<int>(a.size()));
    EXPECT_EQ(g_calImageSizes[1], static_cast<int>(b.size()));
    // The parser deciphers a copy: the image stays as the IMU holds it, and so does its sum.
    EXPECT_EQ(std::memcmp(g_imuCalImages[1], b.data(), b.size()), 0);
    EXPECT_EQ(g_calibrationChecksum[0], calfileByteSum(a.data(), static_cast<int>(a.size()) - 1));
    EXPECT_EQ(g_calibrationChecksum[1], calfileByteSum(b.data(), static_cast<int>(b.size()) - 1));
    EXPECT_TRUE(g_imuCalParsed[0]);
    EXPECT_TRUE(g_imuCalParsed[1]);
    EXPECT_EQ(g_imuCalRecords[0].serial, 10u);
    EXPECT_EQ(g_cameraCalRecords[0].serial, 30u);
    // A head of 16 bytes, then the rest, per IMU; a header of 6, then the rest, per camera.
    EXPECT_EQ(g_fake.reads, (std::vector<int>{0, 0, 1, 1, 2, 2}));
}

TEST_F(CalibrationImagesTest, AnImuWithoutAnImageStopsTheReadingForEveryoneAfterIt) {
    lay({tbtest::StationBench::noImage(), tbtest::StationBench::imuImage(12, 20)},
        {tbtest::StationBench::cameraBlock(30)});
    g_imuCalRecords[1].serial = 99;
    g_cameraCalRecords[0].serial = 98;
    EXPECT_EQ(ReadAllCalibrationImages(), DEV_OK);
    EXPECT_EQ(g_calImageSizes[0], 0);
    EXPECT_EQ(g_imuCalRecords[1].serial, 99u);
    EXPECT_EQ(g_cameraCalRecords[0].serial, 98u);
    EXPECT_EQ(g_fake.reads, (std::vector<int>{0}));
}

TEST_F(CalibrationImagesTest, AFailedReadStopsTheRoutineWithItsResult) {
    struct Case {
        int failAtRead;
        std::vector<int> reads;
    };
    for (const Case& c : {Case{0, {0}}, Case{1, {0, 0}}, Case{2, {0, 0, 1}}, Case{3, {0, 0, 1, 1}}}) {
        SetUp();
        lay({tbtest::StationBench::imuImage(12, 10)}, {tbtest::StationBench::cameraBlock(30)});
        g_fake.failAtRead = c.failAtRead;
        EXPECT_EQ(ReadAllCalibrationImages(), 0) << c.failAtRead;
        EXPECT_EQ(g_fake.reads, c.reads) << c.failAtRead;
    }
}

TEST_F(CalibrationImagesTest, ACameraBlockLongerThanTheBufferIsRefusedBeforeItIsRead) {
    auto block = tbtest::StationBench::cameraBlock(30);
    block[4] = 0x01;  // 3073 bytes
    block[5] = 0x0C;
    lay({}, {block});
    EXPECT_EQ(ReadAllCalibrationImages(), 0);
    EXPECT_EQ(g_fake.reads, (std::vector<int>{0}));
}

TEST_F(CalibrationImagesTest, AnImageThatDoesNotParseIsNotVerified) {
    auto image = tbtest::StationBench::imuImage(12, 10);
    image.back() ^= 0xFF;  // its checksum no longer holds
    lay({image});
    EXPECT_EQ(ReadAllCalibrationImages(), 0);
    EXPECT_FALSE(g_imuCalParsed[0]);
    BindCoreStation();
    CheckCalibrationData(CurrentStation()->calibration());
    EXPECT_EQ(g_statusLines.get(3), "Calibration Data Verification: Fail");
    BindStation(nullptr);
}

TEST(StationTablesTest, RecordsAreReachedOnlyWithinTheirClassCount) {
    ResetStationTablesForTests();
    g_imuOps.count = 2;
    g_cameraOps.count = 1;
    EXPECT_EQ(ImuInfoAt(1), &g_imuInfo[1]);
    EXPECT_EQ(ImuInfoAt(2), nullptr);
    EXPECT_EQ(ImuInfoAt(-1), nullptr);
    EXPECT_EQ(CameraInfoAt(1), nullptr);
    EXPECT_EQ(VsdpInfoAt(0), nullptr);
    // A camera chosen at an index past the IMUs has no IMU record; its own header is its port.
    g_selectedClass = kClassCamera;
    g_currentStation = 0;
    g_cameraInfo[0].header.stationSlot = 6;
    EXPECT_EQ(CurrentStationHeader(), &g_cameraInfo[0].header);
    g_currentStation = 1;
    EXPECT_EQ(CurrentStationHeader(), nullptr);
    EXPECT_EQ(CurrentImuInfo(), &g_imuInfo[1]);
    g_currentStation = 2;
    EXPECT_EQ(CurrentImuInfo(), nullptr);
    // A count from the core past the arrays is held to them.
    g_imuOps.count = 1000;
    EXPECT_EQ(ImuCount(), kMaxDevicesPerClass);
    EXPECT_EQ(ImuInfoAt(kMaxDevicesPerClass), nullptr);
    ResetStationTablesForTests();
}

}  // namespace
