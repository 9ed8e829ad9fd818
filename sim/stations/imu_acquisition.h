#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

// What an IMU measures, and the faults of its pushed replies.
struct ImuScenario {
    // Reply items in the order the device sends them; register 9 picks which are sent.
    std::vector<uint16_t> items{529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 542};
    uint16_t reading = 100;       // each sensor word of one reading (items 529..537)
    uint16_t temperature = 2000;  // item 538, one reading
    uint16_t ticksPerSample = 100;
    double readPeriodUnit = 1.0 / 1800;  // seconds per count of register 5
    double keepAliveSeconds = 1.0;       // with acknowledge (register 4 bit 0x20)
    int dropEvery = 0;                   // k > 0: every k-th pushed reply is not sent
    int counterJump = 0;                 // added once to the time-stamp counter
    // URM part: the time-of-flight counts of read 14, and a wrong start counter on demand.
    uint16_t flightCounts[2] = {2500, 0};
    bool wrongStartCounter = false;
    int urmAuxLength = 0;  // aux bytes that follow a URM start
    // Items of a URM read's reply: the two time-of-flight counts (550, 551) and the start
    // counter (297), in this order.
    std::vector<uint16_t> urmItems{550, 551, 297};
};

// A URM start as the device heard it: window start, length, channels, and what followed.
struct UrmStart {
    std::vector<uint8_t> bytes;
};

// The acquisition part of an IMU: its start (5) and read (6) commands and the reply that carries
// the items register 9 enables, each word summed over register 6's readings. Not thread-safe:
// the bus guards the device that owns it.
class ImuAcquisition {
  public:
    explicit ImuAcquisition(const ImuScenario& scenario) : s_(scenario) {}

    // The reply data of a read, and the counter ticking on.
    std::vector<uint8_t> sample(const std::array<uint8_t, 256>& regs);
    // Whether the pushed reply about to go is dropped by the fault.
    bool dropNext();

    ImuScenario& scenario() { return s_; }
    uint64_t starts() const { return starts_; }
    void countStart() { ++starts_; }
    // URM part: records a start {15, ...}; the reply data of read 14.
    void urmStart(const std::vector<uint8_t>& payload);
    std::vector<uint8_t> urmSample() const;
    const std::vector<UrmStart>& urmStarts() const { return urmStarts_; }

  private:
    ImuScenario s_;
    uint16_t counter_ = 0;
    uint64_t pushes_ = 0;
    uint64_t starts_ = 0;
    std::vector<UrmStart> urmStarts_;
    uint8_t startCounter_ = 0;
};

}  // namespace sim
