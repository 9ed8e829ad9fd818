// The microphone test as a window over stand-in URM tables: its first texts, a clap, a failing
// set-up, the restart, and a URM that times out in a tick.
#include <gtest/gtest.h>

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

// The calls of one microphone entry of a URM, in order, up to and with the step named.
enum class Step { Start, Read, Memory };
std::vector<std::string> entryCalls(int urm, int entry, int address, Step upTo = Step::Memory) {
    const std::string u = std::to_string(urm);
    std::vector<std::string> calls = {"channel " + u + ":" + std::to_string(entry), "window", "start " + u};
    if (upTo >= Step::Read) calls.push_back("read " + u);
    if (upTo >= Step::Memory) calls.push_back("memory " + u + ":" + std::to_string(address));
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
    // The URM calls of one tick, with a read polled again while pending counted once.
    std::vector<std::string> tickCalls() {
        {
            std::lock_guard g(fake().lock);
            fake().urmCalls.clear();
        }
        tick();
        std::lock_guard g(fake().lock);
        std::vector<std::string> calls;
        for (const std::string& c : fake().urmCalls)
            if (calls.empty() || c != calls.back() || c.rfind("read", 0) != 0) calls.push_back(c);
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

TEST_F(MicrophoneDialog, AUrmThatTimesOutGetsNoFurtherCallsInThatTick) {
    constexpr int kDone = DEV_OK, kTimeOut = DEV_TIMEOUT;
    // Two URMs of two microphones each: four entries a URM, the heard flag read for the two in use.
    const auto allOf = [](int urm, int address) {
        return entryCalls(urm, 0, address) + entryCalls(urm, 1, address) +
               entryCalls(urm, 2, address, Step::Read) + entryCalls(urm, 3, address, Step::Read);
    };
    const auto first = allOf(0, 18), second = allOf(1, 19);
    struct Case {
        const char* what;
        FakeStation::UrmAnswers first;
        UrmInfo secondUrm;
        std::vector<std::string> expected;
    } cases[] = {
        {"every call answers", {}, urmAt(2, 2, 0, 1), first + second},
        {"its start times out",
         {kTimeOut, kDone, kDone},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18, Step::Start) + second},
        {"its read times out",
         {kDone, kTimeOut, kDone},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18, Step::Read) + second},
        {"its read stays pending past its bound",
         {kDone, DEV_PENDING, kDone},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18, Step::Read) + second},
        {"its heard flag times out",
         {kDone, kDone, kTimeOut},
         urmAt(2, 2, 0, 1),
         entryCalls(0, 0, 18) + second},
        {"a failure is no time-out", {0, 0, 0}, urmAt(2, 2, 0, 1), first + second},
        {"the other handle is the same tracker's second sub-unit",
         {kTimeOut, kDone, kDone},
         urmAt(2, 2, 0, 0),
         entryCalls(0, 0, 18, Step::Start)},
        {"the same address on another port is another device",
         {kTimeOut, kDone, kDone},
         urmAt(2, 2, 1, 0),
         entryCalls(0, 0, 18, Step::Start) + second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        urms({urmAt(2, 1, 0, 0), c.secondUrm});
        open(tables.devices(0, 0, 2));
        answers(0, c.first);
        EXPECT_EQ(tickCalls(), c.expected);
        EXPECT_EQ(tickCalls(), c.expected) << "the next tick tries it again";
        session.reset();
        dlg.reset();
    }
}

TEST_F(MicrophoneDialog, ATimeOutGoesToTheDriverErrorLogOnceATick) {
    urms({urmAt(4, 1, 0, 0)});
    open(tables.devices(0, 0, 1));
    answers(0, {DEV_TIMEOUT, DEV_OK, DEV_OK});
    tick(2);
    EXPECT_EQ(driverErrors(), (std::vector<std::string>{"fake failure", "fake failure"}));
}

}  // namespace
}  // namespace trktest
