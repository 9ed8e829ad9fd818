// The utilities page's wireless signal test: a second open of the device library with tables of
// its own, one receiver's links read every 500 ms on the user-interface thread.
#include "app/shared/AppGlobals.h"
#include "app/shared/AppMessages.h"
#include "app/shared/StatusLines.h"
#include "devlib/devcore/devcore.h"
#include "platform/clock.h"
#include "stations/utilities/TAB_BLANK.h"
#include "ui/MessageBox.h"

int g_receiverPort = 0;

namespace {

constexpr int kTitleCode = 4;  // "WIRELESS SIGNAL STRENGTH TEST", Cancel on, Connect off
constexpr int kEndCode = 7;    // Cancel off, Connect on
constexpr unsigned kTickMs = 500;
constexpr int kAfterCancelMs = 600;
constexpr int kLinksPerReceiver = 4;
constexpr int kShownLinks = 4;
constexpr int kMaxLinkedImus = 4;
constexpr int kReceiverPortSlots = 20;
constexpr int kCancelledLine = 25;
// The status lines of devices 1 to 4: receiver, then transmitter.
constexpr int kDeviceLines[kShownLinks] = {3, 6, 9, 11};

// This test's own open: its (empty) link ID list, its statuses, its copies of the link and IMU
// tables with their handles, apart from what the station search keeps.
uint16_t s_linkIds[2] = {};
int s_portStatus[DEVCORE_PORT_STATUS_COUNT] = {};
int s_stationStatus[DEVCORE_STATION_COUNT] = {};
unsigned s_openFlags = 0;
LinkOps s_linkOps{};
ImuOps s_imuOps{};
DeviceHandle* s_linkHandles[DEVCORE_STATION_COUNT] = {};
DeviceHandle* s_imuHandles[DEVCORE_STATION_COUNT] = {};

template <class Ops>
int takeHandles(const Ops& ops, DeviceHandle** handles) {
    // A count past the array would overrun it: such a table is taken as empty.
    if (ops.count <= 0 || ops.count > DEVCORE_STATION_COUNT || !ops.getHandles) return 0;
    ops.getHandles(handles);
    return ops.count;
}

void clearStatusLines(int count) {
    for (int i = 0; i < count; ++i) g_statusLines.set(i, "");
}

void clearEndFlags() {
    g_cancelTests = false;
    g_testRunEnded = false;
    g_testLoopEnded = false;
}

}  // namespace

void SetWirelessOpenFlagsForTests(unsigned flags) {
    s_openFlags = flags;
}

void ResetWirelessTablesForTests() {
    s_openFlags = 0;
    g_receiverPort = 0;
    s_linkOps = {};
    s_imuOps = {};
    for (auto& h : s_linkHandles) h = nullptr;
    for (auto& h : s_imuHandles) h = nullptr;
    for (int& s : s_portStatus) s = 0;
    for (int& s : s_stationStatus) s = 0;
}

int CountWirelessReceivers() {
    devcoreOpen(-1, s_openFlags, s_linkIds, s_portStatus, s_stationStatus);
    devcoreGetLinkOps(s_linkOps);
    for (int i = 0; i < kReceiverPortSlots; ++i) {
        if (s_portStatus[i] == 1) {
            g_receiverPort = i + 1;
            break;
        }
    }
    const int links = takeHandles(s_linkOps, s_linkHandles);
    return links / kLinksPerReceiver;
}

int CountLinkedDevices() {
    devcoreGetImuOps(s_imuOps);
    const int imus = takeHandles(s_imuOps, s_imuHandles);
    for (int i = 0; i < imus; ++i) {
        ImuInfo info{};
        s_imuOps.getInfo(s_imuHandles[i], info);
        if (info.header.stationSlot + 1 != g_receiverPort) return 0;
    }
    return imus <= kMaxLinkedImus ? imus : 0;
}

int ReadSignalStrengths(int strengths[8]) {
    for (int i = 0; i < 8; ++i) strengths[i] = 0;
    int result = 0;
    const int links = s_linkOps.count > 0 && s_linkOps.count <= DEVCORE_STATION_COUNT ? s_linkOps.count : 0;
    for (int i = 0; i < links && i < kShownLinks; ++i)
        result = s_linkOps.getSignalStrength(s_linkHandles[i], &strengths[i], &strengths[i + kShownLinks]);
    return result;
}

void TAB_BLANK::OnWirelessSignalLoss() {
    m_utilityMode = 2;
    if (m_wirelessActive) {
        m_linkedDeviceCount = CountLinkedDevices();
        clearStatusLines(26);
        g_statusLines.format(15, "RECEIVERS DETECTED: %d", m_receiverCount);
        g_statusLines.format(16, "DEVICES DETECTED: %d", m_linkedDeviceCount);
        int strengths[8];
        ReadSignalStrengths(strengths);
        for (int k = 1; k <= m_linkedDeviceCount && k <= kShownLinks; ++k) {
            const int line = kDeviceLines[k - 1];
            g_statusLines.format(line, "Dev %02d Rx: %d dB", k, strengths[k - 1]);
            g_statusLines.format(line + 1, "Dev %02d Tx: %d dB", k, strengths[k - 1 + kShownLinks]);
        }
        SendToMain(WM_APP_STATUS_UPDATE, 0, kTitleCode);
        return;
    }

    // A flag left over from an earlier test would end this one at its first tick.
    clearEndFlags();
    clearStatusLines(kStatusLineCount);
    g_statusLines.set(16, "Detecting hardware - please wait...");
    SendToMain(WM_APP_STATUS_UPDATE, 0, kTitleCode);
    m_receiverCount = CountWirelessReceivers();
    if (m_receiverCount == 1) {
        m_wirelessActive = true;
        setTimer(1, kTickMs);
        return;
    }
    m_wirelessActive = false;
    // The test ends here: its open of the library goes with it.
    devcoreCloseAll();
    clearEndFlags();
    clearStatusLines(kStatusLineCount);
    if (m_receiverCount > 1)
        ui::messageBox("Multiple Receivers Detected.\n\nConnect only 1 to proceed.", "Receiver Connection",
                       ui::MB_OK, this);
    else
        ui::messageBox("No Receivers Detected.\n\nCheck hardware before proceeding.", "Receiver Connection",
                       ui::MB_OK, this);
    SendToMain(WM_APP_STATUS_UPDATE, 0, kEndCode);
}

void TAB_BLANK::EndWirelessTest() {
    killTimer(1);
    m_wirelessActive = false;
    devcoreCloseAll();
    clearEndFlags();
    g_statusLines.set(kCancelledLine, "[OPERATION CANCELLED]");
    SendToMain(WM_APP_STATUS_UPDATE, 0, kEndCode);
}

void TAB_BLANK::WirelessTick() {
    if (g_testRunEnded || g_testLoopEnded || g_cancelTests) {
        EndWirelessTest();
        platform::sleepMilliseconds(kAfterCancelMs);
        return;
    }
    OnWirelessSignalLoss();
}
