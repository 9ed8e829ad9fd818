// The recovery of an IMU behind a Bluetooth module: the port closed and reopened on threads of
// their own while the acquisition goes on, the module's fast mode after the reopen, a reopen that
// fails and is tried again, the close 20 s after the last reopen, and devcoreCloseAll while a
// reopen is still trying.
#include <chrono>
#include <fstream>
#include <string>

#include "devlib/threadutil.h"
#include "sim/stations/bluetoothfront.h"
#include "tests/devlib/devcore/devcorerig.h"
#include "tests/support/envguard.h"

namespace dctest {
namespace {

constexpr double kRealLimit = 20.0;  // seconds of real time a loop waiting for a thread may take

// The bus of an IMU behind a Bluetooth module, on the in-process line of port 0 with the
// module's modem lines.
struct BluetoothStation {
    sim::StationBus bus;
    sim::BluetoothFront front{bus};
    std::shared_ptr<tbtest::SimLine> line =
        std::make_shared<tbtest::SimLine>(front, front.linePeer(), DEVCORE_PORT_BLUETOOTH);
};

class BluetoothRecovery : public DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        devcoreInitClassLists();
    }
    void TearDown() override {
        devcoreEndPortThreads();
        DevcoreRig::TearDown();
    }

    // The IMU set up in mode 2 at 100 Hz, started and pushing.
    DeviceRecord* pushingImu() {
        const sim::StationDeviceConfig c = acquiringImu();
        bt_.bus.addDevice(c);
        serutilBindTestLine(0, bt_.line);
        EXPECT_EQ(devcoreOpenPort(0, 115200), 1) << serutilLastError();
        EXPECT_EQ(port(0)->kind, DEVCORE_PORT_BLUETOOTH);
        DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
        EXPECT_EQ(setUpImu(r, c.scenario.readPeriodUnit), 1) << lastError();
        ImuConfig config = imuConfig(DEVCORE_MODE_ASYNC_PUSH, 100);
        EXPECT_EQ(devcoreImuSetConfig(nullptr, config), 1) << lastError();
        EXPECT_EQ(devcoreImuStart(nullptr), 1) << lastError();
        for (int i = 0; i < 20; ++i) cycle();
        EXPECT_TRUE(bt_.bus.pushing(0));
        return r;
    }
    // The application's acquisition loop: a start and a read, 5 ms apart.
    static void cycle() {
        devcoreImuStart(nullptr);
        ImuData sample{};
        ImuData* out[] = {&sample};
        devcoreImuRead(nullptr, out);
        wait(0.005);
    }
    // Cycles until done() holds, within the real-time limit (the port threads run on real time).
    template <typename Done>
    static bool cycleUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRealLimit);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            cycle();
        }
        return true;
    }
    // The link goes down until the IMU is taken out.
    void loseLink(DeviceRecord* r) {
        bt_.front.setLinkUp(false);
        ASSERT_TRUE(cycleUntil([&] { return devcoreInRecovery(devcoreActiveReply(*r).state); }));
    }
    int pingsSince(size_t from) {
        const auto f = frames();
        int n = 0;
        for (size_t i = from; i < f.size(); ++i)
            if (f[i].bytes.size() == 3 && (f[i].bytes[1] & 0x0F) == 0) ++n;
        return n;
    }
    // What the module has heard once the last bytes sent have reached it.
    sim::BluetoothFront& module() {
        wait(0.001);
        bt_.line->catchUp(platform::monotonicSeconds());
        return bt_.front;
    }
    std::vector<sim::StationFrame> frames() {
        bt_.line->catchUp(platform::monotonicSeconds());
        return bt_.bus.frames();
    }

    tbtest::TempDir noPorts_;
    tbtest::EnvGuard comDir_{"VT_COMDIR", noPorts_.path()};
    BluetoothStation bt_;
};

TEST_F(BluetoothRecovery, ThePortIsClosedAtTheFirstTurnReopenedPutInFastModeAndPingsResume) {
    DeviceRecord* r = pushingImu();
    StationPort* p = port(0);
    loseLink(r);
    ASSERT_EQ(p->open, 1);
    devcoreImuStart(nullptr);
    EXPECT_EQ(p->open, 0) << "closed at the first turn";
    EXPECT_NE(p->reopen.thread, nullptr) << "by the close thread";

    bt_.front.setLinkUp(true);
    ASSERT_TRUE(cycleUntil([&] { return p->open == 1; })) << "reopened";
    EXPECT_EQ(p->reopen.thread, nullptr);
    EXPECT_EQ(module().commandModes(), 1) << "\"$$$\" answered \"CMD\"";
    EXPECT_EQ(module().fastModes(), 1) << "then \"F,1\\r\"";
    EXPECT_GT(r->recovery.lastBluetoothReopen, 0);

    const size_t before = frames().size();
    ASSERT_TRUE(cycleUntil([&] { return !devcoreInRecovery(devcoreActiveReply(*r).state); }));
    EXPECT_GE(pingsSince(before), 12) << "the pings resume after the reopen";
    EXPECT_EQ(r->linkState, 100);
    for (int i = 0; i < 20; ++i) cycle();
    EXPECT_TRUE(bt_.bus.pushing(0)) << "restarted";
}

