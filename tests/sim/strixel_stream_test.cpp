// The simulated chip's stream in-process: schedule, time scale, timestamps and what each
// scenario puts into the packets, read back with the viewer's own decode and conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chipbench.h"
#include "chiptools/viewer/PhysicalUnits.h"
#include "devlib/vsdp/packets.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpregisters.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The two vectors run in parallel: ids[n] belongs to packets[n].
struct Decoded {
    std::vector<SxChannels> packets;
    std::vector<uint8_t> ids;
};

Decoded decode(const Bytes& bytes, int type, uint8_t header = 0x05) {
    Decoded d;
    const int length = PacketLength(type);
    // One decode state serves the whole stream. The field comes one axis per packet, so a packet
    // shows all three axes only because the state keeps those of the packets before it; a fresh
    // state per packet would break the field checks on packets[2] below.
    SxDecodeState state;
    // Only whole packets are decoded and a cut-off tail is ignored, so callers also assert the
    // packet count. The length must be above 0, or the loop would not advance.
    for (size_t o = 0; o + length <= bytes.size(); o += static_cast<size_t>(length)) {
        EXPECT_TRUE(CheckPacket(bytes.data() + o, header, type, length)) << o;
        SxChannels c;
        DecodePacket(bytes.data() + o, type, state, c);
        d.packets.push_back(c);
        uint8_t id = 0;
        int fbit = 0;
        GetPacketIdAndFBit(bytes.data() + o, type, &id, &fbit);
        d.ids.push_back(id);
    }
    return d;
}

// At 921600 baud, the line that carries every type at 1 kHz; a window that ends just after a
// packet was due also holds its line time (at most 29 bytes, 0.32 ms).
std::unique_ptr<ChipBench> streaming(int type, int divisor, const sim::StreamScenario& scenario = {},
                                     double scale = 1.0) {
    sim::StrixelConfig cfg;
    cfg.baudDivisor = 1;
    cfg.packetType = type;
    cfg.rateDivisor = divisor;
    cfg.timeScale = scale;
    auto b = std::make_unique<ChipBench>(cfg);
    b->baud = 921600;
    b->chip.setScenario(scenario);
    // The scenario is set before the start command, so the first packet already comes from it.
    b->send(vsdpStartStreaming(0), 0.0);
    return b;
}

// Counts bytes, not decoded packets: a type 3 packet has 19 bytes. Divisor 10 gives 1000 / 10 =
// 100 Hz, so 1.0005 s holds 100 packets, or 1900 bytes. At a scale of 10 the same window holds
// 1000.
TEST(StrixelStream, PacketsFollowTheRateDivisorAndTheTimeScale) {
    struct Case {
        int divisor;
        double scale;
        double seconds;
        size_t packets;
    };
    // The divisors from 252 up do not divide 1000 Hz: 1000 / 252 would give 13 packets in 3.5 s,
    // but 3 are expected. For 255, 60 s at a scale of 100 are 6000 s of chip time, and 100 packets
    // make that one a minute.
    const Case cases[] = {{10, 1, 1.0005, 100}, {1, 1, 0.1005, 100},    {3, 1, 0.3005, 100}, {252, 1, 3.5, 3},
                          {253, 1, 25, 2},      {10, 10, 1.0005, 1000}, {255, 100, 60, 100}};
    for (const auto& c : cases) {
        auto b = streaming(3, c.divisor, {}, c.scale);
        EXPECT_EQ(b->run(c.seconds).size(), c.packets * 19) << c.divisor << " x" << c.scale;
    }
}

TEST(StrixelStream, IdsWrapAndTimestampsCountTheChipsMicroseconds) {
    auto b = streaming(4, 3, {}, 4);  // 333.33 Hz, 4 times faster: as much as the line carries
    // A packet comes every 3 ms / 4 = 0.75 ms. The 600th is due at 0.45 s and the next at 0.45075
    // s, so the extra 0.5 ms lets the last one finish without starting another. 600 packets take
    // the 8-bit id past its wrap twice.
    const Decoded d = decode(b->run(600 * 0.003 / 4 + 0.0005), 4);
    ASSERT_EQ(d.packets.size(), 600u);
    for (size_t n = 0; n < d.ids.size(); ++n) EXPECT_EQ(d.ids[n], n & 0xFF);
    for (size_t n = 1; n < d.packets.size(); ++n) {
        // The mask undoes the wrap of the 16-bit timestamp: from 65000 to 2464 the difference is
        // -62536, which masks to 3000. The step stays at 3000 although packets arrive every 750
        // microseconds, because the chip's clock is scaled too. One microsecond either way allows
        // for rounding.
        const int step = (d.packets[n].timestamp - d.packets[n - 1].timestamp) & 0xFFFF;
        EXPECT_TRUE(step == 3000 || step == 3001 || step == 2999) << n << ": " << step;
    }
}

