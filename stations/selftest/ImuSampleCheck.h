#pragma once
// The IMU self test's judgement of one sample: zero counts, counts out of range, noise against a
// reference sample, temperature.
#include <array>
#include <string>
#include <vector>

#include "app/shared/TestSettings.h"
#include "stations/selftest/ImuSample.h"

// The reference sample of the noise check: the first sample of a self test. Written and read by
// the thread that runs the test.
extern std::array<int, kImuAxisCount> g_prevSample;

// The status-line text of every check the sample fails, in the order the checks are made.
std::vector<std::string> ImuSampleFailures(const ImuSample& sample,
                                           const std::array<int, kImuAxisCount>& reference,
                                           const ImuTestThresholds& thresholds);

// Judges one sample against thresholds and g_prevSample. Report level 2 first writes the
// sample's values to the report. Each failed check writes its text to status line 6 (a later
// one replaces it) and, at report level 1 or more, with ".." before it to the report; then with
// stopAtFirstFailure 1 the judgement ends at once (the failure is not counted here), otherwise
// g_failureCount grows by one and the checks go on. True, and g_testStatus 1, when no check
// failed.
bool EvaluateImuSelfTest(const ImuSample& sample, const ImuTestThresholds& thresholds, int reportLevel,
                         int stopAtFirstFailure);
