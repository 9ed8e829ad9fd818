/*
 * Drives a station page's tests from button handlers and one timer. A start handler clears the
 * shared g_ flags, sets the page mode, turns the buttons off and starts timer 1; each tick then
 * either advances the test or, once an end flag is up, calls EndOfTest, which returns the page to
 * idle. Self tests run elsewhere and are just watched here, while static calibration and warm-up
 * take their own IMU sample on each tick. The global flags are the link between the page, the main
 * dialog and the run.
 */
#include "stations/pages/StationPageBase.h"

#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "stations/selftest/CalibrationCheck.h"
#include "stations/selftest/StaticCalibration.h"
#include "stations/selftest/StationAccess.h"
#include "stations/selftest/WarmupDisplay.h"
#include "stations/trackertests/ConnectionDevices.h"
#include "stations/trackertests/DLG_ExtButtonBoard.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "stations/trackertests/DLG_Joystick.h"
#include "stations/trackertests/DLG_Latency.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "ui/MessageBox.h"

namespace {
constexpr const char* kIdle = "[ SYSTEM IS IDLE ]";
constexpr const char* kRunning = "[ PROCESS RUNNING ]";
constexpr const char* kCancelled = "[OPERATION CANCELLED]";
constexpr int kOperationLine = 25;
constexpr unsigned kTestTickMs = 500;
// After a self-test run the page gives the main dialog's end-of-run tick time to come first.
constexpr int kRunEndPauseMs = 500;
// The progress bar's own step; it starts over when full.
constexpr int kProgressStep = 10;
// Title codes of WM_APP_STATUS_UPDATE.
constexpr int kRefreshOnly = 0, kWarmupTitle = 3, kStaticTitle = 5, kCalibrationCheckTitle = 6;

void instructions(const char* text, const char* title) {
    if (g_showInstructions.load() > 0) ui::messageBox(text, title, ui::MB_OK);
}

// The calibration record of the current station, or an empty one when there is no IMU.
const ImuCalRecord& calibrationRecord(const CalibrationFacts& facts) {
    // Static, because the function returns a reference that has to outlive the call.
    static const ImuCalRecord kNone{};
    return facts.record ? *facts.record : kNone;
}
}  // namespace

// The base class is initialised before m_traits, so templateId is read before the traits are moved
// from. The commands below must use m_traits, as the parameter is then emptied.
StationPageBase::StationPageBase(Traits traits)
    : ui::PropertyPage(traits.templateId), m_traits(std::move(traits)) {
    onCommand(IDC_STATION_SELF_TESTS, &StationPageBase::OnSelfTests);
    onCommand(m_traits.staticCalibrationId, &StationPageBase::OnStaticCalibration);
    onCommand(m_traits.warmupId, &StationPageBase::OnWarmup);
    onCommand(m_traits.calibrationCheckId, &StationPageBase::OnCalibrationCheck);
    onCommand(IDC_STATION_INERTIAL_RESPONSE, &StationPageBase::OnInertialResponse);
    onCommand(IDC_STATION_LATENCY_TESTS, &StationPageBase::OnLatencyTests);
    // An id of 0 means the page lacks that button, so no handler is connected: the IMU page leaves
    // joystickId and microphoneId at 0.
    if (m_traits.buttonBoardId) onCommand(m_traits.buttonBoardId, &StationPageBase::OnButtonBoard);
    if (m_traits.microphoneId) onCommand(m_traits.microphoneId, &StationPageBase::OnMicrophones);
    if (m_traits.joystickId) onCommand(m_traits.joystickId, &StationPageBase::OnJoystick);
    onTimer(&StationPageBase::OnTimer);
}

bool StationPageBase::OnInitDialog() {
    ui::PropertyPage::OnInitDialog();
    g_imuPageActive = m_traits.imuPageActive;
    m_pageMode = kIdleOrSelfTests;
    progress(IDC_STATION_PROGRESS).setPos(0);
    m_statusText = kIdle;
    // EnableButtons repeats this condition, so the end of a test does not turn the button on for a
    // station without a joystick.
    if (m_traits.joystickId && CurrentStation()->joystickCount() < 1)
        button(m_traits.joystickId).enable(false);
    updateData(false);
    return true;
}

void StationPageBase::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_STATION_STATUS, m_statusText);
}

