/*
 * Builds the simulated chip's stream packets: a scenario is sampled at the packet's chip time,
 * scaled to integer channels for the packet type and encoded to bytes. start() fixes type, period
 * and time scale and rewinds the index; the caller then compares nextDue() with its clock and
 * calls next() once for each due packet, which moves the index on. Apart from a Raw scenario's
 * callback, fields() depends only on its arguments, so a packet can be computed without those
 * before it. From one stream to the next only the boresight axis carries over.
 */
#include "sim/strixel/streamgenerator.h"

#include <algorithm>
#include <cmath>

#include "devlib/vsdp/vsdpregisters.h"

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Vec3 = std::array<double, 3>;

// Momentary values in the chip's axes: rate in radians per second, force in metres per second
// squared, attitude in degrees as roll, pitch, yaw.
struct Sample {
    Vec3 rate, force, field, attitude;
};

Vec3 mul(const std::array<std::array<double, 3>, 3>& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

// A carrier lying with normalAxis (1 Y, 2 Z) normal to the surface, turning about it at rate for
// the given seconds; the chip sees it through the mounting.
void carrierMotion(const StreamScenario& s, int normalAxis, double rate, double seconds, Sample& out) {
    Vec3 normal{0, 0, 0};
    normal[normalAxis == 1 ? 1 : 2] = 1.0;
    Vec3 carrierRate{}, carrierForce{};
    for (int i = 0; i < 3; ++i) {
        carrierRate[i] = normal[i] * rate;
        carrierForce[i] = normal[i] * 9.80665;
    }
    out.rate = mul(s.mounting, carrierRate);
    out.force = mul(s.mounting, carrierForce);
    out.attitude = {0, 0, std::fmod(rate * seconds * 180.0 / kPi, 360.0)};
}

Sample sampleAt(const StreamScenario& s, double t, int boresightAxis) {
    Sample out{s.rate, s.force, s.field, s.attitude};
    if (s.kind == StreamScenario::Kind::Sine) {
        for (int i = 0; i < 3; ++i) {
            // The axes run a third of a cycle apart, so they can be told from one another: at t =
            // 0 the factors are 0, 0.866 and -0.866.
            const double w = std::sin(2 * kPi * s.sineHz * t + i * 2 * kPi / 3);
            out.rate[i] += s.rateAmplitude * w;
            out.force[i] += s.forceAmplitude * w;
            out.field[i] += s.fieldAmplitude * w;
            out.attitude[i] += s.attitudeAmplitude * w;
        }
    } else if (s.kind == StreamScenario::Kind::Motion) {
        carrierMotion(s, s.normalAxis, s.turnRate, t, out);
    } else if (s.kind == StreamScenario::Kind::Boresight) {
        const bool turning = t > s.stillSeconds;
        carrierMotion(s, boresightAxis, turning ? s.turnRate : 0.0, turning ? t - s.stillSeconds : 0.0, out);
    }
    return out;
}

// Rounds to the nearest count and saturates at the signed 16-bit limits. The limits are tested on
// the double because converting one that is out of range for the integer is undefined.
int32_t counts(double value, double unit) {
    const double c = std::round(value / unit);
    if (c > 32767) return 32767;
    if (c < -32768) return -32768;
    return static_cast<int32_t>(c);
}

// Attitude as roll (about X), pitch (about Z) and yaw (about Y), the order the decoder undoes.
void attitudeChannels(const Vec3& degrees, int type, int32_t* ch) {
    const double b = degrees[0] * kPi / 180, a = degrees[1] * kPi / 180, h = degrees[2] * kPi / 180;
    const double q15 = 32767.0;
    if (type == 5 || type == 8) {
        // Types 8 and 9 keep the field in channels 6 to 8, so their attitude starts at channel 9;
        // types 5 and 6 start at 0 and replace the rate counts already there.
        int32_t* e = type == 5 ? ch : ch + 9;
        for (int i = 0; i < 3; ++i) e[i] = counts(degrees[i], 1.0 / 128);
    } else if (type == 6 || type == 9) {
        int32_t* q = type == 6 ? ch : ch + 9;
        const double c1 = std::cos(h / 2), s1 = std::sin(h / 2), c2 = std::cos(a / 2), s2 = std::sin(a / 2),
                     c3 = std::cos(b / 2), s3 = std::sin(b / 2);
        const double w = c1 * c2 * c3 - s1 * s2 * s3, x = s1 * s2 * c3 + c1 * c2 * s3,
                     y = s1 * c2 * c3 + c1 * s2 * s3, z = c1 * s2 * c3 - s1 * c2 * s3;
        q[0] = static_cast<int32_t>(std::lround(w * q15));
        q[1] = static_cast<int32_t>(std::lround(x * q15));
        q[2] = static_cast<int32_t>(std::lround(y * q15));
        q[3] = static_cast<int32_t>(std::lround(z * q15));
    } else if (type == 7) {
        const double ch_ = std::cos(h), sh = std::sin(h), ca = std::cos(a), sa = std::sin(a),
                     cb = std::cos(b), sb = std::sin(b);
        const double m[9] = {
            ch_ * ca, sh * sb - ch_ * sa * cb, ch_ * sa * sb + sh * cb, sa, ca * cb, -ca * sb,
            -sh * ca, sh * sa * cb + ch_ * sb, -sh * sa * sb + ch_ * cb};
        for (int i = 0; i < 9; ++i) ch[i] = static_cast<int32_t>(std::lround(m[i] * q15));
    }
}

}  // namespace

