#pragma once
// The hand-held parts a tracker station reports among its IMU's reply items: a joystick (items
// 291-293: its button bits, x and y) and an extended button board (items 298-301: a word whose
// bit 0 tells the kind of sample, 1 buttons, 0 analog, and whose bits 1-15 are buttons 1-15, then
// the sample's two analog values). A button sample carries analog channels 0 and 1, an analog
// sample channels 2 and 3; the board alternates the two, or keeps one kind when stuck. A test
// holds the inputs and changes them while the station runs; every member is safe from any thread.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/stations/stationconfig.h"

namespace sim {

class HandheldInputs {
  public:
    void setJoystick(uint8_t buttons, uint8_t x, uint8_t y);
    // The buttons (bits 1-15) of every button sample from now on.
    void setBoardButtons(uint16_t buttons);
    // Buttons of the next button samples, one each, before the steady ones above.
    void queueBoardButtons(const std::vector<uint16_t>& sequence);
    void setAnalog(int channel, uint8_t value);
    // -1: the kinds alternate; 0 or 1: every sample is of that kind ("kind stuck").
    void setStuckKind(int kind);

    // The IMU is about to reply: the board moves on to its next sample.
    void nextSample();
    // The value of a joystick or board item in the reply being built; 0 for other items.
    uint32_t itemValue(uint16_t id) const;
    uint64_t samples() const;

  private:
    mutable std::mutex m_;
    uint8_t buttons_ = 0, x_ = 127, y_ = 127;
    uint16_t boardButtons_ = 0;
    std::deque<uint16_t> queued_;
    std::array<uint8_t, 4> analog_{};
    int stuckKind_ = -1;
    int kind_ = 0;  // of the sample being sent
    uint16_t word_ = 0;
    uint64_t samples_ = 0;
};

// An IMU's reply items with the joystick and board items after the sensor words.
std::vector<uint16_t> handheldReplyItems();
// A one-IMU station of the station type whose descriptor names joystick inputs (items 48-50) and
// maps the joystick and board items into the IMU's reply.
std::vector<uint8_t> handheldImuDescriptor(uint8_t address, int stationType);
// The IMU of such a station, answering reads with the inputs' values.
StationDeviceConfig handheldImuDevice(uint8_t address, int stationType,
                                      std::shared_ptr<HandheldInputs> inputs);

}  // namespace sim
