#pragma once
// The inertial response test (dialog 163): the technician moves the tracker until every inertial
// axis of the station's IMU has been seen past both of its limits; each row shows a bar with a
// marker at the reading. Command 2 (RESET DISPLAY, also Escape and the close box) starts the
// checking over; only DONE closes it.
#include <array>
#include <string>

#include "stations/trackertests/InertialResponseModel.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "ui/Dialog.h"

class DLG_InertialResponse : public ui::Dialog {
  public:
    static constexpr int kTimerMs = 50;

    explicit DLG_InertialResponse(const TrackerTestDevices& devices, ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnTimer(int id);
    void OnPaint();
    void OnCtlColor(ui::CtlColor& colors);
    void OnResetDisplay();
    void OnDone();

    // ReadImuSample of the station's IMU: the nine raw words of the newest sample.
    bool ReadSample(InertialWords& words);

    const InertialResponseModel& model() const { return m_model; }

    std::string m_statusText = "[ INITIALIZING TESTS ]";
    std::array<int, kInertialAxes> m_ticked{};

  private:
    TrackerTestDevices m_devices;
    InertialResponseModel m_model;
    InertialTestLimits m_limits;  // none until the dialog opens on a connected station
    SampleRecord<kImuDataSize> m_imuData;
};
