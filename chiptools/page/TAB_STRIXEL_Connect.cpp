// Finding the chip: Connect Manually on the chosen port and baud rate, and the search workers
// that try every listed port at every listed baud rate.
#include <algorithm>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "platform/clock.h"
#include "ui/Context.h"

namespace {

constexpr int kSlowWaitMs = 1000;
constexpr int kSlowPowerOnWaitMs = 1000;
constexpr int kReopenPauseMs = 2;
constexpr int kExtraPings = 8;

}  // namespace

// Slow mode gives the chip a full second per ping and skips the extra pings, so a successful
// sequence takes about 2 seconds. Otherwise it is ten pings of 25 ms, about 250 ms.
TAB_STRIXEL::PingTiming TAB_STRIXEL::ManualTiming() {
    if (g_sxSlowMode) return {kSlowWaitMs, 0};
    return {25, kExtraPings};
}

// Shorter than the manual wait because it is paid again for each port, baud rate and address: a
// silent port costs two pings, 20 ms, and an answering one ten pings, 100 ms.
TAB_STRIXEL::PingTiming TAB_STRIXEL::SearchTiming() {
    if (g_sxSlowMode) return {kSlowWaitMs, 0};
    return {10, kExtraPings};
}

// Needs g_sxPort already open at the rate to be tried. It leaves the port open whatever the
// result, so closing it is up to the caller.
TAB_STRIXEL::PingResult TAB_STRIXEL::PingChip(uint8_t address, const PingTiming& timing) {
    const int port = g_sxPort;
    const VsdpFrame ping = vsdpPing(address);
    const uint8_t echo = vsdpAddressCommand(address, VSDP_CMD_PING);
    auto send = [&] { return serutilSendBuffer(port, ping.data(), ping.size(), 0) == 1; };

    // The first ping may only wake the chip or stop its stream: what it answers is discarded.
    if (!send()) return PingResult::SendFailed;
    platform::sleepMilliseconds(timing.waitMs);
    // Without this flush, the first echo or leftover stream bytes would be read as the answer to
    // the second ping.
    serutilRxFlush(port);
    if (!send()) return PingResult::SendFailed;
    platform::sleepMilliseconds(timing.waitMs);
    if (CheckReply(&echo, 1, 0) != 1) return PingResult::NoEcho;

    // The echo is a single byte, which noise or a wrong baud rate could produce by chance. One
    // miss among the extra pings therefore fails the whole sequence.
    for (int i = 0; i < timing.extraPings; ++i) {
        if (!send()) return PingResult::SendFailed;
        platform::sleepMilliseconds(timing.waitMs);
        if (CheckReply(&echo, 1, 0) != 1) return PingResult::NoEcho;
    }
    return PingResult::Answered;
}

// With no stations found in standard mode, any answering port is accepted. Otherwise the port must
// match a VSDP station: with stations on slots 2 and 4, a chip answering on port 3 is refused. A
// refusal leaves g_sxPortOpen unchanged.
bool TAB_STRIXEL::AcceptPort() {
    bool accepted = g_totalDevices == 0;
    if (!accepted) {
        // Bounds the loop even if the count is negative or above kMaxDevicesPerClass.
        const int count = std::clamp(g_vsdpOps.count, 0, kMaxDevicesPerClass);
        for (int i = 0; i < count && !accepted; ++i) accepted = g_vsdpInfo[i].header.stationSlot == g_sxPort;
    }
    if (accepted) {
        g_sxPortOpen = true;
        serutilRxFlush(g_sxPort);
    }
    return accepted;
}

void TAB_STRIXEL::OnConnectManually() {
    ConnectManuallySteps();
}

// Makes one attempt with the port, baud rate and address already chosen. It runs on the caller's
// thread, so the handler returns only after all the waits and the report.
void TAB_STRIXEL::ConnectManuallySteps() {
    for (int i = 0; i < g_portsToSearch; ++i) serutilClose(i);
    // Cleared here because the flag decides the outcome below: only AcceptPort sets it again.
    g_sxPortOpen = false;
    ClearStatusLines(true);
    StatusUpdate();

    // Another chip may answer this time, so the report must not use the old register image.
    g_sxRegistersChanged = true;
    const PingTiming timing = ManualTiming();
    SetStatus(1, "Searching...");
    StatusUpdate();

    const int port = g_sxPort;
    serutilClose(port);
    platform::sleepMilliseconds(kReopenPauseMs);
    if (serutilOpen(port, g_sxBaudRate, 0) != 1) {
        serutilClose(port);
        SetStatus(3, "Unable to open port...");
        StatusUpdate();
        return;
    }
    // With the box checked, 1000 ms and then the 25 ms below pass between opening the port and the
    // first ping.
    if (m_slowPowerOn) platform::sleepMilliseconds(kSlowPowerOnWaitMs);
    platform::sleepMilliseconds(timing.waitMs);

    switch (PingChip(g_sxAddress, timing)) {
        case PingResult::SendFailed:
            serutilClose(port);
            SetStatus(3, "Unable to write to comm port...");
            StatusUpdate();
            return;
        case PingResult::NoEcho:
            serutilClose(port);
            break;
        case PingResult::Answered:
            // The result is read from g_sxPortOpen below, so a refused port is reported as no chip
            // even though one answered.
            AcceptPort();
            break;
    }

    if (g_sxPortOpen) {
        EnableDeviceButtons();
        Report();
        progress(IDC_SX_PROGRESS).setPos(0);
    } else {
        SetStatus(3, "No Strixel Detected...");
        StatusUpdate();
        progress(IDC_SX_PROGRESS).setPos(0);
        // A failed attempt returns to address 0 for the next one.
        g_sxAddress = 0;
    }
    enableWindow(true);
}

