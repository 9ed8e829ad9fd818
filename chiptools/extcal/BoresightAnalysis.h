#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The boresight calibration's arithmetic, free of windows and ports: samples of type 3 stream
// packets turned into physical rates, the still bias, the motion analysis that finds a rotation
// axis in the chip's frame, and the completion of two measured axes into a matrix.

constexpr int SX_EXTCAL_PHASE_SAMPLES = 2000;            // samples per phase
constexpr int SX_EXTCAL_MIN_PASSING = 250;               // passing motion samples a rotation needs
constexpr double SX_EXTCAL_MIN_RATE = 1.301;             // rad/s, exclusive
constexpr double SX_EXTCAL_MAX_RATE = 3.05433;           // rad/s, exclusive
constexpr double SX_EXTCAL_STILL_ACCEL_LIMIT = 0.5;      // m/s^2 on X while the carrier lies still
constexpr double SX_EXTCAL_SAMPLE_PERIOD = 0.005;        // s per packet id at 200 Hz
constexpr double SX_EXTCAL_DELTA_V_COUNT = 3.90625e-5;   // m/s
constexpr double SX_EXTCAL_DELTA_THETA_COUNT = 6.25e-6;  // rad
constexpr int SX_EXTCAL_PACKET_LENGTH = 19;              // type 3

using Axes3 = std::array<std::array<double, 3>, 3>;

// Packet ids between two consecutive samples: (current - previous) modulo 256, so a wrap with a
// gap still counts forward; equal ids count as 1.
int PacketIdStep(uint8_t previous, uint8_t current);

// True when |w| lies strictly inside the band of a usable turning rate.
bool RateInMotionBand(double w);

// The samples of one phase (still or turning), converted as they arrive.
class ExtCalPhase {
  public:
    ExtCalPhase();

    void reset();
    // Adds the sample of one accepted type 3 packet (19 bytes); ignored once the phase is full.
    void add(const uint8_t* packet);

    int count() const { return count_; }
    bool full() const { return count_ >= SX_EXTCAL_PHASE_SAMPLES; }
    uint8_t packetId(int i) const { return ids_[i]; }
    double acceleration(int axis, int i) const { return accel_[axis][i]; }
    double rate(int axis, int i) const { return rate_[axis][i]; }
    // Mean angular rate X, Y, Z over the samples held (zeros for none).
    std::array<double, 3> meanRate() const;

  private:
    int count_ = 0;
    std::vector<uint8_t> ids_;
    std::array<std::vector<double>, 3> accel_, rate_;
};

// Finds whole type 3 packets of one chip in the bytes of successive reads. A packet cut by the
// end of one read is kept and completed by the next, so no sample is lost at read boundaries.
class ExtCalPacketScanner {
  public:
    void clear() { carry_.clear(); }
    // Scans carry + data; onSample gets each packet and returns false to stop the scan, which
    // then drops everything not yet scanned. Keeps an unfinished tail for the next call.
    void scan(const uint8_t* data, int n, uint8_t header,
              const std::function<bool(const uint8_t*)>& onSample);
    int carried() const { return static_cast<int>(carry_.size()); }

  private:
    std::vector<uint8_t> carry_;
};

// Motion analysis of a turning phase about axis (1 Y, 2 Z): subtracts the still bias from the
// rates, keeps the samples whose rate about the axis is in the motion band, and writes the means
// of rate X / w, rate Y / w, rate Z / w over them into row (zeros when none passed). Returns the
// number of passing samples; fewer than SX_EXTCAL_MIN_PASSING means the rotation is not usable.
int AnalyseMotion(const ExtCalPhase& phase, const std::array<double, 3>& stillBias, int axis,
                  std::array<double, 3>& row);

// Completes measured axes (row 1 the Y axis, row 2 the Z axis): row 0 = row 1 x row 2, then each
// row is scaled to unit length. Rows 1 and 2 are not made orthogonal. A row of zero length (or
// not finite) is left as zeros rather than becoming NaN.
void SolveAxes(Axes3& axes);
