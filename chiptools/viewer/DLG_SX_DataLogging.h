#pragma once
// "Data Logging Options" (dialog 236): a form for the viewer's three log switches and names.
// The viewer loads it and reads it back without showing it.
#include <string>

#include "ui/Dialog.h"

class DLG_SX_DataLogging : public ui::Dialog {
  public:
    DLG_SX_DataLogging();

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnRecordAsciiTextFile();
    void OnRecordBinaryFile();
    void OnRecordThirdFile();
    void OnClickedOk();

    // Set by the caller before a run and read after it.
    bool m_textSwitchIn = false;
    bool m_binarySwitchIn = false;
    bool m_thirdSwitchIn = false;
    std::string m_textNameIn;
    std::string m_binaryNameIn;
    std::string m_thirdNameIn;

  private:
    void enableIfPresent(int id, bool on);

    // Exchanged with the controls.
    bool m_textSwitch = false;
    bool m_binarySwitch = false;
    bool m_thirdSwitch = false;
    std::string m_textName;
    std::string m_binaryName;
    std::string m_thirdName;
};
