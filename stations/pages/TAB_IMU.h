#pragma once
// The IMU page (dialog 169), for the station types StationPageOfImuType gives it
// (app/shared/StationKinds.h). Besides the page's own tests it holds the IMU test runner, which
// the self-test worker calls on a page object of its own that never gets a window.
#include "app/shared/TestSettings.h"
#include "stations/pages/StationPageBase.h"

class TAB_IMU : public StationPageBase {
  public:
    TAB_IMU();

    // The IMU part of a self-test run: the family's thresholds, the test mode around one self
    // test (each IMU that refused it named in the report), its result in g_testStatus and
    // g_failureCount.
    void RunImuTests();
    // One self test of the current station's IMU with m_thresholds: a reference sample, then
    // samples for g_imuTestDuration seconds, each judged against the thresholds and the
    // reference. Cancel ends the sampling (the run ends as cancelled). Writes status lines and
    // the report, never a window.
    bool RunImuSelfTest();

    ImuTestThresholds m_thresholds;
};