double streamPeriodSeconds(int rateDivisor) {
    const float hz = vsdpDataRateFromDivisor(rateDivisor);
    return hz > 0 ? 1.0 / hz : 0.0;
}

void StreamGenerator::start(int type, int rateDivisor, double timeScale, double now) {
    type_ = type;
    period_ = streamPeriodSeconds(rateDivisor);
    // The scale shortens real time only: with a 0.01 s period and scale 2 the first packet is due
    // after 5 ms, yet carries the chip time 10 ms.
    scale_ = timeScale > 0 ? timeScale : 1.0;
    start_ = now;
    index_ = 0;
    // A stream that got as far as turning hands the next one the other axis, Z then Y then Z; one
    // stopped while still is repeated on the same axis.
    if (turned_) boresightAxis_ = boresightAxis_ == 2 ? 1 : 2;
    turned_ = false;
    running_ = period_ > 0;
}

double StreamGenerator::nextDue() const {
    // Stands for "never", so a caller can take the minimum of this and other times without a
    // special case.
    if (!running_) return 1e300;
    // The first packet follows one period after the start request.
    return start_ + static_cast<double>(index_ + 1) * period_ / scale_;
}

SxPacketFields StreamGenerator::fields(const StreamScenario& scenario, int type, double period, uint64_t n,
                                       const uint8_t* registers, int normalAxis) {
    SxPacketFields f;
    f.id = static_cast<uint8_t>(n & 0xFF);
    const double chipTime = static_cast<double>(n + 1) * period;
    // The microseconds wrap every 65.536 ms: at a 0.01 s period packet 6 is at 70000, sent as
    // 4464.
    f.timestamp = static_cast<uint16_t>(static_cast<uint64_t>(std::llround(chipTime * 1e6)) & 0xFFFF);
    const bool mag = type == 2 || type == 4 || type == 8 || type == 9;
    if (mag) f.flags = static_cast<uint8_t>(n % 3 + 1);
    // The id picks the register and the bit, lowest bit first: id 10 carries bit 2 of register 1.
    // The caller must supply at least 32 registers.
    if (registers[f.id >> 3] & (1u << (f.id & 7))) f.flags |= SX_FLAG_FBIT;
    if (scenario.signMarkEvery > 0 && n % static_cast<uint64_t>(scenario.signMarkEvery) == 0)
        f.flags |= SX_FLAG_SIGN_MARK;
    if (scenario.countedFlagEvery > 0 && n % static_cast<uint64_t>(scenario.countedFlagEvery) == 0)
        f.flags |= SX_FLAG_COUNTED;

    if (scenario.kind == StreamScenario::Kind::Raw) {
        if (scenario.raw) scenario.raw(n, f.ch);
        return f;
    }
    const Sample s = sampleAt(scenario, chipTime, normalAxis);
    const bool compact = type == 1 || type == 2;
    const double thetaUnit = compact ? 1e-4 : 6.25e-6;
    const double vUnit = compact ? 0.0025 : 3.90625e-5;
    for (int i = 0; i < 3; ++i) {
        // Rate and force go out as increments over one period, the field as a momentary value. At
        // 0.01 s, 9.80665 gives 39 counts in a compact type and 2511 in the others.
        f.ch[i] = counts(s.rate[i] * period, thetaUnit);
        f.ch[3 + i] = counts(s.force[i] * period, vUnit);
        f.ch[6 + i] = counts(s.field[i], 0.00025);
    }
    if (compact) {
        for (int i = 0; i < 3; ++i) {
            f.ch[i] = std::max(-2048, std::min(2047, f.ch[i]));
            f.ch[3 + i] = std::max(-512, std::min(511, f.ch[3 + i]));
            f.ch[6 + i] = std::max(-8192, std::min(8191, f.ch[6 + i]));
        }
    }
    attitudeChannels(s.attitude, type, f.ch);
    return f;
}

bool StreamGenerator::next(const StreamScenario& scenario, const uint8_t* registers, uint8_t address,
                           std::vector<uint8_t>& out) {
    out.clear();
    // Counted before the length check, so a type without a length still moves the schedule on and
    // cannot hold the caller at one due time.
    const uint64_t n = index_++;
    const int length = PacketLength(type_);
    if (length == 0) return false;
    const SxPacketFields f = fields(scenario, type_, period_, n, registers, boresightAxis_);
    if (scenario.kind == StreamScenario::Kind::Boresight &&
        static_cast<double>(n + 1) * period_ > scenario.stillSeconds)
        turned_ = true;
    out.resize(static_cast<size_t>(length));
    EncodePacket(type_, address, f, out.data());
    return true;
}

}  // namespace sim
