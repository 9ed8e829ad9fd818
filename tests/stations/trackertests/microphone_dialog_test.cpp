// The microphone test as a window over stand-in URM tables: its first texts, a clap, a failing
// set-up, the restart, what a time-out leaves out of a round, and a round longer than a tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/shared/DriverErrorLog.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/DialogFixture.h"
#include "tests/support/tempdir.h"

namespace trktest {
namespace {

using Texts = std::array<std::string, 4>;

// A URM record with the first n microphone entries in use.
UrmInfo urm(int microphones, int subUnit) {
    UrmInfo info{};
    for (int k = 0; k < microphones; ++k) info.microphone[k].present = 1;
    info.subUnit = subUnit;
    return info;
}

// The same, sitting at the port slot and address on the line.
UrmInfo urmAt(int microphones, int subUnit, int slot, int address) {
    UrmInfo info = urm(microphones, subUnit);
    info.header.stationSlot = slot;
    info.header.address = address;
    return info;
}

// The calls of one microphone entry of a URM, in order: its channel, the window, the start, then
// the read and the heard flag's register when they are made.
enum Made { kStartOnly = 0, kRead = 1, kHeardFlag = 2, kAll = kRead | kHeardFlag };
std::vector<std::string> entryCalls(int urm, int entry, int address, int made = kAll) {
    const std::string u = std::to_string(urm);
    std::vector<std::string> calls = {"channel " + u + ":" + std::to_string(entry), "window", "start " + u};
    if (made & kRead) calls.push_back("read " + u);
    if (made & kHeardFlag) calls.push_back("memory " + u + ":" + std::to_string(address));
    return calls;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MicrophoneDialog : public DialogFixture<DLG_MIC_LIFE> {
  protected:
    MicrophoneDialog() {
        g_connectionState = 2;
        std::filesystem::create_directories(work.file("Data"));
    }
    // Lines still waiting when the dialog goes are written then, into the test's folder.
    ~MicrophoneDialog() override {
        session.reset();
        dlg.reset();
    }
    void urms(std::vector<UrmInfo> infos) {
        std::lock_guard g(fake().lock);
        fake().urmInfo = std::move(infos);
    }
    Texts texts() {
        Texts t;
        for (int m = 0; m < 4; ++m) t[m] = text(IDC_MIC_TEXT1 + m);
        return t;
    }
    void answers(int urm, FakeStation::UrmAnswers a) {
        std::lock_guard g(fake().lock);
        fake().urmAnswers[urm] = a;
    }
    // The URM calls of one round, however many ticks it takes, with a read polled again while
    // pending counted once. A round begins with the first URM's first channel.
    std::vector<std::string> roundCalls() {
        const std::string first = "channel 0:0";
        std::vector<std::string> calls = std::move(nextRound);
        for (int n = 0; n < 40; ++n) {
            {
                std::lock_guard g(fake().lock);
                fake().urmCalls.clear();
            }
            tick();
            std::lock_guard g(fake().lock);
            for (const std::string& c : fake().urmCalls)
                if (calls.empty() || c != calls.back() || c.rfind("read", 0) != 0) calls.push_back(c);
            const auto again = std::find(calls.begin() + 1, calls.end(), first);
            if (again != calls.end()) {
                nextRound.assign(again, calls.end());
                calls.erase(again, calls.end());
                return calls;
            }
        }
        ADD_FAILURE() << "the round does not end";
        return calls;
    }
    // The messages of the driver error log's lines, each after its time.
    std::vector<std::string> driverErrors() {
        std::vector<std::string> lines;
        std::istringstream log(work.read(kDriverErrorLogPath));
        for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find(" -  ") + 4));
        return lines;
    }

