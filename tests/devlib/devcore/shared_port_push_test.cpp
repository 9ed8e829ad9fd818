// Two IMUs pushing at 100 Hz on one port, on the in-process line and the test clock: what one
// IMU's silence, recovery and restart cost the other, and how a start to one of them is answered.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace dctest {
namespace {

constexpr double kPeriod = 0.01;  // both IMUs push at 100 Hz
constexpr int kNeighbourSamples = 600;

// What an IMU does with its pushing while it is lost and when it hears a ping.
enum class Kind {
    PushesThroughPings,      // type 62: pushes on when its line is back, answers pings as it pushes
    StoppedByAPing,          // type 62: pushes on when its line is back, until a ping stops it
    StopsWithoutKeepAlives,  // type 55: stops a second after the last keep-alive it heard
};

const char* nameOf(Kind k) {
    switch (k) {
        case Kind::PushesThroughPings:
            return "pushes through pings";
        case Kind::StoppedByAPing:
            return "stopped by a ping";
        default:
            return "stops without keep-alives";
    }
}

class SharedPortPush : public DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        devcoreInitClassLists();
    }

    // The healthy neighbour at address 0 (of the kind, pushing its first samples of a start
    // and no more) and the IMU at address 1 of its kind, set up for the push at 100 Hz; without
    // the neighbour, the IMU at address 1 alone.
    void twoImus(Kind neighbour, Kind other, const sim::ImuWords& words, bool withNeighbour = true) {
        Station& s = station(0);
        const Kind kinds[2] = {neighbour, other};
        for (int a = withNeighbour ? 0 : 1; a < 2; ++a) {
            sim::ImuScenario scenario;
            scenario.ticksPerSample = 1000;  // 0.01 s at 10 us a tick
            scenario.pushesThroughPings = kinds[a] == Kind::PushesThroughPings;
            if (a == 0) scenario.pushLimit = kNeighbourSamples;
            scenario.perSample = {words};
            sim::StationDeviceConfig c = acquiringImu(scenario);
            c.address = static_cast<uint8_t>(a);
            devices_[a] = s.bus.addDevice(c);
            DeviceRecord* r = record(0, a, DEVCORE_TYPE_IMU);
            r->stationType = kinds[a] == Kind::StopsWithoutKeepAlives ? 55 : 62;
            ASSERT_EQ(setUpImu(r, scenario.readPeriodUnit), 1) << lastError();
        }
        ImuConfig c = imuConfig(2, 1 / kPeriod);
        ASSERT_EQ(devcoreImuSetConfig(nullptr, c), 1) << lastError();
    }
    // Words whose bytes are those a ping, a register write and a start are answered with, at
    // either address: a sample byte taken for an answer shows.
    static sim::ImuWords likeAnswers() {
        sim::ImuWords w;
        w.sensors = {0x1000, 0x1202, 0x1505, 0x1000, 0x1202, 0x1505, 0x1000, 0x1202, 0x1505};
        w.temperature = 0x0610;
        return w;
    }
    // Words with none of those bytes.
    static sim::ImuWords unlikeAnswers() {
        sim::ImuWords w;
        w.sensors.fill(0x0640);
        w.temperature = 0x7D00;
        return w;
    }
    sim::StationBus& bus() { return stations_.back()->bus; }
    // The IMU at the address: its device on the bus, its handle and record in the core.
    int device(int address) const { return devices_[address]; }
    static DeviceHandle* handle(int address) {
        ClassList& imus = devcoreClass(CLASS_IMUS);
        return &imus.handles[imus.handleCount == 2 ? address : 0];
    }
    static DeviceRecord* imu(int address) { return handle(address)->record; }

    // What the application's loop saw of each IMU.
    struct Seen {
        std::vector<double> stamps[2];  // the time stamps of the samples read, in order
        std::vector<double> times[2];   // when each was read
        std::vector<double> lost;       // when IMU 1 was taken for lost
        int echoMismatches = 0;         // calls that left "Echo mismatch" in the last-error text
        bool recovering = false;
        // After each call: what it left in the last-error text, and whether IMU 1 recovers.
        void note() {
            if (lastError().find("Echo mismatch") != std::string::npos) ++echoMismatches;
            const int state = imu(1)->pushed[0].state;
            const bool nowRecovering = state >= READ_RECOVERY_READY && state <= READ_RECOVERY_PENDING;
            if (nowRecovering && !recovering) lost.push_back(now());
            recovering = nowRecovering;
        }
    };
    // The application's loop for the seconds: every pace seconds each IMU is started, then read
    // until it has no new sample. IMU 1 is silent over each of the spans (from, until), seconds
    // from now.
    Seen run(double seconds, double pace, const std::vector<std::pair<double, double>>& silences) {
        const double began = now();
        Seen seen;
        size_t next = 0;
        while (now() - began < seconds) {
            if (next < silences.size() && now() - began >= silences[next].first) {
                const double until = began + silences[next].second;
                bus().updateFaults(device(1), [until](sim::StationFaults& f) { f.silentUntil = until; });
                ++next;
            }
            for (int a = 0; a < 2; ++a) {
                devcoreImuStart(handle(a));
                seen.note();
                for (;;) {
                    ImuData out{};
                    out.timeStamp = -1;
                    ImuData* places[1] = {&out};
                    const int result = devcoreImuRead(handle(a), places);
                    seen.note();
                    // A read of a device in recovery gives 1 without a sample.
                    if (result != 1 || out.timeStamp < 0) break;
                    seen.stamps[a].push_back(out.timeStamp);
                    seen.times[a].push_back(now());
                }
            }
            wait(pace);
        }
        return seen;
    }
    // How many samples were left out between those read.
    static int gaps(const std::vector<double>& stamps) {
        int n = 0;
        for (size_t i = 1; i < stamps.size(); ++i)
            if (std::fabs(stamps[i] - stamps[i - 1] - kPeriod) > 1e-6) ++n;
        return n;
    }
    // How long after the time the IMU's first sample was read (-1: none).
    static double readAgainAfter(const Seen& seen, int a, double time) {
        for (double t : seen.times[a])
            if (t > time) return t - time;
        return -1;
    }

    int devices_[3] = {-1, -1, -1};  // the bus's devices at addresses 0..2
};

