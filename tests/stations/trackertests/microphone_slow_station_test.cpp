// The microphone test over a Corrin tracker on the test clock whose replies come late, or not at
// all, on a plain and on a Bluetooth port, its ticks given as its timer gives them: a URM that
// answers late has its heard flags read and shown, a silent one costs a tick one time-out at
// most, and no tick holds the window longer than a click may wait for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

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
