// The utilities page's Desk Line hub tests: the station search on a worker, then one pass per
// 1.5 s tick, each on a worker of its own: the first hub's version and memory, the serial numbers
// of two trackers, the beacons. A pass starts only once the last one has finished, and the
// library is closed only then.
#include <string>
#include <vector>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/DriverErrorLog.h"
#include "app/shared/StatusLines.h"
#include "devlib/devcore/devcore.h"
#include "platform/clock.h"
#include "stations/connection/CalibrationImages.h"
#include "stations/connection/OpenDevices.h"
#include "stations/utilities/HubMemory.h"
#include "stations/utilities/TAB_BLANK.h"

namespace {

constexpr int kRefreshOnly = 0;
constexpr int kHubTitle = 1;  // "DESK LINE HUB TESTS", Cancel on, Connect off
constexpr unsigned kTickMs = 1500;
constexpr int kStepPauseMs = 100;
constexpr int kPasses = 5;
constexpr int kTrackers = 2;
constexpr int kErrorLine = 16;

bool endFlagSet() {
    return g_testRunEnded || g_testLoopEnded || g_cancelTests;
}

void clearEndFlags() {
    g_cancelTests = false;
    g_testRunEnded = false;
    g_testLoopEnded = false;
}

void clearLines(int count) {
    for (int i = 0; i < count; ++i) g_statusLines.set(i, "");
}

void logHubError() {
    LogDriverError(g_hubOps.lastError ? g_hubOps.lastError() : "");
}

}  // namespace

void TAB_BLANK::OnDeskLineTests() {
    if (m_wirelessActive) EndWirelessTest();
    m_utilityMode = 1;
    clearLines(kStatusLineCount);
    m_hubPass = 0;
    m_hubTestsDone = false;
    m_hubPassFinished = false;
    // A flag left over from an earlier test would end this one at its first tick.
    clearEndFlags();
    enableWindow(false);
    updateData(false);
    startWorker([this] { HubConnectThreadProc(); });
    clearLines(kStatusLineCount - 1);
    g_statusLines.set(3, "Communicating with devices.  Please Wait...");
    SendToMain(WM_APP_STATUS_UPDATE, 1, kHubTitle);
}

void TAB_BLANK::HubConnectThreadProc() {
    OpenDevices();
    sendMessage(WM_APP_HUB_CONNECTED, 0, 0);
}

ui::LResult TAB_BLANK::OnHubConnected(ui::WParam, ui::LParam) {
    m_hubPassFinished = false;
    startWorker([this] { HubTestPass(); });
    setTimer(1, kTickMs);
    updateData(true);
    return 0;
}

void TAB_BLANK::HubTick() {
    if (endFlagSet()) {
        m_hubTestsDone = true;
        SendToMain(WM_APP_STATUS_UPDATE, 1, kRefreshOnly);
    }
    if (m_hubTestsDone) {
        // A cancelled pass still uses the library: the end waits for it.
        if (!m_hubPassFinished) return;
        SendToMain(WM_APP_HUB_TESTS_DONE, 0, 0);
        killTimer(1);
        devcoreCloseAll();
        clearEndFlags();
        m_utilityMode = 0;
        enableWindow(true);
        return;
    }
    if (m_hubPassFinished) {
        // Cleared here, not by the pass, so that the next tick cannot start a second one.
        m_hubPassFinished = false;
        startWorker([this] { HubTestPass(); });
    }
}

