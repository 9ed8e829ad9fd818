#pragma once
// The microphone test (dialog 183): polls each microphone of the station's URMs for the clap the
// technician makes near it and shows "OK" in green for each one that heard it. Command 2 (RESTART
// TEST, also Escape and the close box) starts the display over; DONE closes it.
#include <array>
#include <string>
#include <vector>

#include "stations/trackertests/MicrophoneLamps.h"
#include "stations/trackertests/MicrophonePoll.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "ui/Dialog.h"

class DLG_MIC_LIFE : public ui::Dialog {
  public:
    static constexpr int kTimerMs = 100;

    explicit DLG_MIC_LIFE(const TrackerTestDevices& devices, ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnTimer(int id);
    void OnCtlColor(ui::CtlColor& colors);
    void OnRestartTest();
    void OnDone();

    // The tick's share of the poll over every URM's microphone entries (MicrophonePoll): channel,
    // window, a start and read, then the heard flag from the URM's memory. 0 when a channel,
    // window or sub-unit fault ended the round.
    int PollMicrophones();

    const MicrophoneLamps& lamps() const { return m_lamps; }
    int microphonesInUse() const { return m_microphonesInUse; }

    std::array<std::string, kMicrophones> m_text;

  private:
    void showLamps();

    TrackerTestDevices m_devices;
    MicrophoneLamps m_lamps;
    MicrophonePoll m_poll;
    std::array<int, kMicrophones> m_inUse{};
    int m_microphonesInUse = 0;
    bool m_changed = false;
};
