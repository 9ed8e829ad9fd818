/*
 * Asks each URM for its microphones, hands the answers to the poll and their number to the lamps,
 * and only then starts the timer. Each tick runs a share of the poll, which updates the lamps, and
 * the texts are refreshed when it returns 1 with a change reported.
 */
#include "stations/trackertests/DLG_MIC_LIFE.h"

#include "app/shared/DriverErrorLog.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/TestColors.h"

DLG_MIC_LIFE::DLG_MIC_LIFE(const TrackerTestDevices& devices, ui::Window* parent)
    : ui::Dialog(IDD_MIC_LIFE, parent), m_devices(devices), m_poll(devices) {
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
    std::vector<UrmInfo> info(urms, UrmInfo{});
    for (int i = 0; i < urms; ++i) {
        if (m_devices.urmOps->getInfo(m_devices.urmHandles[i], info[i]) != DEV_OK) {
            LogDriverError(m_devices.urmOps->lastError());
            // Leaves before the poll and the timer are set up: the dialog still opens, but no
            // microphone is polled.
            return true;
        }
        for (int k = 0; k < DSC_URM_MICROPHONES; ++k) {
            if (!info[i].microphone[k].present) continue;
            m_inUse[k] = 1;
            // Counts over all URMs, while m_inUse goes by index: two URMs with only microphone 0
            // present give a count of 2 but one flag.
            ++m_microphonesInUse;
        }
    }
    m_poll.begin(std::move(info), MicrophoneEntriesToPoll(m_microphonesInUse));
    m_lamps.setInitial(m_microphonesInUse);
    showLamps();
    setTimer(1, kTimerMs);
    return true;
}

int DLG_MIC_LIFE::PollMicrophones() {
    return m_poll.run(m_lamps, m_changed);
}

void DLG_MIC_LIFE::OnTimer(int) {
    if (PollMicrophones() == 1 && m_changed) showLamps();
}

void DLG_MIC_LIFE::OnCtlColor(ui::CtlColor& colors) {
    if (!colors.control) return;
    // A control outside the microphone texts gives a number out of range and keeps its colour.
    const int m = colors.control->id() - IDC_MIC_TEXT1;
    if (m >= 0 && m < kMicrophones && m_lamps.green(m)) colors.textColor = kTestPassColor;
}

void DLG_MIC_LIFE::OnRestartTest() {
    m_lamps.restart();
    // Only a clap heard after the restart counts: the round under way, whose starts listened
    // before it, begins again.
    m_poll.restart();
    showLamps();
}

void DLG_MIC_LIFE::OnDone() {
    endDialog(ui::IDOK);
}