TEST_F(BluetoothRecovery, AReopenThatFailsIsTriedAgainAtALaterTurn) {
    DeviceRecord* r = pushingImu();
    StationPort* p = port(0);
    loseLink(r);
    devcoreImuStart(nullptr);
    ASSERT_EQ(p->open, 0);
    ASSERT_TRUE(cycleUntil([&] { return p->reopen.thread == nullptr; })) << "the close thread ended";

    serutilBindTestLine(0, nullptr);  // the COM link is gone: the reopen cannot find the port
    devcoreImuStart(nullptr);
    ASSERT_NE(p->reopen.thread, nullptr) << "a reopen started";
    ASSERT_TRUE(cycleUntil([&] { return p->reopen.thread == nullptr; }));
    EXPECT_EQ(p->open, 0) << "the failed reopen leaves the port closed";
    EXPECT_NE(libraryLog().find("Failed to open"), std::string::npos);

    serutilBindTestLine(0, bt_.line);
    bt_.front.setLinkUp(true);
    ASSERT_TRUE(cycleUntil([&] { return p->open == 1; })) << "the next reopen gets through";
    EXPECT_EQ(module().fastModes(), 1);
    ASSERT_TRUE(cycleUntil([&] { return !devcoreInRecovery(devcoreActiveReply(*r).state); }));
    EXPECT_EQ(r->linkState, 100);
}

TEST_F(BluetoothRecovery, ThePortIsClosedAgainOnlyTwentySecondsAfterTheLastReopen) {
    DeviceRecord* r = pushingImu();
    StationPort* p = port(0);
    loseLink(r);
    r->recovery.lastBluetoothReopen = now();
    wait(19.0);
    devcoreActiveReply(*r).state = READ_RECOVERY_TIMED_OUT;
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(p->open, 1) << "19 s after the reopen the port stays open";
    EXPECT_EQ(devcoreActiveReply(*r).state, READ_RECOVERY_SENT) << "and the device is pinged";

    wait(1.5);
    devcoreActiveReply(*r).state = READ_RECOVERY_TIMED_OUT;
    EXPECT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    EXPECT_EQ(p->open, 0) << "20.5 s after it the port is closed";
    EXPECT_EQ(devcoreActiveReply(*r).state, READ_RECOVERY_TIMED_OUT) << "no ping on a closing port";
    ASSERT_TRUE(cycleUntil([&] { return p->reopen.thread == nullptr; }));
}

// On real time: the reopen of a Bluetooth port that vtports.ini names and that is not there
// makes four attempts half a second apart.
class BluetoothReopenOnRealTime : public ::testing::Test {
  protected:
    void SetUp() override {
        resetLibrary();
        std::ofstream("vtports.ini") << "PORT1 = COM1:BLUETOOTH\n";
    }
    void TearDown() override {
        devcoreEndPortThreads();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
    }
    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
    tbtest::TempDir noPorts_;
    tbtest::EnvGuard comDir_{"VT_COMDIR", noPorts_.path()};
    tbtest::EnvGuard noIni_{"VTPORTS_INI_DIR"};
};

TEST_F(BluetoothReopenOnRealTime, CloseAllDuringAReopenReturnsWithinItsBoundAndLeavesThePortClosed) {
    devcoreInitClassLists();
    StationPort& p = g_devcore.ports[0];
    p.kind = DEVCORE_PORT_BLUETOOTH;
    p.baud = 115200;
    p.open = 0;
    DeviceRecord* r = devcoreAllocDevice();
    devcoreInitDevice(r, &p, 0, DEVCORE_TYPE_IMU, 0);
    devcoreNameDevice(r);
    r->modeWord = DEVCORE_MODE_ASYNC_PUSH;
    r->pushed[0].state = READ_RECOVERY_READY;
    ASSERT_EQ(devcoreRecoverStep(r), DEV_PENDING);
    ASSERT_NE(p.reopen.thread, nullptr);
    platform::sleepSeconds(0.2);
    const int ended = threadDone(p.reopen.thread, 0);
    if (ended) p.reopen.thread = nullptr;  // released: not to be stopped again
    EXPECT_EQ(ended, 0) << "still trying";

    const auto began = std::chrono::steady_clock::now();
    devcoreCloseAll();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(took, 3.0) << "the stop waits 2 s at most for the thread";
    EXPECT_EQ(p.reopen.thread, nullptr);
    int waiting = 0;
    EXPECT_EQ(serutilRxCount(0, &waiting), 0) << "the port is not open";
    EXPECT_NE(libraryLog().find("Bluetooth: Trying to open port 1"), std::string::npos) << libraryLog();
}

}  // namespace
}  // namespace dctest
