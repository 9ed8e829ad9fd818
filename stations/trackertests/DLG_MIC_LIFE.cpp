#include "stations/trackertests/DLG_MIC_LIFE.h"

#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/TestColors.h"

namespace {
constexpr double kWindowStart = 0.0, kWindowLength = 0.5;
constexpr int kBeaconId = 0;
// A URM read answers within its own time-outs; the bound only keeps a silent one from holding the
// UI thread.
constexpr double kReadBoundSeconds = 1.0;
}  // namespace

DLG_MIC_LIFE::DLG_MIC_LIFE(const TrackerTestDevices& devices, ui::Window* parent)
    : ui::Dialog(IDD_MIC_LIFE, parent), m_devices(devices) {
    onCommand(IDC_MIC_RESTART, &DLG_MIC_LIFE::OnRestartTest);
    onCommand(IDC_MIC_DONE, &DLG_MIC_LIFE::OnDone);
    onTimer(&DLG_MIC_LIFE::OnTimer);
    onCtlColor(&DLG_MIC_LIFE::OnCtlColor);
}

void DLG_MIC_LIFE::DoDataExchange(ui::DataExchange& dx) {
    for (int m = 0; m < kMicrophones; ++m) dx.text(IDC_MIC_TEXT1 + m, m_text[m]);
}

void DLG_MIC_LIFE::showLamps() {
    for (int m = 0; m < kMicrophones; ++m) m_text[m] = m_lamps.text(m);
    updateData(false);
}

bool DLG_MIC_LIFE::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_microphonesInUse = 0;
    m_inUse.fill(0);
    const int urms = m_devices.urmCount();
    m_urmInfo.assign(urms, UrmInfo{});
    for (int i = 0; i < urms; ++i) {
        if (m_devices.urmOps->getInfo(m_devices.urmHandles[i], m_urmInfo[i]) != DEV_OK) {
            LogDriverError(m_devices.urmOps->lastError());
            return true;
        }
        for (int k = 0; k < DSC_URM_MICROPHONES; ++k) {
            if (!m_urmInfo[i].microphone[k].present) continue;
            m_inUse[k] = 1;
            ++m_microphonesInUse;
        }
    }
    m_lamps.setInitial(m_microphonesInUse);
    showLamps();
    setTimer(1, kTimerMs);
    return true;
}

int DLG_MIC_LIFE::PollMicrophones() {
    std::array<uint8_t, kMicrophones> heard{};
    TickTimeouts timeouts;
    const int entries = MicrophoneEntriesToPoll(m_microphonesInUse);
    for (int i = 0; i < static_cast<int>(m_urmInfo.size()); ++i) {
        for (int j = 0; j < entries && !timeouts.timedOut(m_urmInfo[i].header); ++j)
            if (!PollEntry(i, j, heard, timeouts)) return 0;
        m_changed = m_lamps.applyHeard(heard);
    }
    return 1;
}

bool DLG_MIC_LIFE::PollEntry(int i, int j, std::array<uint8_t, kMicrophones>& heard, TickTimeouts& timeouts) {
    const UrmOps& ops = *m_devices.urmOps;
    DeviceHandle* urm = m_devices.urmHandles[i];
    const UrmInfo& info = m_urmInfo[i];
    if (ops.setChannel(urm, static_cast<uint8_t>(j)) != DEV_OK) {
        LogDriverError(ops.lastError());
        return false;
    }
    if (ops.setWindow(nullptr, kWindowStart, kWindowLength) != DEV_OK) return false;
    if (g_connectionState == kConnected) {
        // A start that timed out leaves nothing to read.
        if (timeouts.note(info.header, ops.start(urm, kBeaconId))) {
            LogDriverError(ops.lastError());
            return true;
        }
        const auto read = [&] {
            UrmData* out = m_urmData.as<UrmData>();
            return ops.read(urm, &out);
        };
        const std::optional<int> r = ReadWhilePending(read, kReadBoundSeconds);
        if (r != DEV_OK) LogDriverError(ops.lastError());
        if (timeouts.note(info.header, r)) return true;
    }
    if (!info.microphone[j].present) return true;
    const std::optional<int> address = HeardRegisterOf(info.subUnit);
    if (!address) {
        LogDriverError("ERROR POLLING TRACKER SURM ID");
        return false;
    }
    const int flag = HeardFlagIndex(i, j);
    if (flag < 0) return true;
    const int result = ops.getMemory(urm, *address, 1, &heard[flag]);
    if (result != DEV_OK) LogDriverError(ops.lastError());
    timeouts.note(info.header, result);
    return true;
}

void DLG_MIC_LIFE::OnTimer(int) {
    if (PollMicrophones() == 1 && m_changed) showLamps();
}

void DLG_MIC_LIFE::OnCtlColor(ui::CtlColor& colors) {
    if (!colors.control) return;
    const int m = colors.control->id() - IDC_MIC_TEXT1;
    if (m >= 0 && m < kMicrophones && m_lamps.green(m)) colors.textColor = kTestPassColor;
}

void DLG_MIC_LIFE::OnRestartTest() {
    m_lamps.restart();
    showLamps();
}

void DLG_MIC_LIFE::OnDone() {
    endDialog(ui::IDOK);
}
