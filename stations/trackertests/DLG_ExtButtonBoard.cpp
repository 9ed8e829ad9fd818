#include "stations/trackertests/DLG_ExtButtonBoard.h"

#include "devlib/timeutil.h"
#include "res/ResourceIds.h"
#include "ui/MessageBox.h"

namespace {
constexpr double kReadBoundSeconds = 2.0;
constexpr double kRoundPause = 0.001;  // between reads, so the wait does not spin the UI thread
}  // namespace

DLG_ExtButtonBoard::DLG_ExtButtonBoard(const TrackerTestDevices& devices, ui::Window* parent)
    : ui::Dialog(IDD_EXT_BUTTON_BOARD, parent), m_devices(devices) {
    onCommand(IDC_BB_RESET, &DLG_ExtButtonBoard::ClearResults);
    onTimer(&DLG_ExtButtonBoard::OnTimer);
}

void DLG_ExtButtonBoard::DoDataExchange(ui::DataExchange& dx) {
    for (int b = 0; b < kBoardButtons; ++b)
        dx.check(b == 0 ? IDC_BB_BUTTON0 : IDC_BB_BUTTON1 + b - 1, m_pressed[b]);
    for (int c = 0; c < kBoardAnalogChannels; ++c) dx.text(IDC_BB_ANALOG0 + c, m_analogText[c]);
    dx.check(IDC_BB_ALL_BUTTONS_TESTED, m_allButtonsTested);
    dx.check(IDC_BB_ANALOG_LIMITS_HIT, m_analogLimitsHit);
}

bool DLG_ExtButtonBoard::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_imuStarted = false;
    m_model.start();
    for (int c = 0; c < kBoardAnalogChannels; ++c) m_analogText[c] = m_model.analogText(c);
    ClearResults();
    setTimer(1, kTimerMs);
    return true;
}

void DLG_ExtButtonBoard::ClearResults() {
    m_model.clearResults();
    for (int b = 0; b < kBoardButtons; ++b) m_pressed[b] = m_model.pressed(b);
    updateData(false);
}

ButtonBoardSample DLG_ExtButtonBoard::currentSample() const {
    return ButtonBoardSampleFromRecord(m_joystickData.bytes);
}

bool DLG_ExtButtonBoard::ReadBoard() {
    const double t0 = timeutilNow();
    if (m_model.isOtherKind(currentSample())) return true;
    DeviceHandle* imu = m_devices.stationImu();
    if (!imu || m_devices.joystickCount() < 1) return false;
    DeviceHandle* board = m_devices.joystickHandles[0];
    const JoystickOps& ops = *m_devices.joystickOps;
    const auto read = [&] {
        JoystickData* out = m_joystickData.as<JoystickData>();
        return ops.read(board, &out);
    };
    while (timeutilNow() - t0 < kOtherKindSeconds) {
        if (!m_imuStarted) {
            if (!StartWithinTries([&] { return m_devices.imuOps->start(imu); })) return false;
            m_imuStarted = true;
        }
        const std::optional<int> r = ReadWhilePending(read, kReadBoundSeconds);
        if (!r || *r != DEV_OK) return false;
        if (m_model.isOtherKind(currentSample())) return true;
        timeutilSleep(kRoundPause);
    }
    return false;
}

void DLG_ExtButtonBoard::OnTimer(int) {
    if (ReadBoard()) {
        ShowSample();
        return;
    }
    killTimer(1);
    ui::messageBox("Failed to Get Data", "ERROR", ui::MB_OK, this);
}

void DLG_ExtButtonBoard::ShowSample() {
    m_model.showSample(currentSample());
    for (int b = 0; b < kBoardButtons; ++b) m_pressed[b] = m_model.pressed(b);
    for (int c = 0; c < kBoardAnalogChannels; ++c) m_analogText[c] = m_model.analogText(c);
    m_allButtonsTested = m_model.allButtonsTested();
    m_analogLimitsHit = m_model.analogLimitsHit();
    updateData(false);
}
