// The microphone test run from the Corrin page over a simulated Corrin tracker with URM sub-units
// 1 and 2, two microphones each: a clap heard by one microphone lights its own lamp, also when
// the tracker answers late. Each poll hangs on the tracker answering its starts and reads in
// time, hence the timing label.
#include <chrono>
#include <fstream>
#include <memory>

#include "app/shared/DriverErrorLog.h"
#include "res/ResourceIds.h"
#include "sim/stations/corrin_urm.h"
#include "stations/trackertests/DLG_MIC_LIFE.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/StationPageFixture.h"

namespace {

class MicrophonesFromThePage : public StationPageFixture {
  protected:
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (int m = 0; m < 4; ++m) t.push_back(toolText(IDC_MIC_TEXT1 + m));
        return t;
    }
    // Waits for another few polls of every microphone.
    void polls(int n) {
        const uint64_t from = microphones->starts();
        ASSERT_TRUE(waitFor([&] { return microphones->starts() >= from + 4u * static_cast<uint64_t>(n); }));
        session.robot().settle();
    }

    // What the driver error log holds past its header (nothing when it was never written).
    std::string driverErrors() {
        std::ifstream in(work.file(kDriverErrorLogPath));
        std::string line, errors;
        for (int n = 0; std::getline(in, line); ++n)
            if (n >= 3) errors += line + "\n";
        return errors;
    }

    std::shared_ptr<sim::UrmMicrophones> microphones = std::make_shared<sim::UrmMicrophones>();
};

TEST_F(MicrophonesFromThePage, AClapAtSubUnit1Entry1LightsMicrophone1) {
    bench.addImuDevice(1, sim::corrinTrackerDevice(0, microphones), tbtest::StationBench::imuImage(12, 99));
    connectToStation();
    ASSERT_EQ(activePage(), &dlg->m_corrinPage);
    clickOnPage(IDC_TRACKER_MIC_LIFE);
    ASSERT_NE(tool<DLG_MIC_LIFE>(), nullptr);
    const std::vector<std::string> waiting(4, "No Response Yet");
    EXPECT_EQ(texts(), waiting) << "two URMs of two microphones";
    polls(2);
    EXPECT_EQ(texts(), waiting) << "nothing heard yet";

    microphones->setHeard(1, 1, 1);
    ASSERT_TRUE(waitFor([&] { return toolText(IDC_MIC_TEXT1) == "OK"; }));
    polls(2);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"OK", "No Response Yet", "No Response Yet", "No Response Yet"}));
    EXPECT_EQ(textColor(IDC_MIC_TEXT1), kTestPassColor);
    EXPECT_NE(textColor(IDC_MIC_TEXT1 + 1), kTestPassColor);

    // The clap is over: RESTART shows "N/A" until a microphone hears again.
    microphones->setHeard(1, 1, 0);
    polls(1);
    session.robot().click(*tool(), IDC_MIC_RESTART);
    polls(2);
    EXPECT_EQ(texts(), std::vector<std::string>(4, "N/A"));
    EXPECT_NE(textColor(IDC_MIC_TEXT1), kTestPassColor);

    // Sub-unit 2's first entry is microphone #4; Escape restarts too and leaves the test open.
    microphones->setHeard(2, 0, 1);
    ASSERT_TRUE(waitFor([&] { return toolText(IDC_MIC_TEXT1 + 3) == "OK"; }));
    EXPECT_EQ(toolText(IDC_MIC_TEXT1), "N/A");
    microphones->setHeard(2, 0, 0);
    polls(1);
    session.robot().pressEscape(*tool());
    EXPECT_EQ(texts(), std::vector<std::string>(4, "N/A"));
    ASSERT_NE(tool<DLG_MIC_LIFE>(), nullptr);
    session.robot().click(*tool(), IDC_MIC_DONE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
    EXPECT_EQ(driverErrors(), "") << "every channel, window, start, read and heard byte answered";
}

// The search's doubled reply time-outs (the fixture's slow timing) make 90 and 120 ms late what
// 45 and 60 ms are at the plain timing: later than a URM start waits, within what the register
// read of the heard flag waits with its tries.
TEST_F(MicrophonesFromThePage, ATrackerAnsweringLateHasEveryClapShownWithinTwoSeconds) {
    sim::PtyStation& station = bench.addImuDevice(1, sim::corrinTrackerDevice(0, microphones),
                                                  tbtest::StationBench::imuImage(12, 99));
    connectToStation();
    for (double late : {0.09, 0.12}) {
        SCOPED_TRACE(::testing::Message() << late << " s late");
        station.bus().updateFaults(0, [late](sim::StationFaults& f) { f.replyDelayUs = late * 1e6; });
        clickOnPage(IDC_TRACKER_MIC_LIFE);
        ASSERT_NE(tool<DLG_MIC_LIFE>(), nullptr);
        for (int subUnit : {1, 2})
            for (int channel : {0, 1}) microphones->setHeard(subUnit, channel, 1);
        EXPECT_TRUE(
            waitFor([&] { return texts() == std::vector<std::string>(4, "OK"); }, std::chrono::seconds(2)))
            << texts()[0] << ", " << texts()[1] << ", " << texts()[2] << ", " << texts()[3];
        for (int subUnit : {1, 2})
            for (int channel : {0, 1}) microphones->setHeard(subUnit, channel, 0);
        session.robot().click(*tool(), IDC_MIC_DONE);
        ASSERT_TRUE(waitFor([&] { return tool() == nullptr; }));
    }
}

}  // namespace
