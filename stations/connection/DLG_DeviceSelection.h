#pragma once
// The station chooser (dialog 219 "Device Selection"): one row per IMU, then per camera, then
// per VSDP device of the last search. OK tells the parent window (the main dialog) the choice
// with WM_APP_STATION_SELECTED, the device's index within its class in lParam, after setting
// g_selectedClass; with no row selected OK only closes.
#include "ui/Dialog.h"

class DLG_DeviceSelection : public ui::Dialog {
  public:
    explicit DLG_DeviceSelection(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnSelectOk();
};
