// The camera page's window: its buttons, its timer and the firmware reprogramming.
#include "cameratools/TAB_LUMO2.h"

#include <unistd.h>

#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/StatusLines.h"
#include "cameratools/camera/CameraStation.h"
#include "cameratools/focus/DLG_LUMO2_Focus.h"
#include "cameratools/imager/DLG_imagerRegisters.h"
#include "cameratools/viewer/DLG_ImageViewer.h"
#include "platform/clock.h"
#include "ui/MessageBox.h"

namespace {
constexpr char kIdle[] = "[ SYSTEM IS IDLE ]";
// Everything that is locked while a run or a programming is going on. It has two more entries than
// kEnabledButtons, so unlocking does not turn those tools on.
constexpr int kAllButtons[] = {IDC_L2_IMAGE_VIEWER,      IDC_L2_LENS_FOCUSING,  IDC_L2_IMAGER_REGISTERS,
                               IDC_L2_IMAGE_NOISE_TESTS, IDC_L2_RUN_SELF_TESTS, IDC_L2_LATENCY_TESTS,
                               IDC_L2_REPROGRAM_FIRMWARE};
// The focusing tool and the imager registers stay off while the page lives.
constexpr int kEnabledButtons[] = {IDC_L2_RUN_SELF_TESTS, IDC_L2_IMAGE_VIEWER, IDC_L2_IMAGE_NOISE_TESTS,
                                   IDC_L2_REPROGRAM_FIRMWARE, IDC_L2_LATENCY_TESTS};
}  // namespace

TAB_LUMO2::TAB_LUMO2() : ui::PropertyPage(IDD_LUMO2) {
    onCommand(IDC_L2_RUN_SELF_TESTS, &TAB_LUMO2::OnRunSelfTests);
    onCommand(IDC_L2_IMAGE_NOISE_TESTS, &TAB_LUMO2::OnImageNoiseTests);
    onCommand(IDC_L2_LATENCY_TESTS, &TAB_LUMO2::OnLatencyTests);
    onCommand(IDC_L2_IMAGE_VIEWER, &TAB_LUMO2::OnImageViewer);
    onCommand(IDC_L2_REPROGRAM_FIRMWARE, &TAB_LUMO2::OnReprogramFirmware);
    onCommand(IDC_L2_IMAGER_REGISTERS, &TAB_LUMO2::OnImagerRegisters);
    onCommand(IDC_L2_LENS_FOCUSING, &TAB_LUMO2::OnLensFocusingTool);
    onTimer(&TAB_LUMO2::OnTimer);
}

TAB_LUMO2::~TAB_LUMO2() {
    // The programming worker uses this object's members through its captured this, so it has to
    // finish before they are destroyed.
    joinWorkers();
}

void TAB_LUMO2::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_L2_STATUS, m_statusText);
}

bool TAB_LUMO2::OnInitDialog() {
    ui::PropertyPage::OnInitDialog();
    g_imuPageActive = 0;
    m_phase = kTestPhase;
    progress(IDC_L2_PROGRESS).setPos(0);
    m_statusText = kIdle;
    control(IDC_L2_LENS_FOCUSING).enable(false);
    control(IDC_L2_IMAGER_REGISTERS).enable(false);
    // Copies m_statusText into the control through DoDataExchange; changing the member alone does
    // not show.
    updateData(false);
    return true;
}

void TAB_LUMO2::SendToMain(unsigned message, int wParam, int lParam) {
    // The target is two levels up, the parent of this page's parent; if either is absent the
    // message is dropped.
    if (parent() && parent()->parent()) parent()->parent()->sendMessage(message, wParam, lParam);
}

void TAB_LUMO2::DisableButtons() {
    for (int id : kAllButtons) control(id).enable(false);
}

void TAB_LUMO2::EnableButtons() {
    for (int id : kEnabledButtons) control(id).enable(true);
}

void TAB_LUMO2::OnRunSelfTests() {
    updateData(true);
    g_testStatus = 0;
    g_failureCount = 0;
    // Both end flags are cleared before the message and the timer, because OnTimer would take a
    // flag left from the last run as the end of this one.
    g_testLoopEnded = false;
    g_testRunEnded = false;
    DisableButtons();
    g_familyCamera = true;
    SendToMain(WM_APP_RUN_SELF_TESTS, 1, 0);
    m_phase = kTestPhase;
    // The tests, the noise run and the programming share timer 1, so m_phase must say which of
    // them a tick belongs to.
    setTimer(1, kSelfTestTimerMs);
}

void TAB_LUMO2::OnImageNoiseTests() {
    DisableButtons();
    SendToMain(WM_APP_IMAGE_NOISE_TESTS, 0, 0);
    // From here OnTimer watches for the end, which the noise worker signals with g_testRunEnded,
    // or g_testLoopEnded when cancelled.
    m_phase = kTestPhase;
    setTimer(1, kNoiseTestTimerMs);
}

void TAB_LUMO2::OnLatencyTests() {
    // An optional callback; without one the button does nothing.
    if (m_latencyTests) m_latencyTests(this);
}

