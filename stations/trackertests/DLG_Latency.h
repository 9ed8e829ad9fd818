#pragma once
// The latency test (dialog 168): every 50 ms a one-byte command to the station's IMU and to the
// first camera, timed around the device library, with each device's latest, smallest, largest
// and average time and its failed commands, and the verdict "[ Latency HIGH ]" for a command
// slower than 30,000 us. Done and Escape end it.
#include <array>
#include <optional>
#include <string>

#include "stations/trackertests/LatencyStats.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "ui/Dialog.h"

class DLG_Latency : public ui::Dialog {
  public:
    static constexpr int kTimerMs = 50;
    static constexpr int kValueTexts = 5;  // max, min, average, latest, failures

    explicit DLG_Latency(const TrackerTestDevices& devices, ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnTimer(int id);
    void OnCtlColor(ui::CtlColor& colors);

    // One command to the device, timed: whether it answered and how long it took.
    static LatencySample Measure(DeviceHandle* device);

    const LatencyStats& stats() const { return m_stats; }

    std::string m_statusText = "N/A";
    std::array<std::string, kValueTexts> m_imuText;
    std::array<std::string, kValueTexts> m_cameraText;

  private:
    void takeTexts();

    TrackerTestDevices m_devices;
    LatencyStats m_stats;
};

// The Data Latency Tests button of every station page (the camera page's too): runs the test
// over the devices of the connection.
void OnLatencyTests(ui::Window* page, const TrackerTestDevices& devices);
