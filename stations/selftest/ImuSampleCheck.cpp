/*
 * Turns one IMU sample into a list of failure texts and then into a verdict. ImuSampleFailures
 * compares the sample with the thresholds and a reference and touches no shared state;
 * EvaluateImuSelfTest passes it g_prevSample, sends the texts to the status line and the report,
 * and updates the shared failure count and status. g_prevSample has to be filled before the first
 * judgement, since against its zero default ordinary counts would look noisy.
 */
#include "stations/selftest/ImuSampleCheck.h"

#include <cstdlib>

#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "stations/selftest/SelfTestReport.h"

std::array<int, kImuAxisCount> g_prevSample{};

namespace {
constexpr const char* kAxisName[] = {"X", "Y", "Z"};
// The accelerometer's Z axis carries gravity, so its floor lies lower.
constexpr int kAccelZFloorMargin = 3000;

std::string failure(const char* axis, const char* sensor, const char* what) {
    return std::string("IMU SELF-TESTS FAILED: ") + axis + " " + sensor + " " + what;
}
}  // namespace

std::vector<std::string> ImuSampleFailures(const ImuSample& s,
                                           const std::array<int, kImuAxisCount>& reference,
                                           const ImuTestThresholds& t) {
    std::vector<std::string> out;
    const auto accel = [&](int axis) { return s.counts[kAccelX + axis]; };
    const auto gyro = [&](int axis) { return s.counts[kGyroX + axis]; };
    // One axis can add several texts: with accelMin 20000 a count of 0 on X gives "At 0 Bias" here
    // and "Value Too Low" further down.
    for (int a = 0; a < 3; ++a)
        if (accel(a) == 0) out.push_back(failure(kAxisName[a], "Accel", "At 0 Bias"));
    for (int a = 0; a < 3; ++a)
        if (gyro(a) == 0) out.push_back(failure(kAxisName[a], "Gyro", "At 0 Bias"));
    for (int a = 0; a < 3; ++a)
        if (accel(a) > t.accelMax) out.push_back(failure(kAxisName[a], "Accel", "Value Too High"));
    for (int a = 0; a < 3; ++a)
        if (gyro(a) > t.gyroMax) out.push_back(failure(kAxisName[a], "Gyro", "Value Too High"));
    for (int a = 0; a < 3; ++a) {
        // With accelMin 20000, X and Y fail below 20000 but Z only below 17000. A count equal to a
        // limit passes.
        const int floor = a == 2 ? t.accelMin - kAccelZFloorMargin : t.accelMin;
        if (accel(a) < floor) out.push_back(failure(kAxisName[a], "Accel", "Value Too Low"));
    }
    for (int a = 0; a < 3; ++a)
        if (gyro(a) < t.gyroMin) out.push_back(failure(kAxisName[a], "Gyro", "Value Too Low"));
    // The comparison is strict: with noise 500 and a reference of 32000, a count of 32500 passes
    // and 32501 fails.
    for (int a = 0; a < 3; ++a)
        if (std::abs(accel(a) - reference[kAccelX + a]) > t.noise)
            out.push_back(failure(kAxisName[a], "Accel", "Noisy"));
    for (int a = 0; a < 3; ++a)
        if (std::abs(gyro(a) - reference[kGyroX + a]) > t.noise)
            out.push_back(failure(kAxisName[a], "Gyro", "Noisy"));
    if (s.temperature > t.temperatureMax) out.push_back("IMU SELF-TESTS FAILED: IMU Temperature Too High");
    return out;
}

bool EvaluateImuSelfTest(const ImuSample& sample, const ImuTestThresholds& thresholds, int reportLevel,
                         int stopAtFirstFailure) {
    if (reportLevel == 2) {
        WriteSelfTestReportLine("..IMU CHECK");
        for (int a = 0; a < 3; ++a)
            WriteSelfTestReportLine(std::string("..") + kAxisName[a] +
                                    " ACC = " + std::to_string(sample.counts[kAccelX + a]));
        for (int a = 0; a < 3; ++a)
            WriteSelfTestReportLine(std::string("..") + kAxisName[a] +
                                    " GYR = " + std::to_string(sample.counts[kGyroX + a]));
        // The cast drops the fraction while the check uses the full value, so 47.6 is reported as
        // 47 and still fails a limit of 47.
        WriteSelfTestReportLine("..TEMP (DEG C) = " + std::to_string(static_cast<int>(sample.temperature)));
    }
    // All checks have run by this point; stopping at the first failure cuts only the reporting,
    // and the text shown is then the earliest in check order.
    const std::vector<std::string> failures = ImuSampleFailures(sample, g_prevSample, thresholds);
    for (const std::string& text : failures) {
        g_statusLines.set(6, text);
        if (reportLevel >= 1) WriteSelfTestReportLine(".." + text);
        if (stopAtFirstFailure == 1) return false;
        g_failureCount.fetch_add(1);
    }
    if (!failures.empty()) return false;
    // Reached only without failures; a failing sample leaves g_testStatus at its earlier value.
    g_testStatus = 1;
    return true;
}
