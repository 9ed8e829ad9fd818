/*
 * Turns a byte stream of compensated packets into rates, and rates into a matrix of unit axes. The
 * scanner cuts out packets for a callback, and ExtCalPhase::add turns such a packet into one
 * sample. AnalyseMotion averages a phase's samples, less a still bias, into one row; SolveAxes
 * needs rows 1 and 2 filled before it derives row 0.
 */
#include "chiptools/extcal/BoresightAnalysis.h"

#include <cmath>
#include <cstring>

#include "devlib/vsdp/packets.h"

namespace {

int16_t le16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// The mask handles the wrap of the 8-bit id: 254 to 1 gives 3. Equal ids count as one step, so the
// time derived from it is never zero.
int PacketIdStep(uint8_t previous, uint8_t current) {
    const int d = (current - previous) & 0xFF;
    return d == 0 ? 1 : d;
}

bool RateInMotionBand(double w) {
    const double a = std::fabs(w);
    return a > SX_EXTCAL_MIN_RATE && a < SX_EXTCAL_MAX_RATE;
}

ExtCalPhase::ExtCalPhase() : ids_(SX_EXTCAL_PHASE_SAMPLES) {
    for (int axis = 0; axis < 3; ++axis) {
        accel_[axis].assign(SX_EXTCAL_PHASE_SAMPLES, 0.0);
        rate_[axis].assign(SX_EXTCAL_PHASE_SAMPLES, 0.0);
    }
}

void ExtCalPhase::reset() {
    // Old samples stay in the arrays; count_ alone marks the valid ones.
    count_ = 0;
}

void ExtCalPhase::add(const uint8_t* packet) {
    if (full()) return;
    const int i = count_;
    ids_[i] = packet[2];
    // The deltas are divided by the time since the previous stored packet: ids 7 then 9 give two
    // periods. The first sample has no predecessor and takes one.
    const int steps = i == 0 ? 1 : PacketIdStep(ids_[i - 1], ids_[i]);
    const double dt = SX_EXTCAL_SAMPLE_PERIOD * steps;
    for (int axis = 0; axis < 3; ++axis) {
        accel_[axis][i] = le16(packet + 6 + 2 * axis) * SX_EXTCAL_DELTA_V_COUNT / dt;
        rate_[axis][i] = le16(packet + 12 + 2 * axis) * SX_EXTCAL_DELTA_THETA_COUNT / dt;
    }
    ++count_;
}

std::array<double, 3> ExtCalPhase::meanRate() const {
    std::array<double, 3> mean = {0, 0, 0};
    if (count_ == 0) return mean;
    for (int axis = 0; axis < 3; ++axis) {
        double sum = 0;
        for (int i = 0; i < count_; ++i) sum += rate_[axis][i];
        mean[axis] = sum / count_;
    }
    return mean;
}

void ExtCalPacketScanner::scan(const uint8_t* data, int n, uint8_t header,
                               const std::function<bool(const uint8_t*)>& onSample) {
    std::vector<uint8_t> bytes;
    bytes.reserve(carry_.size() + (n > 0 ? n : 0));
    bytes.insert(bytes.end(), carry_.begin(), carry_.end());
    if (n > 0) bytes.insert(bytes.end(), data, data + n);
    carry_.clear();

    const size_t size = bytes.size();
    size_t i = 0;
    while (i + SX_EXTCAL_PACKET_LENGTH <= size) {
        if (CheckPacket(bytes.data() + i, header, VSDP_PKT_COMPENSATED, SX_EXTCAL_PACKET_LENGTH)) {
            // A callback that returns false ends the scan, and the bytes after this packet are
            // dropped, since carry_ is already empty.
            if (!onSample(bytes.data() + i)) return;
            i += SX_EXTCAL_PACKET_LENGTH;
        } else {
            // Moves on a single byte to find the next packet start after noise or a damaged
            // packet.
            ++i;
        }
    }
    // The tail, shorter than one packet, waits here to be joined with the next call's data.
    carry_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
}

int AnalyseMotion(const ExtCalPhase& phase, const std::array<double, 3>& stillBias, int axis,
                  std::array<double, 3>& row) {
    std::array<double, 3> sum = {0, 0, 0};
    int passing = 0;
    for (int i = 0; i < phase.count(); ++i) {
        std::array<double, 3> w;
        for (int a = 0; a < 3; ++a) w[a] = phase.rate(a, i) - stillBias[a];
        const double about = w[axis];
        if (!RateInMotionBand(about)) continue;
        // Dividing by the rate about the turned axis makes samples of either direction agree: with
        // axis 1, (0.2, 10, -0.1) and its negative both add (0.02, 1, -0.01). The band check above
        // keeps small divisors out.
        for (int a = 0; a < 3; ++a) sum[a] += w[a] / about;
        ++passing;
    }
    for (int a = 0; a < 3; ++a) row[a] = passing > 0 ? sum[a] / passing : 0.0;
    return passing;
}

void SolveAxes(Axes3& m) {
    const auto& r1 = m[1];
    const auto& r2 = m[2];
    // Row 0 is the cross product of rows 1 and 2: (0,1,0) and (0,0,1) give (1,0,0).
    m[0] = {r1[1] * r2[2] - r1[2] * r2[1], r1[2] * r2[0] - r1[0] * r2[2], r1[0] * r2[1] - r1[1] * r2[0]};
    for (auto& row : m) {
        const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        // Parallel or empty rows give no direction, so the row becomes zeros instead of NaN.
        if (!(length > 0.0) || !std::isfinite(length)) {
            row = {0, 0, 0};
            continue;
        }
        for (double& v : row) v /= length;
    }
}
