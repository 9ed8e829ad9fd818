/*
 * Builds the settings common to the tracker pages, leaving the template, family flag and static
 * test text to the caller. StationPageBase later reads them to connect handlers, switch buttons
 * and time its self-test watch.
 */
#include "stations/pages/TrackerPageTraits.h"

#include "res/ResourceIds.h"

namespace {
constexpr const char* kSelfTestInstructions =
    "1. Place the sensor on a level surface.\n2. Make sure that the device is upright (Z-Axis perpendicular "
    "to the "
    "ground).  \n3. Leave device still for tests.";
}  // namespace

StationPageBase::Traits TrackerPageTraits(int templateId, std::atomic<bool>& familyFlag,
                                          const char* staticInstructions) {
    StationPageBase::Traits t;
    t.templateId = templateId;
    t.staticCalibrationId = IDC_TRACKER_STATIC_CALIBRATION;
    t.warmupId = IDC_TRACKER_WARMUP;
    t.calibrationCheckId = IDC_TRACKER_CALIBRATION_CHECK;
    t.joystickId = IDC_TRACKER_JOYSTICK;
    t.microphoneId = IDC_TRACKER_MIC_LIFE;
    // EnableButtons walks this list, so a button left out would stay usable during a test. The
    // button board is not included; a page that has one adds it.
    t.buttons = {IDC_STATION_SELF_TESTS, IDC_STATION_INERTIAL_RESPONSE, IDC_STATION_LATENCY_TESTS,
                 IDC_TRACKER_MIC_LIFE,   IDC_TRACKER_JOYSTICK,          IDC_TRACKER_STATIC_CALIBRATION,
                 IDC_TRACKER_WARMUP,     IDC_TRACKER_CALIBRATION_CHECK};
    t.selfTestTimerMs = 300;
    t.imuPageActive = 0;
    // Just the address is kept, so the flag must outlive the page; both callers pass a global.
    t.familyFlag = &familyFlag;
    t.selfTestInstructions = kSelfTestInstructions;
    t.staticInstructions = staticInstructions;
    t.notCalibratedText = "DEVICE NOT CALIBRATED";
    t.notCalibratedTitle = "WARNING";
    return t;
}
