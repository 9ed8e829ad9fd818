#pragma once
// "Test Comments" (dialog 256): free text to store with a factory data run.
#include <string>

#include "ui/Dialog.h"

class DLG_Comments : public ui::Dialog {
  public:
    DLG_Comments();
    ~DLG_Comments() override = default;

    void DoDataExchange(ui::DataExchange& dx) override;
    void OnClickedOk();

    std::string m_comment;  // bound to the edit
    std::string m_result;   // the comment once OK was pressed; empty otherwise
};