// The IMU at address 1 falls silent once or twice; the other, healthy, pushes on.
struct Silences {
    const char* what;
    std::vector<std::pair<double, double>> spans;  // seconds from the start of the loop
};

TEST_F(SharedPortPush, TheNeighbourLosesNoSampleAndTheOtherIsReadAgainWithinItsRecovery) {
    const Silences patterns[] = {
        {"silent 0.5 s", {{1.0, 1.5}}},
        {"silent 3 s", {{1.0, 4.0}}},
        {"silent 3 s, then 0.5 s from 5 ms after", {{1.0, 4.0}, {4.005, 4.505}}},
        {"silent 3 s, then 0.5 s from 30 ms after", {{1.0, 4.0}, {4.03, 4.53}}},
        {"silent 3 s, then 0.5 s from 60 ms after", {{1.0, 4.0}, {4.06, 4.56}}},
        {"silent 3 s, then 0.5 s from 0.1 s after", {{1.0, 4.0}, {4.1, 4.6}}},
        {"silent 3 s, then 0.5 s from 0.2 s after", {{1.0, 4.0}, {4.2, 4.7}}},
    };
    // The recovery's own turns, one a start: 12 pings answered in a row, 5 registers written
    // again, the start. Each turn's pass of the loop takes the pace and, at most, the time its
    // ping or write waits on the line behind one of the neighbour's frames and is answered.
    constexpr int kTurns = 12 + 5 + 1;
    constexpr double kTurnOnTheLine = 0.0025;
    for (Kind other : {Kind::PushesThroughPings, Kind::StoppedByAPing, Kind::StopsWithoutKeepAlives})
        for (Kind neighbour : {Kind::StoppedByAPing, Kind::StopsWithoutKeepAlives})
            for (double pace : {0.001, 0.0023, 0.0047, 0.0071})
                for (const Silences& silences : patterns) {
                    SCOPED_TRACE(testing::Message()
                                 << "the other " << nameOf(other) << ", the neighbour " << nameOf(neighbour)
                                 << ", a pass every " << pace << " s, " << silences.what);
                    startAfresh();
                    devcoreInitClassLists();
                    twoImus(neighbour, other, likeAnswers());
                    const double began = now();
                    const Seen seen = run(7.0, pace, silences.spans);
                    EXPECT_EQ(seen.stamps[0].size(), static_cast<size_t>(kNeighbourSamples))
                        << "the healthy neighbour read " << seen.stamps[0].size() << " of "
                        << bus().pushFramesSent(device(0)) << " samples";
                    EXPECT_EQ(gaps(seen.stamps[0]), 0) << "samples left out between those read";
                    // Its recovery can begin once it is back and the core has taken it for lost.
                    double from = began + silences.spans.back().second;
                    if (!seen.lost.empty()) from = std::max(from, seen.lost.back());
                    const double back = readAgainAfter(seen, 1, from);
                    EXPECT_GE(back, 0) << "never read again";
                    EXPECT_LE(back, kTurns * (pace + kTurnOnTheLine));
                    EXPECT_EQ(seen.echoMismatches, 0);
                }
}