void StationPageBase::EnableButtons(bool on) {
    for (int id : m_traits.buttons) {
        // The station is asked for its joystick count just for the joystick button; the other
        // buttons follow the argument alone.
        const bool joystickMissing = id == m_traits.joystickId && CurrentStation()->joystickCount() < 1;
        button(id).enable(on && !joystickMissing);
    }
}

// The direct parent is the window that holds the pages, and its parent is the main dialog. When
// either is absent the message is dropped.
void StationPageBase::SendToMain(unsigned message, int wParam, int lParam) {
    if (parent() && parent()->parent()) parent()->parent()->sendMessage(message, wParam, lParam);
}

void StationPageBase::OnSelfTests() {
    ClearStatusLines(false);
    updateData(true);
    g_testStatus = 0;
    g_failureCount = 0;
    // The end flags of an earlier run must be down before the timer starts, or the first tick
    // would take the new run as finished and call EndOfTest.
    g_testLoopEnded = false;
    g_testRunEnded = false;
    EnableButtons(false);
    if (m_traits.familyFlag) m_traits.familyFlag->store(true);
    instructions(m_traits.selfTestInstructions, "IMU SELF-TEST INSTRUCTIONS");
    // The run is requested before the page starts watching it. The mode stays kIdleOrSelfTests,
    // which makes OnTimer leave the IMUs alone.
    SendToMain(WM_APP_RUN_SELF_TESTS, 1, 0);
    setTimer(1, m_traits.selfTestTimerMs);
}

void StationPageBase::OnStaticCalibration() {
    g_testRunEnded = false;
    g_testLoopEnded = false;
    g_cancelTests = false;
    // Revision 0 counts as not calibrated. The return comes before the mode, buttons and IMU
    // configuration change, so there is nothing to undo.
    if (calibrationRecord(CurrentStation()->calibration()).revision == 0) {
        ui::messageBox(m_traits.notCalibratedText, m_traits.notCalibratedTitle, ui::MB_OK);
        return;
    }
    instructions(m_traits.staticInstructions, "CALIBRATION BIAS TEST INSTRUCTIONS");
    m_pageMode = kStaticCalibration;
    ClearStatusLines(true);
    g_testStatus = 0;
    g_failureCount = 0;
    // Cleared a second time because the instruction box may have stood open since the first
    // clearing; an end flag raised meanwhile would stop the test at its first tick.
    g_testRunEnded = false;
    g_testLoopEnded = false;
    EnableButtons(false);
    // Paired with restoreImuConfig in EndOfTest, which runs for the two modes that set the
    // configuration here.
    CurrentStation()->setImuTestConfig();
    SendToMain(WM_APP_STATUS_UPDATE, 0, kStaticTitle);
    setTimer(1, kTestTickMs);
}

void StationPageBase::OnWarmup() {
    const auto station = CurrentStation();
    ImuSample sample;
    station->readImuSample(sample);
    m_initialTemperature = static_cast<float>(sample.temperature);
    // The bounds start inverted: a reading of 25.0 is below 1000 and above -1000, so it would
    // replace both as the first lowest and highest.
    g_warmupLowest = 1000.0f;
    g_warmupHighest = -1000.0f;
    m_pageMode = kWarmup;
    m_warmupStart = timeutilNow();
    ClearStatusLines(true);
    g_testStatus = 0;
    g_failureCount = 0;
    g_testRunEnded = false;
    g_testLoopEnded = false;
    g_cancelTests = false;
    EnableButtons(false);
    station->setImuTestConfig();
    SendToMain(WM_APP_STATUS_UPDATE, 0, kWarmupTitle);
    setTimer(1, kTestTickMs);
    // A starting temperature of exactly 0.0 is taken as a missing sensor. This is just a warning:
    // the timer is already set and the display goes on.
    if (m_initialTemperature == 0.0f) ui::messageBox("NO TEMPERATURE SENSOR DETECTED", "WARNING", ui::MB_OK);
}

// Completes within the call, so it needs no timer, mode or button change. The lines are written
// before the main dialog is told to show them.
void StationPageBase::OnCalibrationCheck() {
    CheckCalibrationData(CurrentStation()->calibration());
    SendToMain(WM_APP_STATUS_UPDATE, 0, kCalibrationCheckTitle);
}

