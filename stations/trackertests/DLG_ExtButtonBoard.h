#pragma once
// The extended button board (dialog 227): its 16 buttons and 4 analog channels as the board
// reports them, with "ALL BUTTONS TESTED" once every button was seen. The board alternates a
// button sample and an analog sample; when the other kind does not come within 1.5 s of the
// station's IMU having started, or the IMU does not start in 20 tries, the test stops for good
// with "Failed to Get Data". The tries and the wait go on from tick to tick (TickBudget), so a
// station that is silent for a moment is ridden out without holding the window, and one that has
// fallen silent is called once a tick (CallTimes, the microphones' rule too). Command 2
// (RESET, also Escape and the close box) clears the results; CLOSE ends it.
#include <array>
#include <optional>
#include <string>

#include "stations/trackertests/ButtonBoardModel.h"
#include "stations/trackertests/CallTimes.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "ui/Dialog.h"

class DLG_ExtButtonBoard : public ui::Dialog {
  public:
    static constexpr int kTimerMs = 100;
    // How long a read waits for the other kind of sample.
    static constexpr double kOtherKindSeconds = 1.5;
    // Starts of the IMU before the test gives up.
    static constexpr int kStartTries = 20;

    explicit DLG_ExtButtonBoard(const TrackerTestDevices& devices, ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnTimer(int id);
    void ClearResults();
    // The tick's share of the wait for a sample of the other kind than the last one shown:
    // Failed when none came in time, or the board could not be started or read.
    enum class BoardRead { Ready, Waiting, Failed };
    BoardRead ReadBoard();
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
    int m_failedStarts = 0;
    std::optional<double> m_waitSince;  // the wait under way began then (library time)
    // What the station's start and read took, for the tick to tell whether another fits.
    CallTimes m_times;
};
