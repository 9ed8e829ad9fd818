// The self-test run and the two other runs the main dialog's timer watches (image noise tests,
// camera warm-up).
#include <cstdio>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/TestSettings.h"
#include "cameratools/TAB_LUMO2.h"
#include "cameratools/noise/DLG_ImageNoiseTests.h"
#include "devlib/osutil.h"
#include "res/ResourceIds.h"
#include "shell/DLG_tollbenchDlg.h"
#include "stations/pages/TAB_IMU.h"
#include "stations/selftest/SelfTestReport.h"
#include "stations/selftest/StationAccess.h"

namespace {
// Passed to timer 1, whose ticks watch the run that the worker carries out.
constexpr unsigned kRunTickMs = 200;
constexpr unsigned kNoiseTickMs = 500;
// How long the report header waits for the IMU's temperature.
constexpr double kTemperatureBoundSeconds = 1.0;
// CameraWarmupTick appends the first reading to this prefix and restores the bare prefix when the
// warm-up loop ends.
constexpr const char* kInitialTemperature = "INITIAL TEMPERATURE = ";

// What the report's header says of the chosen station: its own record, and the IMU and camera
// records only where the chosen index has one.
ReportHeaderFacts reportHeaderFacts() {
    ReportHeaderFacts f;
    const int index = g_currentStation.load();
    f.anyDevice = ImuCount() > 0 || CameraCount() > 0 || GenericCount() > 0;
    f.selectedClass = g_selectedClass.load();
    f.station = CurrentStationHeader();
    f.imu = f.selectedClass == kClassImu ? CurrentImuInfo() : nullptr;
    f.camera = CurrentCameraInfo();
    if (const ImuCalRecord* r = ImuCalRecordAt(index)) f.imuSerial = r->serial;
    if (const CameraCalRecord* r = CameraCalRecordAt(index)) f.cameraSerial = r->serial;
    f.portKind = osutilIsUsbUartPort;
    // Handed over as a callable, so nothing waits for the IMU while the facts are gathered; the
    // bound applies when it is called.
    f.readTemperature = [] { return ReadImuTemperature(kTemperatureBoundSeconds); };
    return f;
}

bool anyImuFamily() {
    return g_familyTb2Pro.load() || g_familyTb2.load() || g_familyTb3.load() || g_familyCorrin.load() ||
           g_familyBrindle.load();
}

// A failure count of 0 passes whatever became of the report. Call it after CloseSelfTestReport, or
// a failed close goes unnoticed and the text points to the log.
std::string finalResultText() {
    if (g_failureCount.load() == 0) return "FINAL RESULT: TESTS PASSED";
    // A report that could not be written holds no details to point to.
    if (g_reportEnabled.load() > 0 && !SelfTestReportFailed())
        return "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS";
    return "FINAL RESULT: TESTS FAILED";
}

// Rounds for display: 31.257 gives "31.26".
std::string twoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}
}  // namespace

ui::LResult DLG_tollbenchDlg::OnRunSelfTests(ui::WParam, ui::LParam) {
    m_operationState = 1;
    StartSelfTests();
    return 0;
}

// Setting m_loopMode to 1 lets SelfTestRunTimer take a loop end in state 1 as a cancellation. The
// cancel button goes off too, so a caller whose run can be cancelled must turn it on again
// afterwards.
void DLG_tollbenchDlg::LockButtonsForTest() {
    m_loopMode = 1;
    updateData(true);
    if (g_connectResult.load() != 0)
        for (auto& s : m_statusText) s.clear();
    for (int id : {IDC_SHOW_INFO, IDC_CANCEL_TESTS, IDC_TEST_LOG}) button(id).enable(false);
    updateData(false);
}

void DLG_tollbenchDlg::StartSelfTests() {
    updateData(true);
    g_cancelTests = false;
    g_testRunEnded = false;
    g_testStatus = 99;
    g_failureCount = 0;
    // The timer finishes a run only in state 1 or 3. State 4 must stay as it is, so that ticks
    // keep reaching CameraWarmupTick.
    if (m_operationState == 2) m_operationState = 1;
    for (auto& s : m_statusText) s.clear();
    ClearStatusLines(true);
    updateData(false);
    if (g_reportEnabled.load() > 0) {
        OpenSelfTestReport();
        g_testLogAvailable = true;
        // Written before the worker starts, so the header precedes the test lines.
        WriteSelfTestReportHeader(reportHeaderFacts());
    }
    g_iteration = 1;
    g_testStatus = 99;
    button(IDC_CONNECT).enable(false);
    button(IDC_SELECT).enable(false);
    LockButtonsForTest();
    // Set after the lock, which may clear all the status text.
    m_statusText[2] = "SELF-TESTS: SINGLE LOOP";
    ShowStatusText();
    button(IDC_CANCEL_TESTS).enable(true);
    setTimer(1, kRunTickMs);
    startWorker([this] { SelfTestSingleThreadProc(); });
}

