/*
 * Polls the IMU on a timer and shows each sample as ticks, a status text and painted bars. OnTimer
 * reads the words, the model judges them against the limits picked when the dialog opened, and
 * OnPaint draws from the model without touching the device. The global test status links the
 * verdict to the display: it starts at -99, turns 1 on a pass, and OnCtlColor picks the status
 * colour from it.
 */
#include "stations/trackertests/DLG_InertialResponse.h"

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "stations/selftest/ImuSampleRead.h"
#include "stations/selftest/StationAccess.h"
#include "stations/trackertests/InertialResponsePaint.h"
#include "stations/trackertests/TestColors.h"
#include "ui/PaintDc.h"

namespace {
constexpr int kImuWordsOffset = 2;  // the nine words follow the record's item mask
}  // namespace

DLG_InertialResponse::DLG_InertialResponse(const TrackerTestDevices& devices, ui::Window* parent)
    : ui::Dialog(IDD_INERTIAL_RESPONSE, parent), m_devices(devices) {
    g_testStatus = -99;
    onCommand(IDC_IR_RESET_DISPLAY, &DLG_InertialResponse::OnResetDisplay);
    onCommand(IDC_IR_DONE, &DLG_InertialResponse::OnDone);
    onTimer(&DLG_InertialResponse::OnTimer);
    onPaint(&DLG_InertialResponse::OnPaint);
    onCtlColor(&DLG_InertialResponse::OnCtlColor);
}

void DLG_InertialResponse::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_IR_STATUS, m_statusText);
    for (int k = 0; k < kInertialAxes; ++k) dx.check(IDC_IR_PASS_FIRST + k, m_ticked[k]);
}

bool DLG_InertialResponse::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The same flag goes to the model with each sample, which is told whether it equals 1.
    if (g_imuPageActive == 0)
        for (int id : {IDC_IR_X_MAG_LABEL, IDC_IR_Y_MAG_LABEL, IDC_IR_Z_MAG_LABEL}) control(id).enable(false);
    // Without a connection, or for a type outside the groups, no axis has limits and none ticks.
    if (g_connectionState == kConnected) m_limits = InertialTestLimitsForType(m_devices.stationType);
    updateData(false);
    // Applied before the timer starts, so the ticks read the IMU under the test configuration;
    // OnDone puts the former one back.
    CurrentStation()->setImuTestConfig();
    setTimer(1, kTimerMs);
    return true;
}

bool DLG_InertialResponse::ReadSample(InertialWords& words) {
    DeviceHandle* imu = m_devices.stationImu();
    if (!imu) return false;
    const ImuOps& ops = *m_devices.imuOps;
    const ImuReadSteps steps{[&] { return ops.start(imu); },
                             [&] {
                                 ImuData* out = m_imuData.as<ImuData>();
                                 return ops.read(imu, &out);
                             }};
    if (!ReadImuSampleWith(steps)) return false;
    // The offset counts bytes and each word takes two: axis 0 is at byte 2, axis 8 at byte 18.
    for (int k = 0; k < kInertialAxes; ++k) words[k] = m_imuData.word(kImuWordsOffset + 2 * k);
    return true;
}

void DLG_InertialResponse::OnTimer(int) {
    InertialWords words{};
    // A tick without a sample changes nothing: ticks, text and bars keep their last state.
    if (!ReadSample(words)) return;
    const InertialTick tick = m_model.onSample(words, m_limits, g_imuPageActive == 1);
    m_statusText = tick.status;
    if (tick.passed) g_testStatus = 1;
    for (int k = 0; k < kInertialAxes; ++k) m_ticked[k] = m_model.ticked(k);
    updateData(false);
    // One changed row is enough to repaint the whole window.
    for (bool row : tick.repaintRows)
        if (row) invalidate();
    updateWindow();
}

void DLG_InertialResponse::OnPaint() {
    ui::PaintDc dc(*this);
    PaintInertialBars(dc, m_model, backgroundColor());
}

void DLG_InertialResponse::OnCtlColor(ui::CtlColor& colors) {
    if (!colors.control || colors.control->id() != IDC_IR_STATUS) return;
    // Other values, such as the starting -99, leave the text in its default colour.
    if (g_testStatus == 1) colors.textColor = kTestPassColor;
    if (g_testStatus == 0) colors.textColor = kTestFailColor;
}

void DLG_InertialResponse::OnResetDisplay() {
    m_model.resetDisplay();
    // Cleared along with the model, so the boxes empty at once instead of at the next sample.
    m_ticked.fill(0);
    invalidate();
    updateData(false);
}

void DLG_InertialResponse::OnDone() {
    // Shown before the restore: with a silent IMU putting it back takes its time-outs, and the
    // technician sees at once that DONE was taken.
    m_statusText = "[ CLOSING TOOL ]";
    updateData(false);
    updateWindow();
    CurrentStation()->restoreImuConfig();
    g_cancelTests = true;
    g_testStatus = 0;
    endDialog(ui::IDOK);
}
