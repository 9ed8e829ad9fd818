// Firmware update, device recovery and the calibration-block buttons.
#include "chiptools/page/TAB_STRIXEL.h"

void TAB_STRIXEL::OnFirmwareUpdate() {}

void TAB_STRIXEL::OnRecoverDevice() {}

void TAB_STRIXEL::OnLCal() {}

void TAB_STRIXEL::OnRCal() {}
