#pragma once
// The register settings (dialog 233): one chip setting at a time, each an acknowledged
// set-register command, and saving all registers or restoring the chip's defaults.
#include <string>

#include "ui/Dialog.h"

class DLG_SX_SetConfig : public ui::Dialog {
  public:
    explicit DLG_SX_SetConfig(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

    void OnSelchangeParameter();
    void FillValueList();
    void OnSelchangeValue();
    void OnSetRegister();
    void OnSaveAllRegisters();
    void OnRestoreAllDefaults();
    void OnCloseButton();
    void OnCtlColor(ui::CtlColor& colors);

    enum Kind { KIND_SET = 0, KIND_SAVE = 1, KIND_RESTORE = 2 };
    // Shows the outcome of an acknowledgement: -1 timeout, -2 wrong byte, 1 success of kind.
    void ShowResult(int ackResult, int kind);
    // Writes register r in the images and, while the port is open, to the chip; returns the
    // acknowledgement (0 when nothing was sent).
    int SetRegisterValue(int r, int v, int kind = KIND_SET);

    std::string m_helpText;
    std::string m_statusText = "Awaiting User Input.";
    int m_status = 0;  // 0 neutral, 1 success, -1 failure
};