void StationPageBase::OnInertialResponse() {
    // Set again here because the OnInitDialog of other pages writes the same global.
    g_imuPageActive = m_traits.imuPageActive;
    DLG_InertialResponse dlg(ConnectionTrackerDevices(), this);
    dlg.doModal();
}

// The leading :: selects the free function; without it the name would resolve to this member,
// which takes no arguments.
void StationPageBase::OnLatencyTests() {
    ::OnLatencyTests(this, ConnectionTrackerDevices());
}

void StationPageBase::OnButtonBoard() {
    DLG_ExtButtonBoard dlg(ConnectionTrackerDevices(), this);
    dlg.doModal();
}

void StationPageBase::OnMicrophones() {
    DLG_MIC_LIFE dlg(ConnectionTrackerDevices(), this);
    dlg.doModal();
}

void StationPageBase::OnJoystick() {
    DLG_Joystick dlg(ConnectionTrackerDevices(), this);
    dlg.doModal();
}

void StationPageBase::OnTimer(int id) {
    if (id != 1) return;
    // A self-test run ends with the run's flags; Cancel during it belongs to the run, and the
    // IMUs belong to the run's worker. The page's own tests end on Cancel.
    const bool runEnded = g_testRunEnded.load() || g_testLoopEnded.load();
    // The conditional operator binds last: in self-test mode a set g_cancelTests with both end
    // flags down keeps the page ticking, whereas in the other modes it ends the test at this tick.
    if (m_pageMode == kIdleOrSelfTests ? runEnded : runEnded || g_cancelTests.load()) {
        EndOfTest();
        return;
    }
    StepProgress();
    m_statusText = kRunning;
    updateData(false);
    if (m_pageMode == kIdleOrSelfTests) return;
    const auto station = CurrentStation();
    ImuSample sample;
    // A failed read skips just this tick; the timer is still running, so the next one tries again
    // 500 ms later.
    if (!station->readImuSample(sample)) return;
    g_imuTemperature = sample.temperature;
    if (m_pageMode == kStaticCalibration) {
        RunStaticCalibrationTest(sample, calibrationRecord(station->calibration()));
        SendToMain(WM_APP_STATUS_UPDATE, 0, kRefreshOnly);
    } else {
        // The last argument is the elapsed time in seconds since OnWarmup took m_warmupStart.
        ShowImuWarmup(sample.temperature, m_initialTemperature, timeutilNow() - m_warmupStart);
        SendToMain(WM_APP_STATUS_UPDATE, 0, kWarmupTitle);
    }
}

// Shared ending for all three modes. A self-test run just resets the page, since the main dialog
// started it; the page's own tests also write the operation line, report the finish and give the
// IMUs their configuration back. The mode is copied first and reset near the end, because the
// steps between depend on it.
void StationPageBase::EndOfTest() {
    const int mode = m_pageMode;
    if (mode == kIdleOrSelfTests) platform::sleepMilliseconds(kRunEndPauseMs);
    EnableButtons(true);
    progress(IDC_STATION_PROGRESS).setPos(0);
    m_statusText = kIdle;
    if (mode == kStaticCalibration) {
        g_statusLines.set(kOperationLine, kCancelled);
        SendToMain(WM_APP_STATUS_UPDATE, 0, kRefreshOnly);
        SendToMain(WM_APP_TEST_FINISHED, 0, 0);
    } else if (mode == kWarmup) {
        g_statusLines.set(kOperationLine, kCancelled);
        SendToMain(WM_APP_TEST_FINISHED, 0, 0);
    }
    // A self-test run is left out because TAB_IMU::RunImuTests restores the configuration itself.
    if (mode != kIdleOrSelfTests) CurrentStation()->restoreImuConfig();
    killTimer(1);
    m_pageMode = kIdleOrSelfTests;
    updateData(false);
}

void StationPageBase::StepProgress() {
    auto& bar = progress(IDC_STATION_PROGRESS);
    const int next = bar.pos() + kProgressStep;
    // With a range of 0 to 100 the bar goes from 90 to 100, and the next step, 110, exceeds the
    // top and puts it back to 0.
    bar.setPos(next > bar.rangeHigh() ? bar.rangeLow() : next);
}
