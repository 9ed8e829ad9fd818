#pragma once
// The command interface (dialog 231): raw chip frames, typed as hexadecimal text or chosen from
// the presets, sent to a serial port of the user's choice, and whatever that port received read
// back as hexadecimal text. It talks to the port alone: no chip connection, no register image.
#include <string>
#include <vector>

#include "ui/Dialog.h"

class DLG_SX_ProtTest : public ui::Dialog {
  public:
    explicit DLG_SX_ProtTest(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    // Lists the ports that open, takes the chip's port and rate where listed, opens the port.
    void FillCommPortList();

    void OnSelchangeCommPort();
    void OnSelchangeBaudRate();
    void OnSelchangePreset();
    void OnSendPreset();
    void OnSendCommand();
    void OnAppendCs();
    void OnReadResponse();

    std::string m_commandText;
    std::string m_responseText = "( No Data Received )";
    std::string m_presetText;
    int m_portIndex = 0;
    int m_baudRate = 115200;
    // Set only by the first opening in FillCommPortList: without it nothing is sent or read.
    bool m_portOpen = false;

  private:
    std::vector<std::string> m_presetHex;  // what each preset sends, in list order
};