void TAB_STRIXEL::OnSearchAndConnect() {
    g_sxRegistersChanged = true;
    // Refills the list before the worker starts, because the worker walks the list's items.
    FillCommPortList();
    if (m_scanAllAddresses == 1) {
        startWorker([this] { ScanAddressesThread(); });
    } else {
        startWorker([this] { SearchAndConnectThread(); });
    }
}

void TAB_STRIXEL::SearchAndConnectThread() {
    SearchAddresses(0, 0, false);
}

void TAB_STRIXEL::ScanAddressesThread() {
    SearchAddresses(0, VSDP_MAX_ADDRESS, true);
}

// Tries every listed baud rate on a port, then the next port, then the next address, until a port
// is accepted. Eight addresses, 3 ports and 5 rates make up to 120 tries. It runs on a worker
// thread, and scanning also selects how progress is counted.
void TAB_STRIXEL::SearchAddresses(int firstAddress, int lastAddress, bool scanning) {
    // The disabled page keeps the user from starting anything else during the search.
    enableWindow(false);
    if (scanning) DisableDeviceButtons();
    ClearStatusLines(true);
    StatusUpdate();
    g_sxPortOpen = false;
    const PingTiming timing = SearchTiming();
    // The member belongs to the UI thread, so it is fetched there once and holds for the whole
    // search.
    const bool slowPowerOn = ui::onUi([this] { return m_slowPowerOn != 0; });
    SetStatus(1, "Searching...");
    StatusUpdate();

    auto& ports = combo(IDC_SX_COMM_PORT);
    auto& rates = combo(IDC_SX_BAUD_RATE);
    const int portCount = ports.count();
    const int rateCount = rates.count();
    const int addressCount = lastAddress - firstAddress + 1;
    // At least 1, as it serves as a divisor for the progress.
    const int triesPerAddress = std::max(portCount * rateCount, 1);
    int triesBegun = 0;
    int echoFailures = 0;
    bool found = false;

    for (int address = firstAddress; address <= lastAddress && !found; ++address) {
        g_sxAddress = static_cast<uint8_t>(address);
        for (int p = 0; p < portCount && !found; ++p) {
            ports.setCurSel(p);
            // Called directly so that g_sxPort follows the item just selected; the baud rate is
            // handled the same way below.
            OnSelchangeCommPort();
            for (int r = 0; r < rateCount && !found; ++r) {
                // The program ends when its main dialog closes: a search of the page going away
                // stops between tries and leaves no port open behind it.
                if (goingAway()) {
                    serutilClose(g_sxPort);
                    return;
                }
                rates.setCurSel(r);
                OnSelchangeBaudRate();
                // Counted before the port is opened, so ports that fail to open still move the
                // scan's progress on.
                ++triesBegun;
                const int port = g_sxPort;
                serutilClose(port);
                if (serutilOpen(port, g_sxBaudRate, 0) != 1) {
                    serutilClose(port);
                    continue;
                }
                if (slowPowerOn) platform::sleepMilliseconds(kSlowPowerOnWaitMs);
                const PingResult result = PingChip(static_cast<uint8_t>(address), timing);
                if (result == PingResult::Answered) {
                    // The continue goes back to the loop conditions, where found ends all three
                    // loops; a refused port just moves on to the next rate.
                    found = AcceptPort();
                    continue;
                }
                if (!scanning) serutilClose(port);
                if (result == PingResult::NoEcho) {
                    // A scan counts tries begun: the 30th of 8 x 15 gives 25. A single-address
                    // search counts earlier echo failures instead: 6 of 15 give 40, and the first
                    // failure shows 0.
                    const int position = scanning ? 100 * triesBegun / (addressCount * triesPerAddress)
                                                  : 100 * echoFailures / triesPerAddress;
                    progress(IDC_SX_PROGRESS).setPos(position);
                    ++echoFailures;
                }
            }
        }
    }

    if (found) {
        EnableDeviceButtons();
        // Uses the port, rate and address left in the globals by the successful try, which is why
        // the loops must stop without changing them.
        Report();
    } else {
        SetStatus(3, "No Strixel Detected...");
        StatusUpdate();
    }
    progress(IDC_SX_PROGRESS).setPos(0);
    if (!found) g_sxAddress = 0;
    // Comes last, so the user cannot start another tool while the report is still reading
    // registers.
    enableWindow(true);
}
