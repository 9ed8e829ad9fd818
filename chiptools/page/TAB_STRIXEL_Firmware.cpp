// Firmware update, device recovery and the calibration-block buttons: thin handlers over the
// firmware tools, with the page as their host.
#include <map>
#include <mutex>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/firmware/BootloaderTest.h"
#include "chiptools/firmware/CalBlockTransfer.h"
#include "chiptools/firmware/DeviceRecovery.h"
#include "chiptools/firmware/FirmwareHost.h"
#include "chiptools/firmware/FirmwareUpdate.h"
#include "chiptools/page/TAB_STRIXEL.h"

namespace {

// The page's tools that use the chip's port, besides Recover Device.
constexpr int kPortTools[] = {IDC_SX_SEARCH_AND_CONNECT,
                              IDC_SX_CONNECT_MANUALLY,
                              IDC_SX_DISCONNECT,
                              IDC_SX_COMMAND_INTERFACE,
                              IDC_SX_FIRMWARE_UPDATE,
                              IDC_SX_SHOW_REGISTERS,
                              IDC_SX_CALIBRATION_UTILITIES,
                              IDC_SX_RUN_SELF_DIAGNOSTICS,
                              IDC_SX_SET_DEVICE_REGISTERS,
                              IDC_SX_VIEW_SENSOR_DATA,
                              IDC_SX_LCAL,
                              IDC_SX_RCAL};

// Lets the firmware tools drive the page through the FirmwareHost interface without knowing the
// page class. It holds a reference to the page and to its two file name members, so it must not
// outlive the page.
class PageFirmwareHost : public FirmwareHost {
  public:
    explicit PageFirmwareHost(TAB_STRIXEL& page) : page_(page) {}

    void StatusUpdate() override { page_.StatusUpdate(); }
    void SetProgress(int position) override { page_.progress(IDC_SX_PROGRESS).setPos(position); }
    std::string RecoverButtonText() override { return page_.control(IDC_SX_RECOVER_DEVICE).text(); }
    void SetRecoverButtonText(const std::string& text) override {
        page_.control(IDC_SX_RECOVER_DEVICE).setText(text);
    }
    // Disabling records each control's state and enabling puts that state back, so a button that
    // was already off stays off afterwards. The calls must alternate: a second disable in a row
    // would record the controls as off. The lock keeps calls from different threads from mixing
    // their records.
    void SetOtherToolsEnabled(bool enabled, bool includingRecover) override {
        std::lock_guard<std::mutex> lock(m_);
        auto apply = [&](int id) {
            auto& control = page_.control(id);
            if (!enabled) {
                wasEnabled_[id] = control.isEnabled();
                control.enable(false);
            } else if (auto it = wasEnabled_.find(id); it != wasEnabled_.end()) {
                control.enable(it->second);
                wasEnabled_.erase(it);
            }
        };
        for (int id : kPortTools) apply(id);
        if (includingRecover) apply(IDC_SX_RECOVER_DEVICE);
    }
    void StartWorker(std::function<void()> fn) override { page_.startWorker(std::move(fn)); }
    std::string& FirmwareFilePath() override { return page_.m_firmwareFilePath; }
    std::string& SecondTestImageName() override { return page_.m_secondTestImageName; }

  private:
    TAB_STRIXEL& page_;
    std::mutex m_;
    // Holds entries only between a disable and the matching enable.
    std::map<int, bool> wasEnabled_;
};

}  // namespace

// The header only declares FirmwareHost, and a shared_ptr member can be destroyed with the type
// incomplete, which a unique_ptr could not.
FirmwareHost& TAB_STRIXEL::firmwareHost() {
    if (!m_firmwareHost) m_firmwareHost = std::make_shared<PageFirmwareHost>(*this);
    return *m_firmwareHost;
}

void TAB_STRIXEL::OnFirmwareUpdate() {
    // An update can change what the chip reports, so the next report reads the registers again.
    g_sxRegistersChanged = true;
    // Must run before the workers start and before the activation check below, so that both see
    // the state after the reset.
    ResetBootloaderTest();
    FirmwareHost& host = firmwareHost();
    // The worker holds a reference to the host, which lives as long as the page, so the page has
    // to outlast the worker.
    startWorker([&host] { FirmwareUpdateThread(host); });
    if (BootloaderTestActivated()) startWorker([&host] { BootloaderTestThread(host); });
}

void TAB_STRIXEL::OnRecoverDevice() {
    OnRecoverDeviceButton(firmwareHost());
}

// Copies from a file to the chip; OnRCal goes the other way. Both use the same host as the update
// and the recovery.
void TAB_STRIXEL::OnLCal() {
    WriteCalBlocksFromFile(firmwareHost());
}

void TAB_STRIXEL::OnRCal() {
    ReadCalBlocksToFile(firmwareHost());
}
