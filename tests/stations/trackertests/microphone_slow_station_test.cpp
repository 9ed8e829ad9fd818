// The microphone test over a Corrin tracker on the test clock whose replies come late, or not at
// all, on a plain and on a Bluetooth port, its ticks given as its timer gives them: a URM that
// answers late has its heard flags read and shown, a silent one costs a tick one time-out at
// most, also when it falls silent in the middle of a round, no tick holds the window longer than
// a click may wait for it, and after RESTART only a clap heard after it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shared/DriverErrorLog.h"
#include "res/ResourceIds.h"
#include "sim/stations/corrin_urm.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "tests/stations/trackertests/ClockedTicks.h"
#include "tests/stations/trackertests/DialogFixture.h"
#include "tests/stations/trackertests/LineStation.h"

namespace trktest {
namespace {

using Port = LineStation::Port;

constexpr double kClapShownWithin = 2.0;
// The window serves clicks between ticks: no click waits longer than a tick.
constexpr double kLongestTick = 0.25;
// On a Bluetooth port one start to a silent URM waits 0.8 s: a click waits that long.
constexpr double kLongestBluetoothTick = 0.85;
constexpr int kUrmStart = 15, kRegisterRead = 1;

// A microphone of the dialog and the sub-unit and channel that hear for it.
struct Microphone {
    int text;
    int subUnit, channel;
};
constexpr Microphone kMicrophones[] = {
    {IDC_MIC_TEXT1, 1, 1}, {IDC_MIC_TEXT1 + 1, 2, 1}, {IDC_MIC_TEXT1 + 2, 1, 0}, {IDC_MIC_TEXT1 + 3, 2, 0}};

class SlowTracker : public DialogFixture<DLG_MIC_LIFE> {
  protected:
    SlowTracker() { std::filesystem::create_directories(work.file("Data")); }
    ~SlowTracker() override {
        session.reset();
        dlg.reset();
        station.reset();
    }

    void connect(Port port) {
        station = std::make_unique<LineStation>(sim::corrinTrackerDevice(0, microphones), port);
        ASSERT_EQ(LineStation::devices().urmCount(), 2) << "the tracker's two URM sub-units";
        open(LineStation::devices());
    }
    double runTick() {
        return ticks.tick([&] { tick(); });
    }
    // Ticks for so long on the test clock.
    void tickFor(double seconds) {
        const double until = LineStation::now() + seconds;
        while (LineStation::now() < until) runTick();
    }
    // Ticks until a round has begun so many times: each begins with sub-unit 1's first channel.
    bool roundsBegun(uint64_t rounds) {
        return tickUntil([&] { return microphones->startsChoosing(1, 0) >= rounds; });
    }
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const Microphone& m : kMicrophones) t.push_back(text(m.text));
        return t;
    }
    void clapAll(uint8_t heard) {
        for (const Microphone& m : kMicrophones) microphones->setHeard(m.subUnit, m.channel, heard);
    }
    // Ticks until the condition holds, at most so many.
    bool tickUntil(const std::function<bool()>& condition, int most = 100) {
        for (int n = 0; n < most && !condition(); ++n) runTick();
        return condition();
    }
    std::vector<std::string> driverErrors() {
        std::vector<std::string> lines;
        std::istringstream log(work.read(kDriverErrorLogPath));
        for (std::string line; std::getline(log, line);)
            if (const size_t at = line.find(" -  "); at != std::string::npos)
                lines.push_back(line.substr(at + 4));
        return lines;
    }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    std::shared_ptr<sim::UrmMicrophones> microphones = std::make_shared<sim::UrmMicrophones>();
    std::unique_ptr<LineStation> station;
    ClockedTicks ticks{DLG_MIC_LIFE::kTimerMs / 1000.0};
};

struct Lateness {
    const char* name;
    Port port;
    double seconds;
};

class LateUrms : public SlowTracker, public ::testing::WithParamInterface<Lateness> {};

struct Fall {
    Port port;
    double late;  // seconds each reply comes late; 0 prompt
    int ticksIntoRound;
};

class UrmsFallingSilent : public SlowTracker, public ::testing::WithParamInterface<Fall> {};

