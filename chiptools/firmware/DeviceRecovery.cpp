/*
 * Repeats the upgrade-mode request over the chip port at 115200 until the chip acknowledges it,
 * the user cancels or the port fails. The button's text doubles as its state: any text but
 * kRecoverDeviceText makes a press a cancel, which the worker notices through g_cancelTests at the
 * top of its next round. On an acknowledgement the worker starts the firmware update and ends;
 * otherwise RecoveryEnd's destructor restores the page.
 */
#include "chiptools/firmware/DeviceRecovery.h"

#include <atomic>

#include "app/shared/AppGlobals.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/common/ReplyReaders.h"
#include "chiptools/firmware/BootloaderLink.h"
#include "chiptools/firmware/FirmwareUpdate.h"
#include "chiptools/firmware/SendUntilAcknowledged.h"
#include "platform/clock.h"
#include "ui/MessageBox.h"
#include "ui/Types.h"

namespace {

std::atomic<bool> g_recoveryRunning{false};

// Every end of the waiting loop gives the button and the bar back, and the other tools.
struct RecoveryEnd {
    explicit RecoveryEnd(FirmwareHost& host) : host_(host) {}
    ~RecoveryEnd() {
        if (!handedOver) {
            host_.SetRecoverButtonText(kRecoverDeviceText);
            host_.SetProgress(0);
            host_.SetOtherToolsEnabled(true, false);
        }
        g_recoveryRunning.store(false);
    }
    FirmwareHost& host_;
    bool handedOver = false;
};

void ReportPortFailure(FirmwareHost& host) {
    g_statusLines.format(16, "ERROR: Failed to open COMM port %d.", g_sxPort.load() + 1);
    host.StatusUpdate();
}

}  // namespace

bool RecoveryRunning() {
    return g_recoveryRunning.load();
}

void OnRecoverDeviceButton(FirmwareHost& host) {
    if (host.RecoverButtonText() != kRecoverDeviceText) {
        g_cancelTests.store(true);
        host.SetRecoverButtonText(kRecoverDeviceText);
        host.SetProgress(0);
        return;
    }
    // A cancelled loop may still be finishing its last request.
    if (RecoveryRunning()) return;
    // Must follow the running check: cleared earlier, it would revive a cancelled loop that has
    // not yet seen the flag.
    g_cancelTests.store(false);
    host.SetRecoverButtonText("Cancel");
    if (ui::messageBox(kRecoveryMessage, "Strixel Recovery Utility", ui::MB_OKCANCEL) != ui::IDOK) {
        host.SetRecoverButtonText(kRecoverDeviceText);
        return;
    }
    // Set before the worker starts, so that a cancel and a quick new press cannot start a second
    // loop ahead of the thread's own store.
    g_recoveryRunning.store(true);
    host.SetOtherToolsEnabled(false, false);
    host.StartWorker([&host] { RecoverDeviceThread(host); });
}

void RecoverDeviceThread(FirmwareHost& host) {
    g_recoveryRunning.store(true);
    RecoveryEnd end(host);

    CloseChipPort();
    platform::sleepMilliseconds(2);
    if (!ReopenChipPort(115200)) {
        ReportPortFailure(host);
        return;
    }
    DiscardChipInput();
    platform::sleepMilliseconds(8);

    const VsdpFrame setMode = vsdpBootSetUpgradeMode();
    const BootReply ack = BootReplyOf(VSDP_BOOT_STATUS_UPGRADE_MODE_SET);
    for (int i = 0;;) {
        if (g_cancelTests.load()) return;
        // Bytes left from an earlier round would otherwise be compared with this request's
        // acknowledgement.
        DiscardChipInput();
        if (!SendToChip(setMode, false)) {
            SetStatusAndUpdate(host, 17, kPortErrorText);
            return;
        }
        platform::sleepMilliseconds(30);
        if (CheckReply(ack.bytes, VSDP_REPLY_BOOT, 0) == 1) {
            host.SetRecoverButtonText(kRecoverDeviceText);
            host.SetProgress(0);
            // The update keeps the other tools disabled until its own end.
            end.handedOver = true;
            host.SetOtherToolsEnabled(true, false);
            host.StartWorker([&host] { FirmwareUpdateThread(host); });
            return;
        }
        if (!ReopenChipPort(115200)) {
            ReportPortFailure(host);
            return;
        }
        // No total is known, so the bar cycles: 97 is shown, then 98 wraps to 0.
        if (i > 97) i = 0;
        host.SetProgress(i);
        platform::sleepMilliseconds(2);
        ++i;
    }
}
