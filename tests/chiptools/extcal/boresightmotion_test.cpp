// The boresight arithmetic over the simulated chip's motion stream, in-process: the chip's
// packets cut into reads as the dialog would see them, still and turning phases, then the
// solved matrix against the mounting the chip was given.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chiptools/extcal/BoresightAnalysis.h"
#include "devlib/vsdp/vsdpregisters.h"
#include "sim/strixel/strixelchip.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kPi = 3.14159265358979323846;

Matrix rotationAboutX(double degrees) {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

// One phase of samples from the chip's stream; reads of `chunk` bytes cut packets anywhere.
ExtCalPhase collect(sim::StrixelChip& chip, double& now, int chunk) {
    ExtCalPhase phase;
    ExtCalPacketScanner scanner;
    std::vector<uint8_t> pending;
    while (!phase.full()) {
        now += 0.05;
        chip.advance(now, pending);
        size_t at = 0;
        while (at < pending.size() && !phase.full()) {
            const int n = static_cast<int>(std::min<size_t>(chunk, pending.size() - at));
            scanner.scan(pending.data() + at, n, 0x05, [&](const uint8_t* p) {
                phase.add(p);
                return !phase.full();
            });
            at += static_cast<size_t>(n);
        }
        pending.clear();
    }
    return phase;
}

// The packet on the line when the carrier's motion changed was measured before the change: let it
// arrive and drop it, as the carrier's own settling would.
void settle(sim::StrixelChip& chip, double& now) {
    std::vector<uint8_t> inFlight;
    now += 0.005;
    chip.advance(now, inFlight);
}

// The whole process against a chip mounted as given: the solved matrix.
Matrix solve(const Matrix& mounting, int chunk, double turnRate = 2.0) {
    sim::StrixelConfig cfg;
    cfg.rateDivisor = 5;  // 200 Hz
    cfg.packetType = 3;
    sim::StrixelChip chip(cfg);
    double now = 1.0;
    sim::StreamScenario s;
    s.kind = sim::StreamScenario::Kind::Motion;
    s.mounting = mounting;

    Axes3 axes{};
    for (int normal : {2, 1}) {
        s.normalAxis = normal;
        s.turnRate = 0.0;
        chip.setScenario(s);
        settle(chip, now);
        chip.startStreaming(now);
        const std::array<double, 3> bias = collect(chip, now, chunk).meanRate();
        s.turnRate = turnRate;
        chip.setScenario(s);
        settle(chip, now);
        std::array<double, 3> row{};
        const int passing = AnalyseMotion(collect(chip, now, chunk), bias, normal, row);
        EXPECT_GE(passing, SX_EXTCAL_MIN_PASSING);
        axes[normal] = row;
    }
    SolveAxes(axes);
    return axes;
}

TEST(BoresightMotion, IdentityMountingSolvesToTheIdentity) {
    const Matrix identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Matrix m = solve(identity, 4096);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(m[r][c], identity[r][c], 1e-4) << r << c;
            EXPECT_EQ(vsdpBoresightCount(m[r][c]), r == c ? 32767 : 0) << r << c;
        }
}

TEST(BoresightMotion, RotatedMountingGivesItsColumnsBackWhateverTheReadSizes) {
    const Matrix mounting = rotationAboutX(20);
    for (int chunk : {4096, 50, 7}) {
        const Matrix m = solve(mounting, chunk);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m[r][c], mounting[c][r], 2e-3) << "chunk " << chunk << " m" << r << c;
    }
}

}  // namespace
