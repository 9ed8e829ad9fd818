#pragma once

#include <cstdint>
#include <vector>

#include "devlib/vsdp/packets.h"
#include "sim/strixel/strixelconfig.h"

namespace sim {

// Turns the scenario into the chip's stream: one packet per period of the rate divisor (the
// slow codes included), ids counting mod 256, the magnetometer axis turning X, Y, Z, the F-Bit
// carrying registers 0-31, the timestamp in microseconds of the chip's (scaled) time.
class StreamGenerator {
  public:
    // Starts a stream of type at the given rate at time now.
    void start(int type, int rateDivisor, double timeScale, double now);
    void stop() { running_ = false; }
    bool running() const { return running_; }
    int type() const { return type_; }

    // Time the next packet is due (real seconds).
    double nextDue() const;

    // Builds the next packet into out (cleared first) and moves the schedule on. Returns false
    // when the type has no length (nothing is sent, the schedule still moves).
    bool next(const StreamScenario& scenario, const uint8_t* registers, uint8_t address,
              std::vector<uint8_t>& out);

    uint64_t packetsMade() const { return index_; }

    // The fields of packet n of a stream (exposed for tests of the scenarios); normalAxis is the
    // boresight scenario's axis normal to the surface (1 Y, 2 Z).
    static SxPacketFields fields(const StreamScenario& scenario, int type, double periodSeconds, uint64_t n,
                                 const uint8_t* registers, int normalAxis = 2);
    // The axis the boresight scenario has normal to the surface in the stream now running.
    int boresightNormalAxis() const { return boresightAxis_; }

  private:
    bool running_ = false;
    int type_ = 3;
    double period_ = 0.01;  // chip seconds per packet
    double scale_ = 1.0;
    double start_ = 0;
    uint64_t index_ = 0;
    int boresightAxis_ = 2;
    bool turned_ = false;  // the stream got to the boresight scenario's turning
};

// Sample period in seconds of a rate divisor; 0 for the divisors with no rate (0, 251, > 255).
double streamPeriodSeconds(int rateDivisor);

}  // namespace sim
