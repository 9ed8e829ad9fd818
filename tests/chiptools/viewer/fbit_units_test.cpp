/*
 * Checks how the F-Bits of a packet stream are gathered into register bytes, how gaps in the ids
 * are judged, and how channel counts become physical values. The collector tests encode type 3
 * packets and push them through IdRun, which carries the collector state, the register view and
 * the packet number from one packet to the next, so the order of the feeds is what decides the
 * result. The conversion tests need no stream: they hand an array of counts to
 * ConvertToPhysicalUnits and look at single channels afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/routines/DataRate.h"
#include "chiptools/viewer/FBitCollector.h"
#include "chiptools/viewer/PhysicalUnits.h"
#include "devlib/vsdp/packets.h"

namespace {

// A type 3 packet carrying id and F-Bit.
std::vector<uint8_t> type3(uint8_t id, int fbit) {
    SxPacketFields f;
    f.id = id;
    f.flags = fbit ? SX_FLAG_FBIT : 0;
    std::vector<uint8_t> p(19);
    EncodePacket(3, 0, f, p.data());
    return p;
}

// 29 is odd, so the 32 bytes differ from each other modulo 256 (3, 32, 61 and so on; byte 12 is
// 351 - 256 = 95), and none equals the 0xEE filler. A byte that is misplaced or not copied
// therefore shows.
std::array<uint8_t, 32> blockPattern() {
    std::array<uint8_t, 32> b{};
    for (int i = 0; i < 32; ++i) b[i] = static_cast<uint8_t>(i * 29 + 3);
    return b;
}

struct IdRun {
    SxFBitState state;
    std::array<uint8_t, 256> view{};
    int processed = 0;
    int copies = 0;

    void feed(uint8_t id, int fbit) {
        const auto p = type3(id, fbit);
        // The packet number is passed before it is raised, so the first packet of a run is number
        // 0.
        if (CollectFBit(p.data(), 3, processed, state, view.data())) ++copies;
        ++processed;
    }
};

TEST(CollectFBit, AFullRunReplacesRegistersZeroToThirtyOne) {
    const auto block = blockPattern();
    IdRun run;
    run.view.fill(0xEE);
    // The packet with a given id carries bit id & 7 of byte id >> 3, lowest bit first: id 100
    // brings bit 4 of byte 12. The 256 ids thus fill 32 bytes.
    for (int id = 0; id < 256; ++id) run.feed(static_cast<uint8_t>(id), (block[id >> 3] >> (id & 7)) & 1);
    EXPECT_EQ(run.copies, 1);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(run.view[i], block[i]) << i;
    EXPECT_EQ(run.view[32], 0xEE);
    EXPECT_EQ(run.state.sequenceErrors, 0);
}

TEST(CollectFBit, ARunWithALostOrExtraPacketIsNotCopied) {
    const auto block = blockPattern();
    // The sign picks the fault: 100 leaves id 100 out, so 101 follows 99, and -100 sends id 100
    // twice. Each makes exactly one step out of order.
    for (int broken : {100, -100}) {
        IdRun run;
        run.view.fill(0xEE);
        for (int id = 0; id < 256; ++id) {
            if (id == broken) continue;                                // lost
            if (-id == broken) run.feed(static_cast<uint8_t>(id), 0);  // duplicated
            run.feed(static_cast<uint8_t>(id), (block[id >> 3] >> (id & 7)) & 1);
        }
        EXPECT_EQ(run.copies, 0) << broken;
        // Id 100 belongs to byte 12 (100 >> 3), so this register must still hold the filler.
        EXPECT_EQ(run.view[12], 0xEE);
        EXPECT_EQ(run.state.sequenceErrors, 1) << broken;
    }
}

TEST(CollectFBit, StreamJoinedMidRunCopiesAfterTheFirstWholeRun) {
    const auto block = blockPattern();
    IdRun run;
    // Ids 77 to 255 take the first 179 packets, the whole run 0 to 255 ends at packet 435, and the
    // last 165 packets begin a run that stays unfinished.
    for (int n = 0; n < 600; ++n) {
        const int id = (n + 77) & 0xFF;
        run.feed(static_cast<uint8_t>(id), (block[id >> 3] >> (id & 7)) & 1);
    }
    EXPECT_EQ(run.copies, 1) << "the run cut by joining late is not copied; the next whole one is";
    EXPECT_EQ(run.view[5], block[5]);
}

TEST(CollectFBit, TemperatureComesFromTheRegisterView) {
    IdRun run;
    // Register 26 is the low byte and 27 the high byte of a signed value whose low four bits are
    // dropped: 0x1F40 is 8000, and 8000 / 16 = 500. Below, 0xFEC0 is -320, which gives -20. No
    // finished run is needed for this.
    run.view[26] = 0x40;
    run.view[27] = 0x1F;
    run.feed(1, 0);
    EXPECT_EQ(run.state.temperatureCount, 500);
    run.view[26] = 0xC0;
    run.view[27] = 0xFE;
    run.feed(2, 0);
    EXPECT_EQ(run.state.temperatureCount, -20);
}

TEST(CollectFBit, FactoryTypesAreNotCollected) {
    SxFBitState state;
    std::array<uint8_t, 256> view{};
    std::vector<uint8_t> p(43, 0);
    p[2] = 9;
    EXPECT_FALSE(CollectFBit(p.data(), 200, 10, state, view.data()));
    EXPECT_EQ(state.currentId, 0);
}

TEST(SequenceErrors, Rule) {
    struct Case {
        std::vector<int> ids;
        int errors;
    };
    const Case cases[] = {
        {{7, 9}, 1}, {{254, 255, 0, 1}, 0}, {{0, 5}, 0}, {{3, 0}, 0},
        {{5, 5}, 1}, {{255, 7}, 0},         {{9, 8}, 1}, {{10, 11, 12}, 0},
    };
    for (const auto& c : cases) {
        IdRun run;
        for (int i = 0; i < 6; ++i) run.feed(static_cast<uint8_t>(100 + i), 0);  // past the first six packets
        // Leads up to the case's first id, so that only steps inside the list are counted; for a
        // first id of 0 the cast turns -1 into 255. This packet may be an error itself, which is
        // why the count is read after it.
        run.feed(static_cast<uint8_t>(c.ids[0] - 1), 0);
        const int before = run.state.sequenceErrors;
        for (int id : c.ids) run.feed(static_cast<uint8_t>(id), 0);
        EXPECT_EQ(run.state.sequenceErrors - before, c.errors) << c.ids[0] << "," << c.ids[1];
    }
}

TEST(SequenceErrors, TheFirstSixPacketsOfAStreamNeverCount) {
    // The last argument is the number of packets already processed, so 5 means the sixth packet
    // and 6 the seventh.
    EXPECT_FALSE(IsSequenceError(7, 9, 5));
    EXPECT_TRUE(IsSequenceError(7, 9, 6));
}

double channelsAfter(int type, std::array<double, SX_CHANNELS> ch, bool raw, double rate, int index) {
    // The conversion works in place. The array was taken by value, so a caller can use the same
    // counts again for the next channel.
    ConvertToPhysicalUnits(type, ch.data(), raw, rate);
    return ch[index];
}

TEST(PhysicalUnits, AttitudeOfUnitQuaternionAndIdentityMatrixIsZero) {
    std::array<double, SX_CHANNELS> q{};
    q[0] = 32767;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(channelsAfter(6, q, false, 100, i), 0.0, 1e-9);
    std::array<double, SX_CHANNELS> q9{};
    // Type 9 carries its quaternion in channels 9 to 12, and the three angles replace channels 9
    // to 11.
    q9[9] = 32767;
    for (int i = 9; i < 12; ++i) EXPECT_NEAR(channelsAfter(9, q9, false, 100, i), 0.0, 1e-9);
    EXPECT_EQ(channelsAfter(9, q9, false, 100, 12), 0.0) << "fourth channel keeps its count";
    std::array<double, SX_CHANNELS> m{};
    m[0] = m[4] = m[8] = 32767;
    // A marker inside the matrix: it must survive the conversion and must not disturb the zero
    // angles.
    m[7] = 123;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(channelsAfter(7, m, false, 100, i), 0.0, 1e-9);
    EXPECT_EQ(channelsAfter(7, m, false, 100, 7), 123.0) << "channels 3-8 keep their counts";
}

TEST(PhysicalUnits, KnownAttitudes) {
    // 90 degrees of pitch: the matrix's C10 term is 1.
    std::array<double, SX_CHANNELS> m{};
    m[3] = 32768;
    m[4] = m[8] = 0;
    m[0] = 0;
    EXPECT_NEAR(channelsAfter(7, m, false, 100, 1), 90.0, 1e-3);
    // Quaternion of 90 degrees about the pitch axis (q0 = q3 = 0.7071 in counts).
    std::array<double, SX_CHANNELS> q{};
    // 23170 / 32768 is slightly under 0.7071, so 2 q0 q3 is about 0.99996. The arcsine is so steep
    // there that the angle comes out near 89.5, hence the tolerance of a whole degree.
    q[0] = q[3] = 23170;
    EXPECT_NEAR(channelsAfter(6, q, false, 100, 1), 90.0, 1.0);
    // 30 degrees of yaw: q0 = cos 15, q2 = sin 15.
    std::array<double, SX_CHANNELS> y{};
    y[0] = std::cos(15 * M_PI / 180) * 32768;
    y[2] = std::sin(15 * M_PI / 180) * 32768;
    EXPECT_NEAR(channelsAfter(6, y, false, 100, 2), 30.0, 1e-3);
    EXPECT_NEAR(channelsAfter(6, y, false, 100, 0), 0.0, 1e-9);
}

TEST(PhysicalUnits, NoNaNWhenRoundingPushesAsinPastOne) {
    std::array<double, SX_CHANNELS> q{};
    q[0] = q[1] = q[2] = q[3] = 32767;  // not a unit quaternion: 2 q1 q2 + 2 q0 q3 is about 4
    std::array<double, SX_CHANNELS> ch = q;
    ConvertToPhysicalUnits(6, ch.data(), false, 100);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(ch[i])) << i;
    EXPECT_NEAR(ch[1], 90.0, 1e-3);
    std::array<double, SX_CHANNELS> m{};
    // -40000 / 32768 is about -1.22, outside the domain of the arcsine, so the value has to be
    // limited to -1 first.
    m[3] = -40000;
    ConvertToPhysicalUnits(7, m.data(), false, 100);
    EXPECT_NEAR(m[1], -90.0, 1e-3);
}

TEST(PhysicalUnits, ScalingByTypeAndRawMode) {
    std::array<double, SX_CHANNELS> ones{};
    ones.fill(1.0);
    struct Case {
        int type;
        int channel;
        double physical;  // at 100 Hz
    };
    const Case cases[] = {
        {1, 0, 1e-4 * 100},    {1, 3, 0.0025 * 100},     {2, 6, 0.00025},
        {3, 2, 6.25e-6 * 100}, {4, 5, 3.90625e-5 * 100}, {4, 8, 0.00025},
        {8, 0, 6.25e-6 * 100}, {9, 7, 0.00025},          {3, 6, 1.0},
        {1, 6, 1.0},
    };
    for (const auto& c : cases) {
        // With every count at 1 the result is the scale factor itself. The last two cases name
        // channels without a scale, which stay at 1 even in physical mode.
        EXPECT_DOUBLE_EQ(channelsAfter(c.type, ones, false, 100, c.channel), c.physical)
            << c.type << "/" << c.channel;
        EXPECT_DOUBLE_EQ(channelsAfter(c.type, ones, true, 100, c.channel), 1.0) << "raw " << c.type;
    }
    // Euler angles are degrees in every mode.
    std::array<double, SX_CHANNELS> e{};
    // 128 counts make one degree, so -256 becomes -2.
    e[0] = 128;
    e[9] = -256;
    EXPECT_DOUBLE_EQ(channelsAfter(5, e, true, 100, 0), 1.0);
    EXPECT_DOUBLE_EQ(channelsAfter(8, e, true, 100, 9), -2.0);
}

TEST(PhysicalUnits, RateIsARealNotAnIntegerDivision) {
    std::array<double, SX_CHANNELS> ch{};
    ch[0] = 1000;
    const double r = DataRateFromDivisor(3);
    EXPECT_NEAR(channelsAfter(3, ch, false, r, 0), 1000 * 6.25e-6 * 1000.0 / 3.0, 1e-4);
    // A rate cut to 333 would give 2.08125 instead of 2.08333, a gap well above the 1e-4 margin.
    EXPECT_GT(channelsAfter(3, ch, false, r, 0), 1000 * 6.25e-6 * 333.0 + 1e-4);
}

}  // namespace
