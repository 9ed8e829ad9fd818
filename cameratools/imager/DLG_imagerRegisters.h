#pragma once
// The imager register view (dialog 141): reads 27 registers of the first camera's image sensor
// when it opens and on "Read Values" (also Escape and the close box), and shows each in hex.
// It writes nothing to the camera. Only "Close Window" (1) and Enter close it.
#include <array>
#include <string>

#include "cameratools/imager/ImagerRegister.h"
#include "ui/Dialog.h"

class DLG_imagerRegisters : public ui::Dialog {
  public:
    explicit DLG_imagerRegisters(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
    void OnReadValues();

    std::array<ImagerRegister, kImagerRegisterCount> m_registers = ImagerRegisterTable();
    std::array<std::string, kImagerRegisterCount> m_texts;
};
