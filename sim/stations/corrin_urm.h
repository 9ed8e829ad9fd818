#pragma once
// The URM part of a simulated Corrin tracker: two sub-units (1 and 2) with two microphones each,
// answering the URM start (15) and read (14). What a microphone heard is its sub-unit's byte at
// register 18 (sub-unit 1) or 19 (sub-unit 2), for the channel the last start selected (sub-unit
// 1 the start's high nibble, sub-unit 2 its low one). A test claps by setting a heard byte while
// the station runs; every member is safe from any thread.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "sim/stations/stationconfig.h"

namespace sim {

class UrmMicrophones {
  public:
    static constexpr int kChannels = 16;
    // subUnit 1 or 2; channel 0 to 15.
    void setHeard(int subUnit, int channel, uint8_t value);
    uint8_t heard(int subUnit, int channel) const;
    // The URM starts heard, with their channel byte.
    uint64_t starts() const;
    uint8_t lastChannels() const;
    // The starts heard that chose the channel for the sub-unit (1 or 2).
    uint64_t startsChoosing(int subUnit, int channel) const;
    void noteStart(uint8_t channels);

  private:
    mutable std::mutex m_;
    std::array<std::array<uint8_t, kChannels>, 2> heard_{};
    std::array<std::array<uint64_t, kChannels>, 2> chosen_{};
    uint64_t starts_ = 0;
    uint8_t lastChannels_ = 0;
};

// A Corrin tracker of the station type (70 to 99) with an IMU section and two URM sub-units.
StationDeviceConfig corrinTrackerDevice(uint8_t address, std::shared_ptr<UrmMicrophones> microphones,
                                        int stationType = 90);

}  // namespace sim