// The IMU at address 1 pushes already when a start comes (the end of a recovery arms it for
// one): its own whole sample, checks right, answers it as an echo would; a sample of its own
// failing its checks, a like sample from an address the core does not know, or one the port
// held from before the start, does not.
TEST_F(SharedPortPush, AStartIsAnsweredByTheImusOwnWholeCheckedSampleAndNoOther) {
    struct Case {
        const char* what;
        bool badChecksums;   // its pushed samples carry a wrong check byte
        bool stranger;       // it pushes nothing, and a device at address 2 pushes samples like its own
        bool silentAtStart;  // it falls silent as the start is sent, its samples of before held
        int state;           // the read-state word the start leaves
    } cases[] = {
        {"its own samples", false, false, false, READ_WAITING},
        {"its own samples failing their checks", true, false, false, READ_NO_START_ANSWER},
        {"samples of another address", false, true, false, READ_NO_START_ANSWER},
        {"its own samples of before the start only", false, false, true, READ_NO_START_ANSWER},
    };
    for (const Case& c : cases)
        for (bool withNeighbour : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (withNeighbour ? ", beside a neighbour" : ", alone"));
            startAfresh();
            devcoreInitClassLists();
            twoImus(Kind::StoppedByAPing, Kind::StoppedByAPing, unlikeAnswers(), withNeighbour);
            if (c.stranger) {
                sim::ImuScenario scenario;
                scenario.perSample = {unlikeAnswers()};
                sim::StationDeviceConfig stranger = acquiringImu(scenario);
                stranger.address = 2;
                // Set up as the IMU at address 1 is, so that its samples have the same shape.
                const auto registers = bus().registers(device(1));
                for (uint8_t reg = 4; reg < 16; ++reg) stranger.registers.push_back({reg, registers[reg]});
                devices_[2] = bus().addDevice(stranger);
                sim::StationPush push;
                push.period = kPeriod;
                bus().startPushing(device(2), now(), push);
            }
            bus().updateFaults(device(1), [&](sim::StationFaults& f) {
                if (c.badChecksums) f.badPushChecksum = 1000;
                if (c.stranger) f.silent = true;
            });
            if (withNeighbour) {
                ASSERT_EQ(devcoreImuStart(handle(0)), 1) << lastError();
            }
            devcoreImuStart(handle(1));
            imu(1)->pushed[0].state = READ_ARMED;  // as the end of a recovery leaves it
            wait(0.05);
            if (c.silentAtStart) {
                const double from = now();
                bus().updateFaults(device(1), [from](sim::StationFaults& f) { f.silentFrom = from; });
            }
            devcoreClearError();
            devcoreImuStart(handle(1));
            EXPECT_EQ(imu(1)->pushed[0].state, c.state) << lastError();
            if (c.state == READ_WAITING) {
                EXPECT_EQ(lastError(), "");
            }
        }
}

}  // namespace
}  // namespace dctest
