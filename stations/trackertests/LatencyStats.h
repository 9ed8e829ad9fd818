#pragma once
// The latency test's figures: for the IMU and the camera, the latest, largest, smallest and
// average time of a one-byte command in microseconds and the failed commands, with the verdict
// that a command took longer than 30,000 us. The dialog measures each tick and shows the texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// One command as the test measured it.
struct LatencySample {
    bool ok = true;             // the command's result was 1
    double microseconds = 0.0;  // time around the command
};

// The texts of one device's column.
struct LatencyTexts {
    std::string max = "N/A";
    std::string min = "N/A";
    std::string average = "N/A";
    std::string latest = "N/A";
    std::string failures = "N/A";
};

class LatencyStats {
  public:
    // A command slower than this is HIGH; exactly this is OK.
    static constexpr double kHighMicroseconds = 30000.0;
    static constexpr int kSamples = 100;

    // What the dialog's init starts from: counter, failures, extremes and samples cleared,
    // status "[ Latency OK ]"; the texts keep what they hold ("N/A" when built).
    void start();

    // One tick of the timer: a sample for each device class that has a device (nullopt for one
    // without). True when the texts are to be shown: from the third tick on.
    bool tick(const std::optional<LatencySample>& imu, const std::optional<LatencySample>& camera);

    const LatencyTexts& imuTexts() const { return m_imu.texts; }
    const LatencyTexts& cameraTexts() const { return m_camera.texts; }
    const std::string& status() const { return m_status; }
    // The sample counter: 1 to 100, then again from 1 while the stored samples are kept.
    int counter() const { return m_counter; }
    bool full() const { return m_full; }

  private:
    struct Device {
        int max = 0;  // 0: none yet
        int min = 0;
        int failures = 0;
        std::array<int, kSamples + 1> samples{};  // entries 1 to 100
        LatencyTexts texts;
        void clear();
        // Counts the sample in as entry index, in whole microseconds.
        void record(const LatencySample& s, int index);
        // The average of entries 1 to count, summed in 64 bits: a run of Bluetooth time-outs
        // would overflow 32.
        std::string averageOf(int count) const;
    };
    void restartCounterWhenFull();

    Device m_imu;
    Device m_camera;
    std::string m_status = "N/A";
    int m_counter = 0;
    bool m_full = false;
    int m_displayDelay = 0;
};
