#pragma once
// The joystick display (dialog 187): ticks off each button and each end of the stick's travel as
// the technician works them, turns their labels green while they hold and draws a cross-hair at
// the stick's position. Command 2 (RESET, also Escape and the close box) clears the ticks; DONE
// closes it.
#include <array>

#include "stations/trackertests/JoystickIndicators.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "ui/Dialog.h"

class DLG_Joystick : public ui::Dialog {
  public:
    static constexpr int kTimerMs = 20;
    // The stick's position after RESET: off centre, so the centre is not ticked again before the
    // device reports a position.
    static constexpr uint16_t kResetPosition = 126;

    explicit DLG_Joystick(const TrackerTestDevices& devices, ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnTimer(int id);
    void OnPaint();
    void OnCtlColor(ui::CtlColor& colors);
    void OnReset();

    // Starts and reads the station's joystick into the sample record; false without a
    // connection, a joystick, a start or a reply within the bound.
    bool ReadJoystick();

    JoystickPosition position() const;
    const JoystickIndicators& indicators() const { return m_indicators; }
    bool valid() const { return m_valid; }

    std::array<int, kJoystickIndicators> m_ticked{};

  private:
    TrackerTestDevices m_devices;
    JoystickIndicators m_indicators;
    SampleRecord<kJoystickDataSize> m_joystickData;
    bool m_valid = false;
};
