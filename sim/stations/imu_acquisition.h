#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace sim {

class HandheldInputs;
class UrmMicrophones;
class LiveImuWords;

// The words of one sample as the host reads them: the nine sensor words (items 529..537; 535..537
// as two's complement, sent in excess-32768) and the temperature word (item 538), each the sum of
// the readings register 6 asks for (with 16, what the host's record shows unchanged).
struct ImuWords {
    std::array<uint16_t, 9> sensors{};
    uint16_t temperature = 0;
};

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
    // Joystick and button-board items (sim/stations/handheld.h); none: they read 0.
    std::shared_ptr<HandheldInputs> handheld;
    // A Corrin tracker's microphones (sim/stations/corrin_urm.h).
    std::shared_ptr<UrmMicrophones> microphones;
    // Words a test moves while the station runs (sim/stations/live_imu_words.h), in place of the
    // script below.
    std::shared_ptr<LiveImuWords> live;

    // A sample script in place of reading and temperature. Timed steps, when there are any, hold
    // from their time (seconds after the device's first sample, ascending) on; else sample n
    // (counted from 0 over reads and pushes) takes perSample[n], the last one from then on.
    std::vector<ImuWords> perSample;
    std::vector<std::pair<double, ImuWords>> timed;
    int pushLimit = 0;  // n > 0: the pushing of each start stops after n replies
    // Pause pushing: after pauseAfter replies of a start (n > 0) nothing is sent for
    // pauseSeconds (the time-stamp counter ticks on), then the replies go on.
    int pauseAfter = 0;
    double pauseSeconds = 0;
    int unansweredStarts = 0;  // the next n starts are heard but not answered (-1: every one)
    // A ping while pushing is answered and the pushing goes on (as a start is taken without an
    // echo); otherwise it stops the pushing.
    bool pushesThroughPings = false;
    // Items of a URM read's reply: the two time-of-flight counts (550, 551) and the start
    // counter (297), in this order.
    std::vector<uint16_t> urmItems{550, 551, 297};
    // A Corrin tracker's pushed frames in turn, by echo nibble: 0x0D an IMU sample, 0x0A an IMU
    // sample followed by a URM sample, 0x0E a URM sample alone; the list repeats.
    std::vector<uint8_t> corrinPushKinds{0x0D};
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

    // The reply data of a read, and the counter ticking on; now is the device's time (the
    // script's timed steps).
    std::vector<uint8_t> sample(const std::array<uint8_t, 256>& regs);
    std::vector<uint8_t> sample(const std::array<uint8_t, 256>& regs, double now);
    // Whether the start about to be answered goes unanswered by the fault.
    bool ignoreStart();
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
    // The sample script's words for the sample about to go, or nullptr without a script.
    const ImuWords* scripted(double now);
    uint64_t samples_ = 0;
    double firstSampleAt_ = -1;
};

}  // namespace sim
