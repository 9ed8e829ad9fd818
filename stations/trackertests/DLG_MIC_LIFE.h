#pragma once
// The microphone test (dialog 183): polls each microphone of the station's URMs for the clap the
// technician makes near it and shows "OK" in green for each one that heard it. Command 2 (RESTART
// TEST, also Escape and the close box) starts the display over; DONE closes it.
#include <array>
#include <string>
#include <vector>

#include "stations/trackertests/MicrophoneLamps.h"
#include "stations/trackertests/TickTimeouts.h"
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

    // One round over every URM's microphone entries: channel, window, a start and read, then the
    // heard flag from the URM's memory. 0 when a channel, window or sub-unit fault ended it. A URM
    // that timed out gets no further calls in the round.
    int PollMicrophones();

    const MicrophoneLamps& lamps() const { return m_lamps; }
    int microphonesInUse() const { return m_microphonesInUse; }

    std::array<std::string, kMicrophones> m_text;

  private:
    void showLamps();
    // Entry j of URM i; false when a fault ends the round.
    bool PollEntry(int i, int j, std::array<uint8_t, kMicrophones>& heard, TickTimeouts& timeouts);

    TrackerTestDevices m_devices;
    MicrophoneLamps m_lamps;
    std::vector<UrmInfo> m_urmInfo;
    std::array<int, kMicrophones> m_inUse{};
    int m_microphonesInUse = 0;
    bool m_changed = false;
    SampleRecord<kUrmDataSize> m_urmData;
};
