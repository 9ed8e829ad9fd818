/*
 * Checks the boresight arithmetic on hand-made packets, with no chip or dialog involved. packet()
 * turns a force and a rate into encoded counts. The tests hand those bytes to an ExtCalPhase,
 * which converts them back into rates and accelerations, or to an ExtCalPacketScanner, which must
 * find them in a byte stream. AnalyseMotion then reduces a turning phase to one matrix row after
 * taking off a bias, and SolveAxes completes the matrix from rows 1 and 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "chiptools/extcal/BoresightAnalysis.h"
#include "devlib/vsdp/packets.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Vec3 = std::array<double, 3>;

// A type 3 packet at address 0 carrying the counts of a sample: delta V and delta theta over
// one packet period of steps ids.
Bytes packet(uint8_t id, const Vec3& force, const Vec3& rate, int steps = 1) {
    SxPacketFields f;
    f.id = id;
    const double dt = SX_EXTCAL_SAMPLE_PERIOD * steps;
    for (int a = 0; a < 3; ++a) {
        f.ch[a] = static_cast<int32_t>(std::lround(rate[a] * dt / SX_EXTCAL_DELTA_THETA_COUNT));
        f.ch[3 + a] = static_cast<int32_t>(std::lround(force[a] * dt / SX_EXTCAL_DELTA_V_COUNT));
    }
    Bytes out(SX_EXTCAL_PACKET_LENGTH);
    EncodePacket(VSDP_PKT_COMPENSATED, 0, f, out.data());
    return out;
}

// A phase of samples whose rates come from rateOf(i).
ExtCalPhase phaseOf(int n, const std::function<Vec3(int)>& rateOf) {
    ExtCalPhase phase;
    // The cast lets the id wrap after 255, so neighbouring samples are one step apart however long
    // the phase is.
    for (int i = 0; i < n; ++i) phase.add(packet(static_cast<uint8_t>(i), {0, 0, 9.81}, rateOf(i)).data());
    return phase;
}

TEST(PacketIdStep, CountsForwardModulo256AndEqualIdsAsOne) {
    struct Case {
        // 250 to 3 is -247, which is 9 modulo 256. Equal ids would give 0 and with it a zero time
        // step, so they count as 1.
        int previous, current, steps;
    } cases[] = {{5, 6, 1}, {5, 8, 3}, {255, 0, 1}, {255, 2, 3}, {250, 3, 9}, {7, 7, 1}, {0, 255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(PacketIdStep(static_cast<uint8_t>(c.previous), static_cast<uint8_t>(c.current)), c.steps)
            << c.previous << " -> " << c.current;
}

TEST(ExtCalPhase, ConvertsCountsOverTheTimeStepOfTheIdGap) {
    ExtCalPhase phase;
    phase.add(packet(250, {0.3, 0, 9.8}, {0, 0, 2.0}).data());
    // The id gap 250 to 253 makes the time step three periods, and the packet carries three
    // periods of counts, so the rate must again be 2.0. Dividing by a single period would give
    // 6.0.
    phase.add(packet(253, {0.3, 0, 9.8}, {0, 0, 2.0}, 3).data());  // two packets lost
    phase.add(packet(255, {0.3, 0, 9.8}, {0, 0, 2.0}, 2).data());
    phase.add(packet(2, {0.3, 0, 9.8}, {0, 0, 2.0}, 3).data());  // wrapped with a gap
    ASSERT_EQ(phase.count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(phase.rate(2, i), 2.0, 1e-3) << i;
        EXPECT_NEAR(phase.acceleration(0, i), 0.3, 1e-2) << i;
        EXPECT_GT(phase.acceleration(2, i), 0.0) << "a time step never turns negative";
    }
    EXPECT_EQ(phase.packetId(1), 253);
}

TEST(ExtCalPhase, StopsAtTheSampleLimitAndResets) {
    ExtCalPhase phase = phaseOf(SX_EXTCAL_PHASE_SAMPLES + 5, [](int) { return Vec3{0.01, -0.02, 0.0}; });
    EXPECT_TRUE(phase.full());
    EXPECT_EQ(phase.count(), SX_EXTCAL_PHASE_SAMPLES);
    const Vec3 mean = phase.meanRate();
    EXPECT_NEAR(mean[0], 0.01, 1e-3);
    EXPECT_NEAR(mean[1], -0.02, 1e-3);
    phase.reset();
    EXPECT_EQ(phase.count(), 0);
    // An empty phase has a mean of zero rather than a division by its count of 0.
    EXPECT_EQ(phase.meanRate(), (Vec3{0, 0, 0}));
}

class ScannerTest : public ::testing::Test {
  protected:
    ExtCalPacketScanner scanner;
    std::vector<int> ids;
    bool scan(const Bytes& bytes, int stopAfter = 1 << 30) {
        // The callback's result steers the scanner: true asks for the next packet, false ends the
        // scan. ids is never cleared, so it gathers packets over several scans.
        scanner.scan(bytes.data(), static_cast<int>(bytes.size()), 0x05, [&](const uint8_t* p) {
            ids.push_back(p[2]);
            return static_cast<int>(ids.size()) < stopAfter;
        });
        return true;
    }
};

TEST_F(ScannerTest, FindsPacketsBetweenNoiseAndCarriesACutPacketToTheNextRead) {
    // The stray 0x05 sits right before packet 1. The scanner must give up on that candidate
    // without skipping a whole packet length, or packet 1 would be lost.
    Bytes stream = {0x00, 0xA5, 0x05};  // noise, including a header byte
    for (uint8_t id : {1, 2, 3}) {
        Bytes p = packet(id, {0, 0, 9.8}, {0, 0, 0});
        stream.insert(stream.end(), p.begin(), p.end());
    }
    // A packet is 19 bytes, so leaving out the last 7 makes the scanner carry 12 to the next read.
    const size_t cut = stream.size() - 7;  // inside the third packet
    scan(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(scanner.carried(), 12);
    scan(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end()));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scanner.carried(), 0);
}

TEST_F(ScannerTest, RefusesOtherAddressesTypesAndBadChecksums) {
    Bytes other = packet(1, {0, 0, 9.8}, {0, 0, 0});
    other[0] = 0x15;  // address 1
    // The header grew by 0x10, so the checksum shrinks by as much and the byte sum stays the same.
    // The packet is then refused for its address, not for its checksum.
    other[18] = static_cast<uint8_t>(other[18] - 0x10);
    Bytes bad = packet(2, {0, 0, 9.8}, {0, 0, 0});
    bad[18] ^= 0x01;
    Bytes good = packet(3, {0, 0, 9.8}, {0, 0, 0});
    Bytes all;
    for (const Bytes* b : {&other, &bad, &good}) all.insert(all.end(), b->begin(), b->end());
    scan(all);
    EXPECT_EQ(ids, (std::vector<int>{3}));
}

TEST_F(ScannerTest, StoppingDropsTheRestOfTheReadAndTheCarry) {
    Bytes all;
    for (uint8_t id : {1, 2, 3}) {
        Bytes p = packet(id, {0, 0, 9.8}, {0, 0, 0});
        all.insert(all.end(), p.begin(), p.end());
    }
    // Packet 2 is still whole and packet 3 is cut to 15 bytes. After a stop at packet 1, neither
    // may be delivered or carried.
    all.resize(all.size() - 4);
    scan(all, 1);
    EXPECT_EQ(ids, (std::vector<int>{1}));
    EXPECT_EQ(scanner.carried(), 0);
}

TEST(AnalyseMotion, MeansTheRatiosOfPassingSamplesAfterTheBias) {
    const Vec3 bias = {0.05, -0.03, 0.02};
    // Turning at 2 rad/s about an axis tilted towards X and Y, plus the bias; every fifth sample
    // is too slow and one in ten too fast, so they take no part.
    const Vec3 axis = {0.1, -0.2, 1.0};
    ExtCalPhase phase = phaseOf(SX_EXTCAL_PHASE_SAMPLES, [&](int i) {
        // Of every ten samples, 0 and 5 turn at 0.5, 3 turns at 3.2, and the other seven at 2.0,
        // hence the 7 / 10 below. Leaving the bias in would give about 0.25 / 2.02 = 0.124 for the
        // X ratio, outside the tolerance around 0.1.
        const double w = i % 5 == 0 ? 0.5 : (i % 10 == 3 ? 3.2 : 2.0);
        return Vec3{axis[0] * w + bias[0], axis[1] * w + bias[1], axis[2] * w + bias[2]};
    });
    Vec3 row{};
    const int passing = AnalyseMotion(phase, bias, 2, row);
    EXPECT_EQ(passing, SX_EXTCAL_PHASE_SAMPLES * 7 / 10);
    EXPECT_NEAR(row[0], 0.1, 2e-3);
    EXPECT_NEAR(row[1], -0.2, 2e-3);
    EXPECT_DOUBLE_EQ(row[2], 1.0);
}

TEST(AnalyseMotion, CountsTheRateBandExclusivelyInBothDirections) {
    // Rates at and beyond both band edges, either sign.
    const double rates[] = {1.3, 1.31, -1.31, 3.05, -3.05, 3.06, 3.1, -0.2};
    ExtCalPhase phase = phaseOf(8, [&](int i) { return Vec3{0, rates[i], 0}; });
    Vec3 row{};
    // The four that pass are 1.31, -1.31, 3.05 and -3.05. A negative rate divided by itself is
    // still 1, so the two directions do not cancel in the row.
    EXPECT_EQ(AnalyseMotion(phase, {0, 0, 0}, 1, row), 4);
    EXPECT_DOUBLE_EQ(row[1], 1.0);
}

TEST(AnalyseMotion, NoPassingSampleLeavesAZeroRow) {
    ExtCalPhase phase = phaseOf(300, [](int) { return Vec3{0, 0, 0.3}; });
    // Starts with sevens to show that the row is overwritten even when nothing passes.
    Vec3 row = {7, 7, 7};
    EXPECT_EQ(AnalyseMotion(phase, {0, 0, 0}, 2, row), 0);
    EXPECT_EQ(row, (Vec3{0, 0, 0}));
}

TEST(SolveAxes, IdentityRowsGiveTheIdentity) {
    // The nines must vanish: row 0 is not an input but the cross product of rows 1 and 2.
    Axes3 m = {{{9, 9, 9}, {0, 1, 0}, {0, 0, 1}}};
    SolveAxes(m);
    const Axes3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(m, identity);
}

TEST(SolveAxes, CrossesAndNormalisesWithoutOrthogonalising) {
    Axes3 m = {{{0, 0, 0}, {0.5, 1, 0}, {0, 0.25, 1}}};
    SolveAxes(m);
    // row 0 = (1*1 - 0*0.25, 0*0 - 0.5*1, 0.5*0.25 - 1*0) = (1, -0.5, 0.125)
    const double l0 = std::sqrt(1 + 0.25 + 0.015625), l1 = std::sqrt(1.25), l2 = std::sqrt(1.0625);
    // The length l0 is 1.125, so row 0 becomes about (0.889, -0.444, 0.111).
    const Axes3 want = {{{1 / l0, -0.5 / l0, 0.125 / l0}, {0.5 / l1, 1 / l1, 0}, {0, 0.25 / l2, 1 / l2}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], want[r][c], 1e-12) << r << c;
    // The dot product of rows 1 and 2 stays near 0.217. Orthogonalising would bring it to 0.
    EXPECT_GT(std::fabs(m[1][0] * m[2][0] + m[1][1] * m[2][1] + m[1][2] * m[2][2]), 0.1);
}

TEST(SolveAxes, ParallelAxesGiveAZeroRowNotNaN) {
    // The cross product of equal rows has length 0, and dividing by that would give NaN.
    Axes3 m = {{{0, 0, 0}, {0, 1, 1}, {0, 1, 1}}};
    SolveAxes(m);
    EXPECT_EQ(m[0], (Vec3{0, 0, 0}));
    for (const auto& row : m)
        for (double v : row) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