// Each microphone is clapped just after the start that chose its channel, so the clap waits for
// the next round; it shows on its own text alone.
TEST_P(LateUrms, EveryClapIsShownWithinTwoSecondsAndNoTickHoldsTheWindowLonger) {
    connect(GetParam().port);
    station->replyLate(GetParam().seconds);
    ASSERT_TRUE(tickUntil([&] { return microphones->starts() >= 8; })) << "a first round over both URMs";
    robot().click(*dlg, IDC_MIC_RESTART);
    for (const Microphone& m : kMicrophones) {
        SCOPED_TRACE(::testing::Message() << "sub-unit " << m.subUnit << " channel " << m.channel);
        const uint64_t chosen = microphones->startsChoosing(m.subUnit, m.channel);
        ASSERT_TRUE(tickUntil([&] { return microphones->startsChoosing(m.subUnit, m.channel) > chosen; }));
        microphones->setHeard(m.subUnit, m.channel, 1);
        const double clap = LineStation::now();
        ASSERT_TRUE(tickUntil([&] { return text(m.text) == "OK"; })) << "never shown";
        EXPECT_LE(ticks.lastEnd() - clap, kClapShownWithin);
        for (const Microphone& other : kMicrophones) {
            if (other.text == m.text) continue;
            EXPECT_EQ(text(other.text), "N/A") << "the clap lights its own text only";
        }
        microphones->setHeard(m.subUnit, m.channel, 0);
        robot().click(*dlg, IDC_MIC_RESTART);
    }
    EXPECT_LE(ticks.longest(), kLongestTick);
}

INSTANTIATE_TEST_SUITE_P(Replies, LateUrms,
                         ::testing::Values(Lateness{"30msLate", Port::Plain, 0.030},
                                           Lateness{"45msLate", Port::Plain, 0.045},
                                           Lateness{"60msLate", Port::Plain, 0.060},
                                           Lateness{"60msLateOnBluetooth", Port::Bluetooth, 0.060}),
                         [](const auto& info) { return std::string(info.param.name); });

// Claps go on while the URMs are silent; nothing shows until they answer again.
TEST_P(UrmsFallingSilent, NoTickHoldsTheWindowLongerThanOneTimeOutAndOnceBackEveryClapIsShown) {
    const Fall& fall = GetParam();
    connect(fall.port);
    station->replyLate(fall.late);
    ASSERT_TRUE(roundsBegun(3)) << "two whole rounds answered";
    for (int n = 0; n < fall.ticksIntoRound; ++n) runTick();
    const double silentFor = 1.0 + 0.2 * fall.ticksIntoRound;
    const double back = LineStation::now() + silentFor;
    station->silenceFor(silentFor);
    clapAll(1);
    tickFor(silentFor - 0.5);
    EXPECT_EQ(texts(), std::vector<std::string>(4, "No Response Yet")) << "heard while silent";
    EXPECT_TRUE(tickUntil([&] { return texts() == std::vector<std::string>(4, "OK"); }))
        << texts()[0] << ", " << texts()[1] << ", " << texts()[2] << ", " << texts()[3];
    EXPECT_LE(ticks.lastEnd() - back, kClapShownWithin) << "every clap shown once back";
    EXPECT_LE(ticks.longest(), fall.port == Port::Bluetooth ? kLongestBluetoothTick : kLongestTick);
}

std::vector<Fall> Falls() {
    std::vector<Fall> falls;
    for (Port port : {Port::Plain, Port::Bluetooth})
        for (double late : {0.0, 0.030, 0.045, 0.060})
            for (int into = 0; into <= 5; ++into) falls.push_back({port, late, into});
    return falls;
}

std::string NameOf(const Fall& f) {
    return std::string(f.port == Port::Bluetooth ? "Bluetooth" : "Plain") +
           std::to_string(int(f.late * 1000 + 0.5)) + "msLate" + std::to_string(f.ticksIntoRound) +
           "TicksIntoARound";
}
void PrintTo(const Fall& f, std::ostream* os) {
    *os << NameOf(f);
}

INSTANTIATE_TEST_SUITE_P(Silences, UrmsFallingSilent, ::testing::ValuesIn(Falls()),
                         [](const auto& info) { return NameOf(info.param); });

// The URM answers the start that opens a tick, then goes dead (after its start's one-byte answer,
// or in its read's answer): its read meets the silence, and the heard flag's read, four tries of
// the register read, does not add to that tick.
TEST_F(SlowTracker, AUrmGoneDeadAfterAnsweringItsStartCostsATickItsReadAtMost) {
    struct Case {
        const char* what;
        Port port;
        double late;
    } cases[] = {
        {"prompt", Port::Plain, 0.0},
        {"prompt on a Bluetooth port", Port::Bluetooth, 0.0},
        {"60 ms late on a Bluetooth port", Port::Bluetooth, 0.060},
    };
    for (const Case& c : cases) {
        for (int bytes : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", dead after " << bytes << " bytes");
            connect(c.port);
            station->replyLate(c.late);
            ASSERT_TRUE(roundsBegun(3));
            station->silentAfterBytes(bytes);
            ticks = ClockedTicks(DLG_MIC_LIFE::kTimerMs / 1000.0);
            tickFor(2.0);
            EXPECT_LE(ticks.longest(), c.port == Port::Bluetooth ? kLongestBluetoothTick : kLongestTick);
            session.reset();
            dlg.reset();
            station.reset();
        }
    }
}

