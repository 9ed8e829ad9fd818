/*
 * Reads each register in the table from the first camera, keeps the values in m_registers and
 * shows them as hex texts, on opening and again on request.
 */
#include "cameratools/imager/DLG_imagerRegisters.h"

#include "cameratools/camera/CameraStation.h"
#include "res/ResourceIds.h"

DLG_imagerRegisters::DLG_imagerRegisters(ui::Window* parent) : ui::Dialog(IDD_IMAGER_REGISTERS, parent) {
    onCommand(IDC_IR_READ_VALUES, &DLG_imagerRegisters::OnReadValues);
}

void DLG_imagerRegisters::DoDataExchange(ui::DataExchange& dx) {
    for (int row = 0; row < kImagerRegisterCount; ++row) dx.text(kImagerRegisterEditIds[row], m_texts[row]);
}

bool DLG_imagerRegisters::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    for (ImagerRegister& r : m_registers) {
        // The buffer is low byte first: 0x1234 is held as 0x34, 0x12 and put together again the
        // same way after a good read.
        uint8_t bytes[2] = {static_cast<uint8_t>(r.value & 0xFF), static_cast<uint8_t>(r.value >> 8)};
        // A failed read leaves the value the row had.
        if (g_cameraOps.getMemory &&
            g_cameraOps.getMemory(FirstCameraHandle(), ImagerRegisterAddress(r.number), 2, bytes) == DEV_OK)
            r.value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    for (int row = 0; row < kImagerRegisterCount; ++row)
        m_texts[row] = ImagerRegisterText(m_registers[row].value);
    updateData(false);
    return true;
}

void DLG_imagerRegisters::OnReadValues() {
    // Repeats the opening steps, so every row is read afresh and anything typed into the edits is
    // overwritten.
    OnInitDialog();
}

void DLG_imagerRegisters::OnOK() {
    ui::Dialog::OnOK();
}
