/*
 * Times one command to the IMU and one to the first camera on each timer tick and shows the
 * running figures. Measure gives success and duration, the statistics take both samples, and the
 * texts are fetched again only when their tick returns true. The status colour comes from
 * comparing the text with the two verdict strings here, so these must match what the statistics
 * produce, letter for letter.
 */
#include "stations/trackertests/DLG_Latency.h"

#include "devlib/timeutil.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/TestColors.h"

namespace {
constexpr const char* kLatencyHigh = "[ Latency HIGH ]";
constexpr const char* kLatencyOk = "[ Latency OK ]";

std::array<std::string, DLG_Latency::kValueTexts> columnOf(const LatencyTexts& t) {
    // The order is that of the controls: element i goes to the i-th ID of its column.
    return {t.max, t.min, t.average, t.latest, t.failures};
}
}  // namespace

DLG_Latency::DLG_Latency(const TrackerTestDevices& devices, ui::Window* parent)
    : ui::Dialog(IDD_LATENCY, parent), m_devices(devices) {
    m_imuText.fill("N/A");
    m_cameraText.fill("N/A");
    onTimer(&DLG_Latency::OnTimer);
    onCtlColor(&DLG_Latency::OnCtlColor);
}

void DLG_Latency::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_LT_STATUS, m_statusText);
    for (int i = 0; i < kValueTexts; ++i) {
        dx.text(IDC_LT_IMU_FIRST + i, m_imuText[i]);
        dx.text(IDC_LT_CAMERA_FIRST + i, m_cameraText[i]);
    }
}

bool DLG_Latency::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_stats.start();
    setTimer(1, kTimerMs);
    takeTexts();
    updateData(false);
    return true;
}

void DLG_Latency::takeTexts() {
    m_statusText = m_stats.status();
    m_imuText = columnOf(m_stats.imuTexts());
    m_cameraText = columnOf(m_stats.cameraTexts());
}

LatencySample DLG_Latency::Measure(DeviceHandle* device) {
    static const uint8_t kCommand[1] = {0};
    const double t0 = timeutilNow();
    const int result = devcoreIssueCommand(device, kCommand, 1, nullptr, 0);
    const double t1 = timeutilNow();
    // Seconds become microseconds: 0.031 s gives 31000. A failed command carries its time too.
    return {result == DEV_OK, (t1 - t0) * 1000000.0};
}

void DLG_Latency::OnTimer(int) {
    // The camera page's station index names a camera, not an IMU: then no IMU is measured.
    DeviceHandle* imu = m_devices.stationImu();
    // Left empty, a sample means the device was not measured, which differs from a command that
    // failed.
    std::optional<LatencySample> imuSample, cameraSample;
    if (imu) imuSample = Measure(imu);
    if (m_devices.cameraCount() > 0) cameraSample = Measure(m_devices.cameraHandles[0]);
    if (!m_stats.tick(imuSample, cameraSample)) return;
    takeTexts();
    updateData(false);
}

void DLG_Latency::OnCtlColor(ui::CtlColor& colors) {
    if (!colors.control || colors.control->id() != IDC_LT_STATUS) return;
    if (m_statusText == kLatencyHigh) colors.textColor = kTestFailColor;
    if (m_statusText == kLatencyOk) colors.textColor = kTestPassColor;
}

void OnLatencyTests(ui::Window* page, const TrackerTestDevices& devices) {
    DLG_Latency dlg(devices, page);
    dlg.doModal();
}