void TAB_LUMO2::OnImageViewer() {
    DLG_ImageViewer viewer(this);
    viewer.doModal();
}

void TAB_LUMO2::OnImagerRegisters() {
    DLG_imagerRegisters registers(this);
    registers.doModal();
}

void TAB_LUMO2::OnLensFocusingTool() {
    DLG_LUMO2_Focus focus(this);
    focus.doModal();
}

void TAB_LUMO2::OnReprogramFirmware() {
    ui::FileDialogOptions options;
    options.filter = "Camera Firmware Files(*.ldr)|*.ldr||";
    const std::optional<std::string> path = ui::openFileDialog(options);
    // A cancelled file dialog gives an empty path, and the handler ends before anything is locked.
    m_firmwarePath = path.value_or("");
    if (m_firmwarePath.empty()) return;
    const CameraInfo& info = CurrentCameraRecord();
    // Either condition refuses the camera: a firmware version of 0, or a build of 100 or less, so
    // 101 is the lowest build accepted.
    if (info.firmwareVersion == 0 || info.header.firmwareBuild <= 100) {
        ui::messageBox("Error:  Programming aborted (legacy protocol device?).");
        return;
    }
    ui::messageBox(
        "Do not interrupt process while camera is being programmed...\n\nNote: Various settings such as "
        "exposure "
        "will be reset to \nfactory defaults during this process.");
    SendToMain(WM_APP_CAMERA_PROGRAMMING, 1, 0);
    // With the reprogram button off, m_firmwarePath cannot be changed by a second click while the
    // worker is reading it.
    DisableButtons();
    // Set before the worker starts, so the timer never sees the outcome of an earlier run.
    m_programmingStatus = 0;
    startWorker([this] { ProgramCameraThreadProc(); });
    m_phase = kProgrammingPhase;
    setTimer(1, kProgrammingTimerMs);
    platform::sleepMilliseconds(600);
}

// Runs on the worker and leaves windows alone: its only word to the page is m_programmingStatus, 0
// while running, 1 for success and -1 for failure, which OnTimer polls.
void TAB_LUMO2::ProgramCameraThreadProc() {
    m_programmingStatus = 0;
    const int result =
        g_cameraOps.reprogram ? g_cameraOps.reprogram(CurrentCameraHandle(), m_firmwarePath.c_str()) : 0;
    // The file dialog may have moved the working directory.
    if (!g_programFolder.empty() && ::chdir(g_programFolder.c_str()) != 0)
        LogDriverError("Unable to return to " + g_programFolder);
    if (result == DEV_OK) {
        // Set after the working directory is restored, so the page does not act on the outcome
        // before that.
        m_programmingStatus = 1;
    } else {
        // Logged before the status changes, so the entry is made by the time OnTimer reports the
        // failure.
        LogDriverError(CameraLastError());
        m_programmingStatus = -1;
    }
}

void TAB_LUMO2::StepProgress() {
    auto& bar = progress(IDC_L2_PROGRESS);
    bar.show(true);
    const int next = bar.pos() + kProgressStep;
    // A step past the upper end starts again at the lower one: the bar shows activity, not how
    // much is done.
    bar.setPos(next > bar.rangeHigh() ? bar.rangeLow() : next);
}

// Stops the ticks and resets the members only; the caller has to call updateData(false) for the
// idle text to appear.
void TAB_LUMO2::EndProgramming() {
    killTimer(1);
    progress(IDC_L2_PROGRESS).setPos(0);
    m_statusText = kIdle;
}

void TAB_LUMO2::OnTimer(int id) {
    if (id != 1) return;
    if (m_phase == kProgrammingPhase) {
        StepProgress();
        m_statusText = "[ PROGRAMMING ]";
        // Read once, so both tests below judge the same value even if the worker changes it in
        // between.
        const int status = m_programmingStatus;
        if (status == 1) {
            EndProgramming();
            SendToMain(WM_APP_REINIT_DEVICE, 1, 0);
        } else if (status == -1) {
            // The timer is stopped before the message box opens; otherwise ticks arriving while it
            // is up could find status -1 again and open another.
            EndProgramming();
            ui::messageBox("Error: Error programming device.");
            updateData(false);
            // The main window was locked for the programming: the reconnection releases it, as
            // after a success, and the page's buttons come back.
            EnableButtons();
            m_phase = kTestPhase;
            SendToMain(WM_APP_REINIT_DEVICE, 1, 0);
        } else {
            updateData(false);
        }
        return;
    }
    // Either flag ends the wait: g_testRunEnded for a run that finished, g_testLoopEnded for one
    // that was cancelled.
    if (g_testLoopEnded || g_testRunEnded) {
        platform::sleepMilliseconds(500);
        EnableButtons();
        killTimer(1);
        progress(IDC_L2_PROGRESS).setPos(0);
        m_statusText = kIdle;
    } else {
        StepProgress();
        m_statusText = "[ PROCESS RUNNING ]";
    }
    // Shows whichever status text was chosen above, running or idle.
    updateData(false);
}
