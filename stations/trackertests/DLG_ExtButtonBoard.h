#pragma once
// The extended button board (dialog 227): its 16 buttons and 4 analog channels as the board
// reports them, with "ALL BUTTONS TESTED" once every button was seen. The board alternates a
// button sample and an analog sample; when the other kind does not come within 1.5 s the test
// stops for good with "Failed to Get Data". Command 2 (RESET, also Escape and the close box)
// clears the results; CLOSE ends it.
#include <array>
#include <string>

#include "stations/trackertests/ButtonBoardModel.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "ui/Dialog.h"

class DLG_ExtButtonBoard : public ui::Dialog {
  public:
    static constexpr int kTimerMs = 100;
    // How long a read waits for the other kind of sample.
    static constexpr double kOtherKindSeconds = 1.5;

    explicit DLG_ExtButtonBoard(const TrackerTestDevices& devices, ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnTimer(int id);
    void ClearResults();
    // Waits for a sample of the other kind than the last one shown; false when none came in time
    // or the board could not be started or read.
    bool ReadBoard();
    void ShowSample();

    const ButtonBoardModel& model() const { return m_model; }

    std::array<int, kBoardButtons> m_pressed{};
    int m_allButtonsTested = 0;
    int m_analogLimitsHit = 0;
    std::array<std::string, kBoardAnalogChannels> m_analogText;

  private:
    ButtonBoardSample currentSample() const;

    TrackerTestDevices m_devices;
    ButtonBoardModel m_model;
    SampleRecord<kJoystickDataSize> m_joystickData;
    bool m_imuStarted = false;
};
