/*
 * Serves the IMU tests from the tables of the last search. A test run first calls
 * setImuTestConfig, which reads and stores every IMU's configuration and sets the pushed mode,
 * then takes samples from the current IMU, and finally calls restoreImuConfig, which writes the
 * stored configurations back in polled mode.
 */
#include "stations/connection/CoreStation.h"

#include <string>
#include <vector>

#include "app/connection/StationTables.h"
#include "stations/selftest/ImuSampleRead.h"

ImuData g_imuData{};
ImuConfig g_imuConfigs[DEVCORE_STATION_COUNT]{};

namespace {
constexpr uint16_t kTestMode = 2;    // pushed: the IMU sends at its own rate
constexpr uint16_t kNormalMode = 0;  // polled

ImuSample sampleOf(const ImuData& data) {
    ImuSample s;
    for (int axis = 0; axis < kImuAxisCount; ++axis) s.counts[axis] = data.words[axis];
    s.temperature = data.temperature;
    return s;
}

// Table entries may be null, so all four are checked before any of them is called.
bool hasAcquisition() {
    return g_imuOps.start && g_imuOps.read && g_imuOps.getConfig && g_imuOps.setConfig;
}

// The library's text for the IMU table's last failure: it names the device that refused.
std::string imuLastError() {
    const char* text = g_imuOps.lastError ? g_imuOps.lastError() : nullptr;
    return text ? text : "";
}

// Writes each IMU's configuration with the mode; reads it first when asked. Gives the driver
// error log's lines of the IMUs that refused the mode.
std::vector<std::string> setModes(uint16_t mode, bool readFirst) {
    std::vector<std::string> refusals;
    if (!hasAcquisition()) return refusals;
    for (int i = 0; i < ImuCount(); ++i) {
        DeviceHandle* imu = ImuHandleAt(i);
        ImuConfig& config = g_imuConfigs[i];
        // Reading first keeps the device's other settings, as the whole structure is written back
        // with just the mode changed. The restore skips this and relies on what the earlier read
        // stored.
        if (readFirst)
            RetryUntilOk([&] { return g_imuOps.getConfig(imu, config); }, "IMU get config failure");
        config.mode = mode;
        std::string refusal;
        // A refusal is noted and the loop goes on, so one failing IMU does not keep the others
        // from changing mode.
        if (!RetryUntilOk([&] { return g_imuOps.setConfig(imu, config); }, "IMU set config failure",
                          imuLastError, &refusal))
            refusals.push_back(refusal);
    }
    return refusals;
}
}  // namespace

int CoreStation::imuCount() const {
    return ImuCount();
}

int CoreStation::joystickCount() const {
    return JoystickCount();
}

// Answers -1 when the current station has no IMU information.
int CoreStation::imuFirmwareBuild() const {
    const ImuInfo* info = CurrentImuInfo();
    return info ? info->header.firmwareBuild : -1;
}

bool CoreStation::readImuSample(ImuSample& sample) {
    // Loaded once, so the handle belongs to one station even if the current index changes during
    // the read.
    const int index = g_currentStation.load();
    DeviceHandle* imu = ImuHandleAt(index);
    bool delivered = false;
    if (imu && hasAcquisition()) {
        const ImuReadSteps steps{[imu] { return g_imuOps.start(imu); },
                                 [imu] {
                                     // The table's read takes an array of destinations; this one
                                     // has a single entry, the shared record.
                                     ImuData* into[1] = {&g_imuData};
                                     return g_imuOps.read(imu, into);
                                 }};
        delivered = ReadImuSampleWith(steps);
    }
    // Copied after a failure too, so the sample may then hold older values; the return value tells
    // whether a new one was delivered.
    sample = sampleOf(g_imuData);
    return delivered;
}

std::vector<std::string> CoreStation::setImuTestConfig() {
    return setModes(kTestMode, true);
}

void CoreStation::restoreImuConfig() {
    setModes(kNormalMode, false);
}

CalibrationFacts CoreStation::calibration() const {
    const int index = g_currentStation.load();
    const ImuCalRecord* record = ImuCalRecordAt(index);
    // Without a record the facts are default-made, and the index is not used on the checksum and
    // flag tables.
    if (!record) return {};
    return {record, g_calibrationChecksum[index], g_imuCalParsed[index]};
}

void BindCoreStation() {
    BindStation(std::make_shared<CoreStation>());
}
