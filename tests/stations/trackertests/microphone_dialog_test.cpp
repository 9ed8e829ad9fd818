// The microphone test as a window over stand-in URM tables: its first texts, a clap, a failing
// set-up, and the restart.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "res/ResourceIds.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/DialogFixture.h"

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

class MicrophoneDialog : public DialogFixture<DLG_MIC_LIFE> {
  protected:
    MicrophoneDialog() { g_connectionState = 2; }
    void urms(std::vector<UrmInfo> infos) {
        std::lock_guard g(fake().lock);
        fake().urmInfo = std::move(infos);
    }
    Texts texts() {
        Texts t;
        for (int m = 0; m < 4; ++m) t[m] = text(IDC_MIC_TEXT1 + m);
        return t;
    }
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

}  // namespace
}  // namespace trktest