    // The driver error log goes to a working folder of the test's own.
    tbtest::TempDir work;
    std::vector<std::string> nextRound;  // calls of the round the last tick began
    tbtest::CwdGuard cwd{work.path()};
};

TEST_F(MicrophoneDialog, FirstTextsFollowTheMicrophonesInUse) {
    const std::string none = "N/A", wait = "No Response Yet";
    struct Case {
        std::vector<UrmInfo> urms;
        Texts expected;
    } cases[] = {
        {{}, {none, none, none, none}},          {{urm(1, 1)}, {none, none, none, none}},
        {{urm(2, 1)}, {wait, wait, none, none}}, {{urm(3, 1)}, {"", "", "", ""}},
        {{urm(4, 1)}, {wait, wait, wait, wait}}, {{urm(4, 1), urm(4, 2)}, {wait, wait, wait, wait}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.urms.size() << " URMs");
        const int count = static_cast<int>(c.urms.size());
        urms(c.urms);
        open(tables.devices(0, 0, count));
        EXPECT_EQ(texts(), c.expected);
        session.reset();
        dlg.reset();
    }
}

TEST_F(MicrophoneDialog, AClapAtSubUnitOneEntryOneLightsTheFirstMicrophone) {
    urms({urm(2, 1)});
    open(tables.devices(0, 0, 1));
    {
        std::lock_guard g(fake().lock);
        fake().heard[0][1] = 1;  // register 18 reads 1 while channel 1 is set
    }
    tick();
    EXPECT_EQ(texts(), (Texts{"OK", "No Response Yet", "N/A", "N/A"}));
    EXPECT_EQ(textColor(IDC_MIC_TEXT1), kTestPassColor);
    EXPECT_EQ(textColor(IDC_MIC_TEXT1 + 1), ui::kBlack);
    std::lock_guard g(fake().lock);
    EXPECT_EQ(fake().memoryReads, (std::vector<std::pair<int, int>>{{0, 18}, {0, 18}}));
}

TEST_F(MicrophoneDialog, SubUnitTwoReadsRegisterNineteenAndAnotherEndsThePoll) {
    urms({urm(2, 2)});
    open(tables.devices(0, 0, 1));
    tick();
    {
        std::lock_guard g(fake().lock);
        EXPECT_EQ(fake().memoryReads.front().second, 19);
        fake().memoryReads.clear();
        fake().channelsSet.clear();
        fake().urmInfo[0].subUnit = 3;
    }
    session.reset();
    dlg.reset();
    open(tables.devices(0, 0, 1));
    tick();
    std::lock_guard g(fake().lock);
    EXPECT_TRUE(fake().memoryReads.empty());
    EXPECT_EQ(fake().channelsSet.size(), 1u) << "the first entry's fault ends the poll";
}

TEST_F(MicrophoneDialog, EntriesArePolledUpToFourWhateverTheCount) {
    urms({urm(4, 1), urm(4, 2)});
    open(tables.devices(0, 0, 2));
    tick();
    std::lock_guard g(fake().lock);
    ASSERT_EQ(fake().channelsSet.size(), 8u);
    for (auto [urmIndex, channel] : fake().channelsSet) EXPECT_LT(channel, 4) << "URM " << urmIndex;
    EXPECT_EQ(fake().memoryReads.size(), 6u) << "heard flags past the fourth are not read";
}

TEST_F(MicrophoneDialog, AFailingGetInfoStartsNoTimer) {
    urms({urm(2, 1)});
    {
        std::lock_guard g(fake().lock);
        fake().urmInfoFails = true;
    }
    open(tables.devices(0, 0, 1), true);
    EXPECT_FALSE(session->onUi([&] { return dlg->hasTimer(1); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::lock_guard g(fake().lock);
    EXPECT_TRUE(fake().channelsSet.empty()) << "nothing is polled";
}

TEST_F(MicrophoneDialog, RestartAndEscapeShowNotAvailableAndKeepItOpen) {
    urms({urm(4, 1)});
    open(tables.devices(0, 0, 1));
    {
        std::lock_guard g(fake().lock);
        fake().heard[0][0] = 1;
    }
    tick();
    ASSERT_EQ(text(IDC_MIC_TEXT1 + 2), "OK");
    robot().pressEscape(*dlg);
    EXPECT_EQ(texts(), (Texts{"N/A", "N/A", "N/A", "N/A"}));
    EXPECT_EQ(textColor(IDC_MIC_TEXT1 + 2), ui::kBlack);
    EXPECT_FALSE(session->finished());
    robot().click(*dlg, IDC_MIC_RESTART);
    EXPECT_FALSE(session->finished());
    robot().click(*dlg, IDC_MIC_DONE);
    EXPECT_TRUE(ended());
}

TEST_F(MicrophoneDialog, WhatATimeOutLeavesOutOfTheRound) {
    constexpr int kDone = DEV_OK, kTimeOut = DEV_TIMEOUT;
    // Two URMs of two microphones each: four entries a URM, the heard flag read for the two in use.
    const auto allOf = [](int urm, int address, int made = kAll) {
        return entryCalls(urm, 0, address, made) + entryCalls(urm, 1, address, made) +
               entryCalls(urm, 2, address, made & kRead) + entryCalls(urm, 3, address, made & kRead);
    };
    const auto first = allOf(0, 18), second = allOf(1, 19);
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        FakeStation::UrmAnswers first;
        UrmInfo secondUrm;
        std::vector<std::string> expected;
    } cases[] = {
        {"every call answers", {}, urmAt(2, 2, 0, 1), first + second},
        // A URM that answers later than its start waits still has its heard flags read.
        {"its start times out",
         {kTimeOut, kDone, kDone},
         urmAt(2, 2, 0, 1),
         allOf(0, 18, kHeardFlag) + second},
        {"its read times out", {kDone, kTimeOut, kDone}, urmAt(2, 2, 0, 1), first + second},
        // Its read held the window a whole second: the heard flag's tries would hold it too.
        {"its read stays pending past its bound",
         {kDone, DEV_PENDING, kDone},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18, kRead) + second},
        {"its read brings no sample",
         {kDone, kDone, kDone, milliseconds(0), false},
         urmAt(2, 2, 0, 1),
         first + second},
        {"its heard flag times out",
         {kDone, kDone, kTimeOut},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18) + second},
        {"a failure is no time-out", {0, 0, 0}, urmAt(2, 2, 0, 1), first + second},
        {"its start times out after longer than a tick may take",
         {kTimeOut, kDone, kDone, milliseconds(300)},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18, kStartOnly) + second},
        {"the other handle is the same tracker's second sub-unit",
         {kDone, kDone, kTimeOut},
         urmAt(2, 2, 0, 0),
         entryCalls(0, 0, 18)},
        {"the same address on another port is another device",
         {kDone, kDone, kTimeOut},
         urmAt(2, 2, 1, 0),
         entryCalls(0, 0, 18) + second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        urms({urmAt(2, 1, 0, 0), c.secondUrm});
        open(tables.devices(0, 0, 2));
        answers(0, c.first);
        nextRound.clear();
        EXPECT_EQ(roundCalls(), c.expected);
        EXPECT_EQ(roundCalls(), c.expected) << "the next round tries it again";
        session.reset();
        dlg.reset();
    }
}

TEST_F(MicrophoneDialog, FailuresGoToTheDriverErrorLogInTheirOrder) {
    urms({urmAt(2, 1, 0, 0), urmAt(2, 2, 0, 1)});
    open(tables.devices(0, 0, 2));
    answers(0, {DEV_TIMEOUT, DEV_OK, DEV_OK});
    answers(1, {DEV_OK, DEV_OK, 0});
    roundCalls();
    const std::string start = "start 0 answered 99", flag = "memory 1:19 answered 0";
    const std::vector<std::string> round = {start, start, start, start, flag, flag};
    std::vector<std::string> lines = driverErrors();
    ASSERT_GE(lines.size(), round.size());
    lines.resize(round.size());  // the next round has begun
    EXPECT_EQ(lines, round);
}

// Reads that answer late make a round longer than a tick: each tick makes the reads that fit in
// its share and the next one goes on with the read after them.
TEST_F(MicrophoneDialog, ARoundLongerThanATickGoesOnWhereTheLastTickStopped) {
    urms({urmAt(2, 1, 0, 0), urmAt(2, 2, 0, 1)});
    open(tables.devices(0, 0, 2));
    const std::vector<std::string> round = roundCalls();
    {
        std::lock_guard g(fake().lock);
        fake().readDelay = std::chrono::milliseconds(60);
    }
    std::vector<std::string> calls;
    while (std::count(calls.begin(), calls.end(), "channel 0:0") < 2) {
        {
            std::lock_guard g(fake().lock);
            fake().urmCalls.clear();
        }
        tick();
        std::lock_guard g(fake().lock);
        const auto reads = std::count_if(fake().urmCalls.begin(), fake().urmCalls.end(),
                                         [](const std::string& c) { return c.rfind("read", 0) == 0; });
        EXPECT_LE(reads, 3) << "reads of 60 ms in a tick's share of 0.2 s";
        calls.insert(calls.end(), fake().urmCalls.begin(), fake().urmCalls.end());
    }
    calls.erase(std::find(calls.begin() + 1, calls.end(), "channel 0:0"), calls.end());
    calls.erase(calls.begin(), std::find(calls.begin(), calls.end(), "channel 0:0"));
    EXPECT_EQ(calls, round) << "the same calls in the same order, none twice";
}

// RESTART in the middle of a round: what the round heard before it lights nothing after it.
TEST_F(MicrophoneDialog, RestartForgetsWhatTheRoundHeardBeforeIt) {
    urms({urmAt(2, 1, 0, 0), urmAt(2, 2, 0, 1)});
    open(tables.devices(0, 0, 2));
    {
        std::lock_guard g(fake().lock);
        fake().readDelay = std::chrono::milliseconds(60);
        fake().heard[0][1] = 1;  // microphone #1
    }
    for (int n = 0; n < 10 && text(IDC_MIC_TEXT1) != "OK"; ++n) tick();
    ASSERT_EQ(text(IDC_MIC_TEXT1), "OK");
    {
        std::lock_guard g(fake().lock);
        fake().heard[0][1] = 0;
        fake().urmCalls.clear();
    }
    robot().click(*dlg, IDC_MIC_RESTART);
    // The rest of that round, in which the other URM's heard flags are read.
    for (int n = 0; n < 10; ++n) {
        tick();
        std::lock_guard g(fake().lock);
        if (std::count(fake().urmCalls.begin(), fake().urmCalls.end(), "memory 1:19") == 2) break;
    }
    EXPECT_EQ(texts(), (Texts{"N/A", "N/A", "N/A", "N/A"}));
}

}  // namespace
}  // namespace trktest
