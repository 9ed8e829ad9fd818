#pragma once
// A station page in a page area on a headless host dialog that records the application
// messages a page sends to the main dialog, with a station bound that the test scripts.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "app/shared/TestSettings.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "stations/selftest/StationAccess.h"
#include "stations/selftest/TestThresholds.h"
#include "tests/support/envguard.h"
#include "tests/support/pagehost.h"
#include "tests/support/tempdir.h"
#include "ui/Dialog.h"
#include "ui/PropertySheet.h"
#include "ui/headless/Session.h"

// A station whose answers the test sets; it counts the mode changes and sample reads.
class ScriptedStation : public StationAccess {
  public:
    int imuCount() const override { return imus; }
    int joystickCount() const override { return joysticks; }
    int imuFirmwareBuild() const override { return firmware; }
    bool readImuSample(ImuSample& s) override {
        std::lock_guard guard(lock);
        ++reads;
        readThreads.push_back(std::this_thread::get_id());
        platform::sleepSeconds(sampleSeconds);  // the read's own time, on the test clock
        if (samples.empty()) {
            s = {};
            return false;
        }
        s = samples.front();
        if (samples.size() > 1) samples.pop_front();
        return s.counts[0] >= 0;  // a negative count scripts a failed read
    }
    std::vector<std::string> setImuTestConfig() override {
        ++testModes;
        std::lock_guard guard(lock);
        modeThreads.push_back(std::this_thread::get_id());
        return refusals;
    }
    void restoreImuConfig() override {
        ++normalModes;
        std::lock_guard guard(lock);
        modeThreads.push_back(std::this_thread::get_id());
    }
    CalibrationFacts calibration() const override { return {&record, 0x5A, true}; }

    // The threads that called the IMU, read by read and mode change by mode change.
    std::vector<std::thread::id> threadsOfReads() {
        std::lock_guard guard(lock);
        return readThreads;
    }
    std::vector<std::thread::id> threadsOfModes() {
        std::lock_guard guard(lock);
        return modeThreads;
    }

    // Each read takes the next sample (the last one from then on).
    void script(std::deque<ImuSample> s) {
        std::lock_guard guard(lock);
        samples = std::move(s);
    }

    std::atomic<int> imus{1}, joysticks{0}, firmware{40};
    std::atomic<int> reads{0}, testModes{0}, normalModes{0};
    double sampleSeconds = 0.05;
    ImuCalRecord record{};
    // What the test mode says of the IMUs that refused it.
    std::vector<std::string> refusals;

  private:
    std::mutex lock;
    std::deque<ImuSample> samples;
    std::vector<std::thread::id> readThreads, modeThreads;
};

// A sample that passes the self test's checks.
inline ImuSample GoodSample(double temperature = 30.0) {
    ImuSample s;
    s.counts = {30000, 30000, 30000, 30000, 30000, 30000};
    s.temperature = temperature;
    return s;
}
inline ImuSample FailedRead() {
    ImuSample s;
    s.counts[0] = -1;
    return s;
}

// The main dialog's stand-in: it records what the page sends it.
using RecordingHost = tbtest::PageHost<WM_APP_RUN_SELF_TESTS, WM_APP_STATUS_UPDATE, WM_APP_TEST_FINISHED>;

template <class Page>
class PageFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        res::registerAll();
        RecordingHost::registerTemplate();
    }

    PageFixture() : cwd_(dir_.path()) {
        dir_.write("Data/.keep", "");
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        SetDefaultTestThresholds();
        ClearStatusLines(true);
        platform::installTestClock(1000.0);
        timeutilResetForTests();
        timeutilSelectBase(3);
        BindStation(station);
    }
    ~PageFixture() override {
        host.close(session);
        BindStation(nullptr);
        timeutilResetForTests();
        platform::removeTestClock();
    }

    // Opens the host with the page in its page area. Boxes are answered with OK.
    void open() { host.open(session, page); }
    void click(int id) { session.robot().click(page, id); }
    // The template of the dialog a tool button runs over the page; 0 when none is up.
    int toolTemplate() {
        return session.onUi([this] {
            auto* dlg = dynamic_cast<ui::Dialog*>(session.context().innermostModalWindow());
            return dlg && dlg != &host ? dlg->templateId() : 0;
        });
    }
    // Clicks the button that closes the tool dialog up, and waits until it is gone.
    void closeTool(int closeId) {
        auto* dlg = session.onUi(
            [this] { return dynamic_cast<ui::Dialog*>(session.context().innermostModalWindow()); });
        ASSERT_TRUE(dlg && dlg != &host);
        session.robot().click(*dlg, closeId);
        ASSERT_TRUE(session.robot().waitUntil([this] { return toolTemplate() == 0; }));
    }
    // One tick of the page's timer, when it still runs (its own ticks come too).
    void tick() {
        session.onUi([this] {
            if (page.hasTimer(1)) page.OnTimer(1);
        });
    }
    bool timerRuns() {
        return session.onUi([this] { return page.hasTimer(1); });
    }
    bool enabled(int id) {
        return session.onUi([&] { return page.control(id).isEnabled(); });
    }
    std::string statusText() {
        return session.onUi([&] { return page.control(IDC_STATION_STATUS).text(); });
    }
    std::vector<ui::headless::MessageBoxRecord> boxes() { return session.record().messageBoxes; }
    std::vector<RecordingHost::Message> messages() { return host.messages(); }

    tbtest::TempDir dir_;
    tbtest::CwdGuard cwd_;
    std::shared_ptr<ScriptedStation> station = std::make_shared<ScriptedStation>();
    ui::headless::Session session;
    RecordingHost host;
    Page page;
};
