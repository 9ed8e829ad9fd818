/*
 * Supplies the IMU page's traits and the IMU part of a self-test run. RunImuTests selects
 * thresholds, puts the IMUs in test mode, calls RunImuSelfTest and restores them, then turns the
 * verdict into g_testStatus and the failure count. RunImuSelfTest checks presence and firmware,
 * takes a reference sample and keeps judging new samples until time runs out, one fails or Cancel
 * is set. Results leave through global flags, status lines and the report.
 */
#include "stations/pages/TAB_IMU.h"

#include <cstdio>

#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "devlib/timeutil.h"
#include "res/ResourceIds.h"
#include "stations/selftest/ImuSampleCheck.h"
#include "stations/selftest/SelfTestReport.h"
#include "stations/selftest/StationAccess.h"
#include "stations/selftest/TestThresholds.h"

namespace {
constexpr const char* kInstructions =
    "1. Place the sensor on a level surface.\n2. Make sure that the cube is upright (z-axis perpendicular to "
    "gravity).  \n3. Leave cube still during tests.";

// The family flag and the joystick and microphone ids keep their empty defaults, so the base class
// skips those features.
StationPageBase::Traits imuTraits() {
    StationPageBase::Traits t;
    t.templateId = IDD_IMU;
    t.staticCalibrationId = IDC_IMU_STATIC_CALIBRATION;
    t.warmupId = IDC_IMU_WARMUP;
    t.calibrationCheckId = IDC_IMU_CALIBRATION_CHECK;
    t.buttons = {IDC_STATION_SELF_TESTS,    IDC_IMU_STATIC_CALIBRATION,    IDC_IMU_WARMUP,
                 IDC_IMU_CALIBRATION_CHECK, IDC_STATION_INERTIAL_RESPONSE, IDC_STATION_LATENCY_TESTS,
                 IDC_IMU_EXT_BUTTON_BOARD};
    t.buttonBoardId = IDC_IMU_EXT_BUTTON_BOARD;
    t.selfTestTimerMs = 100;
    t.imuPageActive = 1;
    t.selfTestInstructions = kInstructions;
    t.staticInstructions = kInstructions;
    t.notCalibratedText = "Aborting - device not calibrated.";
    t.notCalibratedTitle = "Warning";
    return t;
}

constexpr int kResultLine = 7;
constexpr const char* kPassed = "FINAL RESULT: Passed";
constexpr const char* kFailed = "FINAL RESULT: Fail";

void report(const std::string& line) {
    if (g_reportEnabled.load() > 0) WriteSelfTestReportLine(line);
}

bool finalResult(bool passed) {
    report(passed ? "..IMU Self-Tests Passed" : "..IMU Self-Tests Failed");
    g_statusLines.set(kResultLine, passed ? kPassed : kFailed);
    return passed;
}
}  // namespace

TAB_IMU::TAB_IMU() : StationPageBase(imuTraits()) {}

void TAB_IMU::RunImuTests() {
    SelectImuThresholds(m_thresholds);
    char heading[48];
    // The printed number is one less than g_iteration: an iteration of 1 is reported as (000).
    std::snprintf(heading, sizeof heading, "\nRunning IMU Test (%03d).", g_iteration.load() - 1);
    report(heading);
    const auto station = CurrentStation();
    // An IMU of the bench that refused the mode fails this station's start: say which, and why.
    for (const std::string& refusal : station->setImuTestConfig()) report(".." + refusal);
    g_testStatus = RunImuSelfTest() ? 1 : 0;
    // Reached after every outcome of the self test, since its early returns come back here, so the
    // test mode does not outlast the run.
    station->restoreImuConfig();
    if (g_testStatus.load() == 0) g_failureCount.fetch_add(1);
}

bool TAB_IMU::RunImuSelfTest() {
    g_testRunEnded = false;
    const auto station = CurrentStation();
    if (station->imuCount() < 1) {
        g_statusLines.set(6, "IMU Self-Tests Failed: NO IMU DETECTED");
        return false;
    }
    const int expected = g_expectedImuFirmware.load();
    // A negative expected build turns the firmware check off.
    if (expected >= 0 && expected != station->imuFirmwareBuild()) {
        g_statusLines.set(6, "IMU Self-Tests Failed: IMU FIRMWARE REVISION IS INCORRECT");
        if (g_stopAtFirstFailure.load() == 1) return false;
        // Without stop-at-first-failure a wrong build adds one failure and the test goes on to the
        // samples, whose verdict is returned separately.
        g_failureCount.fetch_add(1);
    }
    const int level = g_reportEnabled.load(), stop = g_stopAtFirstFailure.load();
    bool result = false;
    ImuSample sample;
    if (station->readImuSample(sample)) {
        g_imuTemperature = sample.temperature;
        // The reference must be stored before the first evaluation, because samples are judged
        // against it.
        g_prevSample = sample.counts;
        result = EvaluateImuSelfTest(sample, m_thresholds, level, stop);
    }
    const double start = timeutilNow();
    // The loop can lower the result but not raise it, so a failed or unread first sample means a
    // failed test however good the later ones are. With a duration of 0 the first sample alone
    // decides.
    while (timeutilNow() - start < g_imuTestDuration.load()) {
        if (g_cancelTests.load()) {
            // Tells the page's timer that the run is over; the result still passes through
            // finalResult as a failure.
            g_testLoopEnded = true;
            result = false;
            break;
        }
        if (!station->readImuSample(sample)) {
            report("..IMU read error");
            // This return bypasses finalResult, so the failing result line is written here.
            g_statusLines.set(kResultLine, kFailed);
            return false;
        }
        g_imuTemperature = sample.temperature;
        if (!EvaluateImuSelfTest(sample, m_thresholds, level, stop)) {
            result = false;
            break;
        }
    }
    return finalResult(result);
}
