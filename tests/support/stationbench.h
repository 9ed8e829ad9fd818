#pragma once
// Simulated stations for the standard mode's tests: IMUs of chosen station types with a
// calibration image of a chosen revision and samples from a script, cameras with a calibration
// block, and Strixel chips, each on a COM port of the bench's own VT_COMDIR. Building and destroying the
// bench resets the device core, the serial layer, the station tables and the shared test state, so each test
// starts from a program that has not searched yet.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "sim/stations/ptystation.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/envguard.h"
#include "tests/support/simline.h"
#include "tests/support/tempdir.h"

namespace tbtest {

using CalBytes = std::vector<uint8_t>;

class StationBench {
  public:
    StationBench();
    ~StationBench();
    StationBench(const StationBench&) = delete;
    StationBench& operator=(const StationBench&) = delete;

    // An IMU station of the station type on COM comNumber, its calibration image at NVRAM 0, its
    // samples those of the scenario (polled in mode 0, pushed at about 180 Hz in mode 2). Its
    // descriptor sums 16 readings a sample, so the scenario's words are the host's record, and
    // gives 1/16 degree a temperature count with no offset, so a word of 0 reads exactly 0.
    sim::PtyStation& addImu(int comNumber, int stationType, const CalBytes& calibrationImage,
                            const sim::ImuScenario& samples = stillImu(30));
    // The same IMU station on an in-process line (tests/support/simline.h) in place of a
    // pseudo-terminal, for a test on the test clock (tbtest::TestClock, installed first): every
    // time on the line is then exact. The bus, to make the station misbehave.
    sim::StationBus& addImuOnLine(int comNumber, int stationType, const CalBytes& calibrationImage,
                                  const sim::ImuScenario& samples = stillImu(30));
    // A camera of the firmware build (103 or 104 speak the current protocol) with its block.
    sim::PtyStation& addCamera(int comNumber, int build, const CalBytes& calibrationBlock);
    // A station of its own IMU device (its descriptor in its NVRAM), its calibration image at 0.
    sim::PtyStation& addImuDevice(int comNumber, sim::StationDeviceConfig imu,
                                  const CalBytes& calibrationImage);
    // A Strixel chip with a station descriptor, powered from DTR.
    sim::PtyStrixel& addStrixel(int comNumber);

    // An IMU lying still at the temperature: each of its samples passes the self test.
    static sim::ImuScenario stillImu(double celsius = 30);
    // A scenario of the samples in turn (the last one from then on).
    static sim::ImuScenario scripted(std::vector<sim::ImuWords> samples);
    // A still IMU's words: 30000 on every sensor, the temperature in the bench's counts.
    static sim::ImuWords stillWords(double celsius = 30);

    // The IMU on COM comNumber as the host left it: the starts it heard (command 5), the samples
    // it pushed, whether it pushes, and its read-period register (0 in the polled mode).
    int imuStarts(int comNumber);
    uint64_t imuPushedSamples(int comNumber);
    bool imuPushing(int comNumber);
    int imuReadPeriod(int comNumber);

    // A Desk Line hub (type 9 or 15, device 0) on COM comNumber with a tracker IMU behind it for
    // each image (device k at address k, its image at NVRAM 0), all at the speed.
    sim::PtyStation& addHubStation(int comNumber, int hubType, const std::vector<CalBytes>& trackerImages,
                                   int baud = 115200);
    // A radio receiver of the version (128: kind 2048, 31: kind 1024) at address 0 on COM
    // comNumber; for kind 2048 a transmitter at 2, 4, ... (link IDs 601, 602, ...) with an IMU
    // behind each, one per link given; for kind 1024 its partner IMU at address 0. The receiver
    // is device 0, transmitter k device 2k - 1 and the IMU behind it device 2k.
    sim::PtyStation& addReceiverStation(int comNumber, int version, int links);

    // A calibration image of the revision with the serial number where revision 12 keeps it.
    static CalBytes imuImage(int revision, uint32_t serial);
    // Sixteen bytes that no revision starts with: the IMU has no image (size 0).
    static CalBytes noImage();
    // A camera calibration block with the first section's serial number, its sum 0.
    static CalBytes cameraBlock(uint32_t serial);

    // The core, the serial layer, the station tables, the test state and the status lines.
    static void resetAll();

  private:
    static sim::StationDeviceConfig imuConfig(int stationType, const CalBytes& calibrationImage,
                                              const sim::ImuScenario& samples);

    TempDir work_;
    ComDir ports_;
    EnvGuard ini_;
    EnvGuard cache_;
    std::vector<std::unique_ptr<sim::PtyStation>> stations_;
    std::vector<std::unique_ptr<sim::PtyStrixel>> chips_;
    // The in-process lines' stations; the lines go first, as each holds its bus.
    std::vector<std::unique_ptr<sim::StationBus>> buses_;
    std::vector<std::shared_ptr<SimLine>> lines_;
    std::map<int, sim::StationBus*> imus_;  // by COM number
};

}  // namespace tbtest
