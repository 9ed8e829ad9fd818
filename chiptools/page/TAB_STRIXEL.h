#pragma once
// The chip page (dialog 228): finds one Strixel chip on one serial port, keeps the connection in
// the chip globals (chiptools/common/ChipGlobals.h), reports the chip's identity and settings in
// the main dialog's status lines and opens the chip tools. It talks to the chip through the
// serial layer alone and builds every frame itself.
#include <cstdint>
#include <memory>
#include <string>

#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_STRIXEL : public ui::PropertyPage {
  public:
    TAB_STRIXEL();

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    // Button groups. Enabling a hidden button does not show it.
    void EnableDeviceButtons();
    void DisableDeviceButtons();
    // Lists every port that opens; preselects the chosen VSDP station's port.
    void FillCommPortList();

    // Register 255 of the chip: restore the factory defaults / save all registers.
    void RestoreDefaults();
    void SaveRegisters();
    // Reads registers 0-255 into g_sxRegisters and the view copy; true when all were read.
    bool ReadRegisterImage();
    // Reads the registers first when they may have changed; with show, writes the report.
    void ShowConnectionReport(bool show);

    // Handlers, in the order of the page's controls.
    void OnSlowPowerOn();
    void OnGFw();
    void OnLCal();
    void OnRCal();
    void OnSelchangeCommPort();
    void OnSelchangeBaudRate();
    void OnScanAllAddresses();
    void OnSearchAndConnect();
    void OnConnectManually();
    void OnDisconnect();
    void OnRecoverDevice();
    void OnCommandInterface();
    void OnFirmwareUpdate();
    void OnShowRegisters();
    void OnCalibrationUtilities();
    void OnRunSelfDiagnostics();
    void OnSetDeviceRegisters();
    void OnViewSensorData();
    void OnTimer(int id);
    void OnPaint();
    void OnCtlColor(ui::CtlColor& colors);

    // The search workers (started by OnSearchAndConnect): address 0, or addresses 0-7.
    void SearchAndConnectThread();
    void ScanAddressesThread();

    // Bound to the two check boxes.
    int m_slowPowerOn = 0;
    int m_scanAllAddresses = 0;
    // Written by the firmware update and the bootloader test.
    std::string m_firmwareFilePath;
    std::string m_secondTestImageName;

    // Sends WM_APP_STATUS_UPDATE to the main dialog (the parent of the page area).
    void StatusUpdate();
    // Written by the register read.
    std::string m_serialNumberText;
    std::string m_packetTypeText;

  private:
    // The page as the firmware tools see it; made on first use, lives as long as the page.
    class FirmwareHost& firmwareHost();
    std::shared_ptr<class FirmwareHost> m_firmwareHost;

    struct PingTiming {
        int waitMs;
        int extraPings;
    };
    enum class PingResult { Answered, NoEcho, SendFailed };

    void SetStatus(int line, const std::string& text);
    bool NeedsChip();
    void Report() { ShowConnectionReport(true); }
    static PingTiming ManualTiming();
    static PingTiming SearchTiming();
    // The ping sequence on the open port g_sxPort: two pings, the echo, the extra pings.
    PingResult PingChip(uint8_t address, const PingTiming& timing);
    // Accepts the answering port unless the standard mode found stations but none of its VSDP
    // devices is on it; accepting marks the chip connected and discards pending input.
    bool AcceptPort();
    void SearchAddresses(int firstAddress, int lastAddress, bool disableDeviceGroup);
    void ConnectManuallySteps();
    int SelectedBaudRate();
    void SelectBaudRateItem(int baudRate);
};
