// The tool buttons: each checks the connection where it needs the chip, reports, and runs its
// tool's dialog modally.
#include "chiptools/common/ChipGlobals.h"
#include "chiptools/extcal/DLG_SX_ExtCal.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/prottest/DLG_SX_ProtTest.h"
#include "chiptools/registers/DLG_ConfigRegisters.h"
#include "chiptools/setconfig/DLG_SX_SetConfig.h"
#include "chiptools/viewer/DLG_SerialViewer.h"

void TAB_STRIXEL::OnShowRegisters() {
    if (!NeedsChip()) return;
    g_sxRegistersChanged = true;
    Report();
    if (g_sxRegisterView[VSDP_REG_DEVICE_TYPE] != VSDP_DEVICE_TYPE_CHIP) return;
    DLG_ConfigRegisters dialog(this);
    dialog.doModal();
}

void TAB_STRIXEL::OnCalibrationUtilities() {
    if (!NeedsChip()) return;
    Report();
    {
        DLG_SX_ExtCal dialog(this);
        dialog.doModal();
    }
    if (g_sxRegistersChanged) Report();
}

void TAB_STRIXEL::OnViewSensorData() {
    if (!NeedsChip()) return;
    Report();
    if (g_sxRegisterView[VSDP_REG_DEVICE_TYPE] != VSDP_DEVICE_TYPE_CHIP) return;
    DLG_SerialViewer dialog;
    dialog.doModal();
}

void TAB_STRIXEL::OnCommandInterface() {
    {
        DLG_SX_ProtTest dialog(this);
        dialog.doModal();
    }
    ConnectManuallySteps();
    if (g_sxPortOpen) Report();
}

void TAB_STRIXEL::OnSetDeviceRegisters() {
    if (!NeedsChip()) return;
    const int baudBefore = g_sxBaudRate;
    {
        DLG_SX_SetConfig dialog(this);
        dialog.doModal();
    }
    // Follow a new chip speed in the list without re-running its change handler.
    if (g_sxBaudRate != baudBefore) SelectBaudRateItem(g_sxBaudRate);
    Report();
}

void TAB_STRIXEL::OnGFw() {
    // The button stays hidden; its worker has nothing to do.
    startWorker([] {});
}
