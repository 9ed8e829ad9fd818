#pragma once
// The settings and thresholds of the application's tests: the report and instruction switches,
// the expected firmware and versions, the camera tests' values, the IMU self test's threshold
// set per station family and the inertial response limits per group of station types. The main
// dialog's start gives them their defaults (SetDefaultTestThresholds, stations/selftest); until
// then every value is 0. Workers read the single values, so they are atomic; the sets are
// written only at that start, before any test runs.
#include <atomic>
#include <optional>

#include "app/shared/StationKinds.h"

extern std::atomic<int> g_reportEnabled;           // > 0: the self-test report is written; 2: the samples too
extern std::atomic<int> g_showInstructions;        // > 0: the pages show their instruction boxes
extern std::atomic<int> g_stopAtFirstFailure;      // 1: the IMU self test stops at its first failed check
extern std::atomic<int> g_embeddedBoardMode;       // 1: the station search opens the embedded board
extern std::atomic<int> g_expectedImuFirmware;     // below 0: not checked
extern std::atomic<int> g_expectedCameraFirmware;  // below 0: not checked
extern std::atomic<int> g_expectedCameraVersion;   // below 0: not checked
extern std::atomic<int> g_testPatternValue;        // imager register 0x32 during the camera self test
extern std::atomic<int> g_noiseErrorLimit;         // image noise tests
extern std::atomic<double> g_focusAreaGoal;        // lens focusing tool
extern std::atomic<int> g_visibleTargetCount;      // lens focusing tool
extern std::atomic<int> g_irTargetCount;           // lens focusing tool
extern std::atomic<int> g_imuTestDuration;         // seconds the IMU self test keeps sampling

// What the IMU self test judges a sample against, in raw counts (the temperature in degrees).
struct ImuTestThresholds {
    int gyroMax = 0;
    int accelMax = 0;
    int gyroMin = 0;
    int accelMin = 0;
    int noise = 0;
    int temperatureMax = 0;
    bool operator==(const ImuTestThresholds&) const = default;
};

// The families that have a threshold set, in the order their flags are looked at: with several
// flags set the last one wins.
enum class ThresholdFamily { Tb2, Tb3, Tb2Pro, CameraWarmup, Corrin, Brindle };
inline constexpr int kThresholdFamilyCount = 6;
ImuTestThresholds& ImuThresholdSet(ThresholdFamily family);

// A high and a low limit of one sensor kind in the inertial response test.
struct InertialLimits {
    int high = 0;
    int low = 0;
    bool operator==(const InertialLimits&) const = default;
};

// The inertial response limits of one group of station types; the magnetometer's only where the
// group has one (otherwise the dialog keeps the limits it had).
struct InertialLimitSet {
    InertialLimits accelerometer;
    InertialLimits gyro;
    std::optional<InertialLimits> magnetometer;
    bool operator==(const InertialLimitSet&) const = default;
};

// The limits of a group of station types (InertialGroupForType, app/shared/StationKinds.h).
InertialLimitSet& InertialLimitsOf(InertialGroup group);

// Every value above back to 0, as before the main dialog's start (tests).
void ResetTestSettingsForTests();