TEST(StrixelStream, PingStopsTheStreamAfterWholePackets) {
    auto b = streaming(9, 1);
    // The tenth packet is due at 10 ms and needs 0.32 ms on the line, so 10.4 ms ends just after
    // it and well before the eleventh.
    const Bytes before = b->run(0.0104);
    EXPECT_EQ(before.size(), 10u * 29);
    // The reply must be the echo alone, with no packet bytes before or after it.
    EXPECT_EQ(b->send(vsdpPing(0)), Bytes{0x00});
    EXPECT_TRUE(b->run(0.1).empty());
    EXPECT_FALSE(b->chip.streaming());
    EXPECT_FALSE(b->chip.registers()[VSDP_REG_STATE_FLAGS] & VSDP_STATE_STREAMING);
}

TEST(StrixelStream, TypesWithoutALengthSendNothing) {
    auto b = streaming(10, 1);
    EXPECT_TRUE(b->run(0.1).empty());
}

TEST(StrixelStream, RawScenarioSendsExactCounts) {
    sim::StreamScenario raw;
    raw.kind = sim::StreamScenario::Kind::Raw;
    raw.raw = [](uint64_t n, int32_t* ch) {
        // Channel i of packet n is 7n + i - 300, so each channel has a value of its own within a
        // packet. The cast comes before the subtraction to keep it signed; the values start at
        // -300, which also tests sign extension.
        for (int i = 0; i < 13; ++i) ch[i] = static_cast<int32_t>(n * 7 + i) - 300;
    };
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(type);
        auto b = streaming(type, 1, raw);
        const Decoded d = decode(b->run(0.0205), type);
        ASSERT_EQ(d.packets.size(), 20u);
        for (int n = 0; n < 20; ++n) {
            const int32_t base = n * 7 - 300;
            EXPECT_EQ(d.packets[n].ch[0], base) << n;
            if (type == 2 || type == 4 || type == 8 || type == 9) {
                const int axis = n % 3;  // X, Y, Z in turn
                // Only the axis whose turn it is can be compared with this packet's counts. For n
                // = 4 the axis is 1, and channel 7 holds 28 - 300 + 7 = -265.
                EXPECT_EQ(d.packets[n].ch[6 + axis], base + 6 + axis) << n;
            }
            if (type == 9) {
                EXPECT_EQ(d.packets[n].ch[12], base + 12);
            }
        }
    }
}

TEST(StrixelStream, ConstantScenarioReadsBackInPhysicalUnits) {
    sim::StreamScenario still;
    still.rate = {0.5, -0.25, 1.0};
    still.force = {0.3, -0.1, 9.80665};
    still.field = {0.2, -0.1, 0.4};
    still.attitude = {10, 20, 30};
    for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(type);
        auto b = streaming(type, 5, still);  // 200 Hz
        const Decoded d = decode(b->run(0.0154), type);
        ASSERT_EQ(d.packets.size(), 3u);
        double ch[SX_CHANNELS];
        // The third packet is the first by which the field's X, Y and Z have all been sent.
        for (int i = 0; i < SX_CHANNELS; ++i) ch[i] = d.packets[2].ch[i];
        // Rate and force travel as amounts per packet interval, so the conversion needs the data
        // rate to turn them back into rates.
        ConvertToPhysicalUnits(type, ch, false, vsdpDataRateFromDivisor(5));
        const bool compact = type <= 2;
        const bool deltas = type <= 4 || type >= 8;
        if (deltas) {
            for (int i = 0; i < 3; ++i) {
                // The tolerances sit just above half a count. In type 3 one count is 6.25e-6 /
                // 0.005 s = 0.00125 of rate and 3.90625e-5 / 0.005 s = 0.0078 of force, so
                // rounding costs up to 0.000625 and 0.0039.
                EXPECT_NEAR(ch[i], still.rate[i], compact ? 0.011 : 7e-4) << "rate " << i;
                EXPECT_NEAR(ch[3 + i], still.force[i], compact ? 0.26 : 0.004) << "force " << i;
            }
        }
        if (type == 2 || type == 4 || type == 8 || type == 9) {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(ch[6 + i], still.field[i], 2e-4) << "field " << i;
        }
        // First channel of the angles: 0 where the packet has no deltas, 9 where they follow
        // deltas and field, -1 where there are none.
        const int angles = type == 5 || type == 6 || type == 7 ? 0 : type >= 8 ? 9 : -1;
        if (angles >= 0) {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(ch[angles + i], still.attitude[i], 0.05) << "angle " << i;
        }
    }
}

