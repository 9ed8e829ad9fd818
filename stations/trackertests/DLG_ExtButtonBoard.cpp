/*
 * Drives the test from a timer: on each tick ReadBoard starts and reads as far as the tick's
 * budget allows, and OnTimer then shows the sample, leaves the rest to the next tick or stops with
 * an error. The start flag, the count of failed starts and the beginning of the wait are members,
 * so a tick resumes where the last one stopped. Values pass from the record through the model into
 * the exchange members, and updateData puts them into the controls.
 */
#include "stations/trackertests/DLG_ExtButtonBoard.h"

#include "devlib/timeutil.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/TickBudget.h"
#include "ui/MessageBox.h"

namespace {
constexpr double kReadBoundSeconds = 2.0;
constexpr double kRoundPause = 0.001;  // between reads, so the wait does not spin the UI thread
enum { kStartCall, kReadCall };        // the station's calls whose times decide what fits a tick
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
    m_failedStarts = 0;
    m_waitSince.reset();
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

DLG_ExtButtonBoard::BoardRead DLG_ExtButtonBoard::ReadBoard() {
    TickBudget budget;
    if (!m_waitSince) {
        // With no wait under way, a record that already holds the other kind is shown without
        // another read.
        if (m_model.isOtherKind(currentSample())) return BoardRead::Ready;
        m_waitSince = timeutilNow();
    }
    DeviceHandle* imu = m_devices.stationImu();
    if (!imu || m_devices.joystickCount() < 1) return BoardRead::Failed;
    DeviceHandle* board = m_devices.joystickHandles[0];
    const JoystickOps& ops = *m_devices.joystickOps;
    const auto read = [&] {
        JoystickData* out = m_joystickData.as<JoystickData>();
        return ops.read(board, &out);
    };
    for (;;) {
        if (!m_imuStarted) {
            if (!m_times.fits(budget, {kStartCall})) return BoardRead::Waiting;
            int r = 0;
            m_times.run(budget, kStartCall, [&] {
                r = m_devices.imuOps->start(imu);
                return r == DEV_TIMEOUT;
            });
            if (r != DEV_OK) {
                if (++m_failedStarts >= kStartTries) return BoardRead::Failed;
                // The next try must fit the budget again. The count outlives the tick, so the
                // twentieth failure ends the test in whichever tick it falls.
                continue;
            }
            // The samples come once the IMU runs: the wait for one counts from there.
            m_imuStarted = true;
            m_waitSince = timeutilNow();
        }
        // Reached only once the IMU has started; until then the number of tries is the limit, not
        // the time.
        if (timeutilNow() - *m_waitSince >= kOtherKindSeconds) return BoardRead::Failed;
        if (!m_times.fits(budget, {kReadCall})) return BoardRead::Waiting;
        std::optional<int> r;
        m_times.run(budget, kReadCall, [&] {
            r = ReadWhilePending(read, kReadBoundSeconds);
            // An empty result means the read was still unfinished at its bound, and is noted as a
            // time-out like DEV_TIMEOUT.
            return !r || *r == DEV_TIMEOUT;
        });
        if (!r || *r != DEV_OK) return BoardRead::Failed;
        if (m_model.isOtherKind(currentSample())) {
            // The next tick then begins a new wait with its own 1.5 s.
            m_waitSince.reset();
            return BoardRead::Ready;
        }
        timeutilSleep(kRoundPause);
    }
}

void DLG_ExtButtonBoard::OnTimer(int) {
    switch (ReadBoard()) {
        case BoardRead::Ready:
            ShowSample();
            return;
        case BoardRead::Waiting:
            return;
        case BoardRead::Failed:
            // Stopped before the box opens, so no later tick reads the board or opens a second box
            // behind it.
            killTimer(1);
            ui::messageBox("Failed to Get Data", "ERROR", ui::MB_OK, this);
            return;
    }
}

void DLG_ExtButtonBoard::ShowSample() {
    m_model.showSample(currentSample());
    for (int b = 0; b < kBoardButtons; ++b) m_pressed[b] = m_model.pressed(b);
    for (int c = 0; c < kBoardAnalogChannels; ++c) m_analogText[c] = m_model.analogText(c);
    m_allButtonsTested = m_model.allButtonsTested();
    m_analogLimitsHit = m_model.analogLimitsHit();
    updateData(false);
}
