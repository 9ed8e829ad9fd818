#pragma once
// The processor pass-through (dialog 237): tells a tracking processor on one of the PC's serial
// ports to pass one of its own ports (1 to 8) through, with the command "MPortAccess<n>\r\n".
// It speaks to the port directly and stays open for another command until Close.
#include <string>

#include "ui/Dialog.h"

class DLG_Pass_Thru : public ui::Dialog {
  public:
    static constexpr int kBaudRate = 115200;
    // What Set Mode gives the processor before the port is closed again.
    static constexpr int kAfterSendMs = 250;

    explicit DLG_Pass_Thru(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnSelchangePcPort();
    void OnSelchangeProcessorPort();
    // Opens the PC port, sends the command without waiting, gives the processor 250 ms and
    // closes the port. Without a port listed it opens nothing and shows the open error.
    void OnSetMode();

    std::string m_commandText;
    int m_pcPort = -1;  // 0-based; -1 while no port is listed
    int m_baudRate = kBaudRate;
    int m_processorPort = 1;

  private:
    void FillPcPortList();
};
