// A self-test run as the main dialog makes it: the worker runs the IMU tests on a page object of
// its own while the shown page watches the run's flags on its timer and calls no IMU operation.
#include <gtest/gtest.h>

#include <thread>

#include "stations/pages/TAB_CORRIN.h"
#include "stations/pages/TAB_IMU.h"
#include "tests/stations/pages/PageFixture.h"

namespace {

template <class P>
class PageRunTest : public PageFixture<P> {
  protected:
    // The run's worker: the IMU tests on its own page object, then the end flag.
    void runWorker() {
        worker = std::thread([] {
            TAB_IMU own;
            own.RunImuTests();
            g_testRunEnded = true;
        });
    }
    ~PageRunTest() override {
        if (worker.joinable()) worker.join();
    }
    std::thread worker;
};

using Pages = ::testing::Types<TAB_IMU, TAB_CORRIN>;
TYPED_TEST_SUITE(PageRunTest, Pages);

TYPED_TEST(PageRunTest, OnlyTheWorkerCallsTheImu) {
    g_showInstructions = 0;
    g_familyTb3 = true;
    this->station->script({GoodSample()});
    this->open();
    this->click(IDC_STATION_SELF_TESTS);
    this->runWorker();
    // Cancel while the run is going: it belongs to the run.
    g_cancelTests = true;
    ASSERT_TRUE(this->session.robot().waitUntil([this] { return !this->timerRuns(); }));
    this->worker.join();
    EXPECT_TRUE(this->enabled(IDC_STATION_SELF_TESTS));
    const std::thread::id ui = this->session.onUi([] { return std::this_thread::get_id(); });
    EXPECT_FALSE(this->station->threadsOfReads().empty());
    for (std::thread::id id : this->station->threadsOfReads()) EXPECT_NE(id, ui);
    for (std::thread::id id : this->station->threadsOfModes()) EXPECT_NE(id, ui);
    EXPECT_EQ(this->station->testModes.load(), 1);
    EXPECT_EQ(this->station->normalModes.load(), 1);
}

}  // namespace
