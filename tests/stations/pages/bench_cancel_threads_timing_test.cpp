// Cancel during a self-test run against a simulated IMU over the device core: the run ends
// between samples with its cancelled text, the IMU is back in the polled mode, and while the
// run's worker has the IMU the user-interface thread makes no call of the IMU table. The run's
// samples hang on the machine keeping the core's reply windows: a timing test.
#include <mutex>
#include <thread>
#include <vector>

#include "tests/stations/pages/BenchRunFixture.h"

namespace {

// The threads that called the IMU table, in order, through slots that pass every call on.
struct ImuCalls {
    std::mutex lock;
    std::vector<std::thread::id> threads;
    ImuOps original{};
    void note() {
        std::lock_guard guard(lock);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> taken() {
        std::lock_guard guard(lock);
        return threads;
    }
};
ImuCalls g_calls;

int start(DeviceHandle* h) {
    g_calls.note();
    return g_calls.original.start(h);
}
int read(DeviceHandle* h, ImuData** into) {
    g_calls.note();
    return g_calls.original.read(h, into);
}
int getConfig(DeviceHandle* h, ImuConfig& c) {
    g_calls.note();
    return g_calls.original.getConfig(h, c);
}
int setConfig(DeviceHandle* h, ImuConfig& c) {
    g_calls.note();
    return g_calls.original.setConfig(h, c);
}

}  // namespace

class BenchCancelTest : public BenchRunFixture {
  protected:
    void watchImuCalls() {
        onUi([] {
            g_calls.original = g_imuOps;
            g_imuOps.start = start;
            g_imuOps.read = read;
            g_imuOps.getConfig = getConfig;
            g_imuOps.setConfig = setConfig;
        });
    }
    bool workerCalled(std::thread::id uiThread) {
        for (const auto& t : g_calls.taken())
            if (t != uiThread) return true;
        return false;
    }
};

TEST_F(BenchCancelTest, CancelEndsTheRunOnTheWorkerAndPutsTheImuBack) {
    connect();
    g_imuTestDuration = 30;
    watchImuCalls();
    const auto uiThread = onUi([] { return std::this_thread::get_id(); });
    session.robot().click(dlg->m_imuPage, IDC_STATION_SELF_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return workerCalled(uiThread) && bench.imuPushedSamples(1) > 90; },
                                          std::chrono::milliseconds(10000)));
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return line(3) == "TESTS CANCELLED BY USER"; },
                                          std::chrono::milliseconds(5000)));
    session.robot().settle();
    EXPECT_TRUE(g_testLoopEnded.load());
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);

    // The report's header read the temperature on the user-interface thread before the worker
    // started; from the worker's first call on, every call is the worker's.
    const auto calls = g_calls.taken();
    size_t first = 0;
    while (first < calls.size() && calls[first] == uiThread) ++first;
    ASSERT_GT(first, 0u);
    ASSERT_LT(first, calls.size());
    for (size_t i = first; i < calls.size(); ++i) EXPECT_NE(calls[i], uiThread) << i;
    ASSERT_TRUE(session.robot().waitUntil([&] { return pageStatus() == "[ SYSTEM IS IDLE ]"; }));
    EXPECT_EQ(g_calls.taken().size(), calls.size()) << "the page came back idle without calling the IMU";
}