void TAB_BLANK::HubTestPass() {
    if (m_hubTestsDone) {
        m_hubPassFinished = true;
        return;
    }
    const int hubs = g_hubOps.count;
    DeviceHandle* hub = hubs > 0 ? g_hubHandles[0] : nullptr;
    const int imus = ImuCount();
    clearLines(kStatusLineCount - 1);

    // Version and port.
    g_statusLines.set(3, "DESKLINE HUB DETECTED: " + std::to_string(hubs > 0 ? hubs : 0));
    if (!hub) {
        g_statusLines.set(4, "DESKLINE HUB DEVICE VERSION: No Hubs Detected");
        g_statusLines.set(5, "DESKLINE HUB CONNECTED ON PORT: No Hubs Detected");
    } else {
        HubInfo info{};
        if (g_hubOps.getInfo(hub, info) == DEV_OK) {
            g_statusLines.set(4, "DESKLINE HUB DEVICE VERSION: " + std::to_string(info.header.firmwareBuild));
            g_statusLines.set(
                5, "DESKLINE HUB CONNECTED ON PORT: " + std::to_string(info.header.stationSlot + 1));
        } else {
            logHubError();
            g_statusLines.set(kErrorLine, "[ COMMUNICATION ERROR: COULD NOT GET DEVICE INFO ]");
            g_statusLines.set(4, "DESKLINE HUB DEVICE VERSION: ERROR GETTING HUB INFO");
        }
    }
    platform::sleepMilliseconds(kStepPauseMs);

    // Memory.
    if (!hub) {
        g_statusLines.set(7, "HUB MEMORY READ TEST: No Hubs Detected");
        g_statusLines.set(8, "HUB MEMORY MATH OUTPUT: No Hubs Detected");
    } else if (g_hubOps.getMemory(hub, m_hubMemoryAddress & 0xFFFF, kHubMemoryBytes, m_hubMemory) == DEV_OK) {
        g_statusLines.set(7, "HUB MEMORY READ TEST: PASSED");
        g_statusLines.set(8, "HUB MEMORY MATH OUTPUT: " + std::to_string(HubMemorySum(m_hubMemory)));
        m_hubMemoryAddress = NextHubMemoryAddress(m_hubMemoryAddress);
    } else {
        logHubError();
        g_statusLines.set(kErrorLine, "[ COMMUNICATION ERROR: COULD NOT READ HUB MEMORY ]");
        g_statusLines.set(7, "HUB MEMORY READ TEST: ERROR GETTING MEMORY");
    }
    platform::sleepMilliseconds(kStepPauseMs);

    // Trackers: each image read and parsed into its own entry.
    for (int t = 1; t <= kTrackers && t <= imus; ++t) {
        bool sizeZero = false;
        const int r = ReadImuCalibrationImage(t - 1, sizeZero);
        if (sizeZero)
            g_statusLines.set(kErrorLine, "[ COMMUNICATION ERROR: IMU CAL SIZE RETURNED '0' ]");
        else if (r != DEV_OK)
            g_statusLines.set(kErrorLine, "[ COMMUNICATION ERROR: COULD NOT READ IMU NVRAM ]");
        else
            g_statusLines.set(9 + t, "TRACKER " + std::to_string(t) +
                                         " SERIAL NUMBER: " + std::to_string(g_imuCalRecords[t - 1].serial));
    }
    if (imus < 1) g_statusLines.set(10, "TRACKER 1 SERIAL NUMBER: No Device Detected");
    if (imus < 2) g_statusLines.set(11, "TRACKER 2 SERIAL NUMBER: No Device Detected");

    const int generic = GenericCount();
    g_statusLines.set(13, generic < 1
                              ? std::string("TOTAL DEVICES DETECTED: None")
                              : "TOTAL DEVICES DETECTED (HUB + TRACKERS): " + std::to_string(generic));
    g_statusLines.set(
        14, imus < 1 ? std::string("TRACKERS DETECTED: None") : "TRACKERS DETECTED: " + std::to_string(imus));
    platform::sleepMilliseconds(kStepPauseMs);

    // Beacons. Without a hub the core answers a count of -1: none, and no hub to light.
    std::vector<int> beacons(DEVCORE_MAX_BEACONS);
    int count = 0;
    if (g_hubOps.getBeacons && g_hubOps.getBeacons(&count, beacons.data()) == DEV_OK) {
        g_statusLines.set(15, "BEACONS DETECTED: " + std::to_string(count > 0 ? count : 0));
        if (hub) g_hubOps.setBeacon(-1, 1);
    } else {
        logHubError();
        g_statusLines.set(15, "BEACONS DETECTED: ERROR CHECKING FOR BEACONS");
    }

    const int pass = ++m_hubPass;
    g_statusLines.format(17, "TEST ITERATION %d/5", pass);
    if (pass > kPasses) {
        m_hubTestsDone = true;
        clearLines(kStatusLineCount);
        g_statusLines.set(17, "[ TESTS COMPLETE ]");
    }
    SendToMain(WM_APP_STATUS_UPDATE, 1, kHubTitle);
    // Done before finished: the timer must not start another pass for a station without a hub.
    if (!hub) m_hubTestsDone = true;
    m_hubPassFinished = true;
}