TEST(StrixelStream, MotionScenarioTurnsAboutTheMountedAxis) {
    // Chip mounted turned 90 degrees about X: the carrier's Z axis is the chip's -Y axis.
    sim::StreamScenario motion;
    motion.kind = sim::StreamScenario::Kind::Motion;
    // The rows give the chip's axes in carrier terms, so chip = matrix x carrier. A turn of (0, 0,
    // 2) about the carrier's Z becomes (0, -2, 0) on the chip.
    motion.mounting = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
    motion.normalAxis = 2;
    motion.turnRate = 2.0;
    auto b = streaming(3, 5, motion);
    const Decoded d = decode(b->run(0.0504), 3);
    ASSERT_EQ(d.packets.size(), 10u);
    const double dt = 0.005;
    for (const auto& p : d.packets) {
        EXPECT_NEAR(p.ch[0] * 6.25e-6 / dt, 0.0, 1e-3);
        // At 200 Hz a turn of -2 is -0.01 per packet, or -1600 counts.
        EXPECT_NEAR(p.ch[1] * 6.25e-6 / dt, -2.0, 1e-3);
        EXPECT_NEAR(p.ch[2] * 6.25e-6 / dt, 0.0, 1e-3);
        EXPECT_NEAR(p.ch[4] * 3.90625e-5 / dt, -9.80665, 0.01) << "gravity along the chip's -Y";
        EXPECT_NEAR(p.ch[3] * 3.90625e-5 / dt, 0.0, 0.01);
    }
    motion.turnRate = 0;
    motion.normalAxis = 1;
    // The scenario changes while the stream runs, without a new start command. Only the last
    // packet is checked, the one furthest from the change.
    b->chip.setScenario(motion);
    const Decoded still = decode(b->run(0.0101), 3);
    ASSERT_FALSE(still.packets.empty());
    EXPECT_EQ(still.packets.back().ch[2], 0);
    EXPECT_NEAR(still.packets.back().ch[5] * 3.90625e-5 / dt, 9.80665, 0.01)
        << "carrier Y up is the chip's Z";
}

// The flags byte as the packet layout carries it: byte 3 of types 3-9, spread over the high bits
// of the compact words.
uint8_t flagsOf(const uint8_t* p, int type) {
    // Bits 2 and 3 of bytes 3, 5 and 7 become bits 6-7, 4-5 and 2-3 of the flags, so 0x0C in byte
    // 3 gives 0xC0. Bits 0 and 1 always come back as 0.
    if (type <= 2) return static_cast<uint8_t>(((p[3] << 4) & 0xC0) | ((p[5] << 2) & 0x30) | (p[7] & 0x0C));
    return p[3];
}

TEST(StrixelStream, FlagsCarryTheSignMarkAndTheCountedBitWhenAsked) {
    sim::StreamScenario plain;
    sim::StreamScenario marked;
    marked.signMarkEvery = 2;
    marked.countedFlagEvery = 5;
    for (int type : {1, 3, 9}) {
        SCOPED_TRACE(type);
        for (const sim::StreamScenario* s : {&plain, &marked}) {
            auto b = streaming(type, 1, *s);
            const Bytes bytes = b->run(0.0204);
            const int length = PacketLength(type);
            ASSERT_EQ(bytes.size(), 20u * length);
            for (int n = 0; n < 20; ++n) {
                const uint8_t flags = flagsOf(bytes.data() + n * length, type);
                // An interval of 0 means the flag is off, and testing it first keeps it out of the
                // remainder. With 2 and 5, packet 0 has both flags, packet 1 neither, packet 2
                // only the sign mark and packet 5 only the counted bit, so neither can stand in
                // for the other.
                const bool sign = s->signMarkEvery > 0 && n % s->signMarkEvery == 0;
                const bool counted = s->countedFlagEvery > 0 && n % s->countedFlagEvery == 0;
                EXPECT_EQ((flags & SX_FLAG_SIGN_MARK) != 0, sign) << n;
                EXPECT_EQ((flags & SX_FLAG_COUNTED) != 0, counted) << n;
            }
        }
    }
}

}  // namespace