// One reply of a round goes missing, a start's, a read's or a heard flag's: a glitch, not a
// silence, and every clap is still shown.
TEST_F(SlowTracker, AMissedReplyLosesNoClap) {
    for (Port port : {Port::Plain, Port::Bluetooth}) {
        for (int reply = 1; reply <= 20; ++reply) {
            SCOPED_TRACE(::testing::Message()
                         << (port == Port::Bluetooth ? "Bluetooth, " : "") << "reply " << reply);
            connect(port);
            ASSERT_TRUE(roundsBegun(2));
            clapAll(1);
            station->dropReply(reply);
            const double clap = LineStation::now();
            EXPECT_TRUE(tickUntil([&] { return texts() == std::vector<std::string>(4, "OK"); }));
            EXPECT_LE(ticks.lastEnd() - clap, kClapShownWithin);
            clapAll(0);
            session.reset();
            dlg.reset();
            station.reset();
        }
    }
}

// The clap on microphone #1 ends just after the start of its entry, and RESTART comes before that
// entry's heard flag is read: what that start heard is not shown after RESTART.
TEST_F(SlowTracker, AfterRestartOnlyAClapHeardAfterItIsShown) {
    for (double late : {0.0, 0.060}) {
        SCOPED_TRACE(::testing::Message() << late << " s late");
        const Microphone& first = kMicrophones[0];
        connect(Port::Plain);
        station->replyLate(late);
        ASSERT_TRUE(roundsBegun(2));
        microphones->setHeard(first.subUnit, first.channel, 1);
        ASSERT_TRUE(tickUntil([&] { return text(first.text) == "OK"; }));
        const uint64_t chosen = microphones->startsChoosing(first.subUnit, first.channel);
        ASSERT_TRUE(
            tickUntil([&] { return microphones->startsChoosing(first.subUnit, first.channel) > chosen; }));
        microphones->setHeard(first.subUnit, first.channel, 0);
        robot().click(*dlg, IDC_MIC_RESTART);
        const double restart = LineStation::now();
        while (LineStation::now() < restart + kClapShownWithin) {
            runTick();
            ASSERT_EQ(text(first.text), "N/A") << LineStation::now() - restart << " s after RESTART";
        }
        microphones->setHeard(first.subUnit, first.channel, 1);
        const double clap = LineStation::now();
        ASSERT_TRUE(tickUntil([&] { return text(first.text) == "OK"; })) << "a clap after RESTART";
        EXPECT_LE(ticks.lastEnd() - clap, kClapShownWithin);
        session.reset();
        dlg.reset();
        station.reset();
    }
}

TEST_F(SlowTracker, ASilentTrackerCostsATickOneTimeOutAtMost) {
    struct Case {
        const char* what;
        Port port;
        bool answeredFirst;
        // What one tick may send: one start, or one register read with its tries, or nothing but
        // the driver error log's lines.
        std::vector<Commands> tick;
        double longest;
    } cases[] = {
        {"silent once found", Port::Plain, false, {{}, {{kUrmStart, 1}}, {{kRegisterRead, 4}}}, kLongestTick},
        {"falling silent", Port::Plain, true, {{}, {{kUrmStart, 1}}, {{kRegisterRead, 4}}}, kLongestTick},
        // A start times out after 0.8 s there: the register read, four times 1 s, is never made.
        {"on a Bluetooth port", Port::Bluetooth, false, {{}, {{kUrmStart, 1}}}, 0.85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.port);
        if (c.answeredFirst) {
            ASSERT_TRUE(tickUntil([&] { return microphones->starts() >= 16; }));
        }
        station->silence();
        station->commandsSeen();
        ClockedTicks silent(DLG_MIC_LIFE::kTimerMs / 1000.0);
        for (int n = 0; n < 12; ++n) {
            silent.tick([&] { tick(); });
            const Commands sent = station->commandsSeen();
            EXPECT_NE(std::find(c.tick.begin(), c.tick.end(), sent), c.tick.end()) << "tick " << n;
        }
        EXPECT_LE(silent.longest(), c.longest);
        session.reset();
        dlg.reset();
        station.reset();
    }
}

}  // namespace
}  // namespace trktest