// Runs the camera tests first, then the IMU tests; with both kinds of family flag set, both run.
// g_testRunEnded is set last, so the timer sees the end only once both calls have returned.
void DLG_tollbenchDlg::SelfTestSingleThreadProc() {
    // Page objects of the run's own, never shown: only their test code runs.
    TAB_LUMO2 cameraTests;
    TAB_IMU imuTests;
    g_cancelTests = false;
    g_testLoopEnded = false;
    g_testRunEnded = false;
    g_statusLines.format(3, "Iteration [%d]", g_iteration.load());
    if (g_familyCamera.load()) cameraTests.RunCameraSelfTest(WriteSelfTestReportLine);
    if (anyImuFamily()) imuTests.RunImuTests();
    g_testRunEnded = true;
}

void DLG_tollbenchDlg::SelfTestRunTimer() {
    const int state = m_operationState;
    // Each flag is read once, so a worker that sets one during the tick cannot make the checks
    // below disagree.
    const bool loopEnded = g_testLoopEnded.load();
    const bool runEnded = g_testRunEnded.load();
    if (loopEnded && m_loopMode != 0 && state == 1) {
        ClearStatusLines(false);
        for (int i = 0; i <= 25; ++i) m_statusText[i].clear();
        m_statusText[3] = "TESTS CANCELLED BY USER";
    }
    if (loopEnded || runEnded) {
        // The noise tests, state 3, open no report here, so there is none to close.
        if (g_reportEnabled.load() > 0 && state != 3) CloseSelfTestReport();
        // After the close, whose failure the result must know of. A cancelled run keeps its
        // text: its worker ends too, but the run did not finish.
        if (runEnded && !loopEnded && state == 1) m_statusText[3] = finalResultText();
        SelectStationPage();
        if (state == 3) {
            // Status 0 counts as one failure, any other value as none.
            g_failureCount = g_testStatus.load() == 0 ? 1 : 0;
            updateData(false);
            // Copies the shared lines to the screen before they are cleared, so the last text
            // stays visible.
            RefreshStatusText();
            ClearStatusLines(true);
            // Leaving state 3 also stops the check further down from copying the emptied lines
            // over that text.
            m_operationState = 1;
            killTimer(1);
        } else if (state == 1) {
            ShowStatusText();
            killTimer(1);
        }
    }
    // Reads the member again, not the copy, because the branch above may have ended state 3.
    if (m_operationState == 3) RefreshStatusText();
    if (m_operationState == 4) CameraWarmupTick();
}

void DLG_tollbenchDlg::CameraWarmupTick() {
    const double t = g_imuTemperature.load();
    // Both limits are excluded, and the negated form also rejects NaN.
    if (!(t > -60.0 && t < 100.0)) return;
    m_statusText[3] = "[ EXERCISING CAMERA NOW ]";
    // A reading of exactly 0.0 passes the range check but is not displayed.
    if (t != 0.0) {
        // The iteration counter marks the first reading: StartSelfTests sets it to 1, and a first
        // 31.257 makes "INITIAL TEMPERATURE = 31.26" and moves it to 2. Later ticks change only
        // the current temperature.
        if (g_iteration.load() == 1) {
            m_warmupText += twoDecimals(t);
            g_iteration.fetch_add(1);
        }
        m_statusText[4] = m_warmupText;
        m_statusText[5] = "CURRENT TEMPERATURE = " + twoDecimals(t);
    }
    if (g_testLoopEnded.load()) {
        m_warmupText = kInitialTemperature;
        killTimer(1);
    }
    ShowStatusText();
    g_testStatus = 1;
    g_failureCount = 0;
}

ui::LResult DLG_tollbenchDlg::OnImageNoiseTests(ui::WParam, ui::LParam) {
    g_testRunEnded = false;
    g_testLoopEnded = false;
    m_operationState = 3;
    g_failureCount = 0;
    ClearStatusLines(false);
    for (int i = 0; i <= 25; ++i) m_statusText[i].clear();
    {
        DLG_ImageNoiseTests noiseTests(this);
        noiseTests.doModal();
    }
    // Read after the modal dialog has returned, when the user's choice is known.
    if (g_noiseTestsStarted.load() == 1) {
        button(IDC_CONNECT).enable(false);
        LockButtonsForTest();
        m_statusText[2] = "IMAGE NOISE TESTS";
        // Goes to the shared lines because RefreshStatusText, called below and on ticks in state
        // 3, overwrites m_statusText from them.
        g_statusLines.set(3, "RUNNING TESTS...");
        button(IDC_CANCEL_TESTS).enable(true);
    } else {
        // Nothing runs: the next tick ends the state.
        g_statusLines.set(3, "TESTS ABORTED...");
        g_testRunEnded = true;
    }
    setTimer(1, kNoiseTickMs);
    RefreshStatusText();
    updateData(false);
    return 0;
}

ui::LResult DLG_tollbenchDlg::OnCameraWarmup(ui::WParam, ui::LParam) {
    m_loopMode = 0;
    g_testLoopEnded = false;
    g_testRunEnded = false;
    // Makes the worker run the camera test whichever family was set before.
    g_familyCamera = true;
    g_cameraWarmup = true;
    // Must precede StartSelfTests, which keeps state 4 and starts the timer that acts on it.
    m_operationState = 4;
    StartSelfTests();
    return 0;
}
