// The tool buttons: each checks the connection where it needs the chip, reports, and opens its
// tool's dialog.
#include "app/shared/StatusLines.h"
#include "chiptools/common/chipglobals.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "chiptools/page/ToolDialogs.h"

void TAB_STRIXEL::OnShowRegisters() {
    if (!NeedsChip()) return;
    g_sxRegistersChanged = true;
    Report();
    if (g_sxRegisterView[VSDP_REG_DEVICE_TYPE] == VSDP_DEVICE_TYPE_CHIP) RunConfigRegistersDialog(*this);
}

void TAB_STRIXEL::OnCalibrationUtilities() {
    if (!NeedsChip()) return;
    Report();
    RunExtCalDialog(*this);
    if (g_sxRegistersChanged) Report();
}

void TAB_STRIXEL::OnViewSensorData() {
    if (!NeedsChip()) return;
    Report();
    if (g_sxRegisterView[VSDP_REG_DEVICE_TYPE] == VSDP_DEVICE_TYPE_CHIP) RunSerialViewerDialog(*this);
}

void TAB_STRIXEL::OnCommandInterface() {
    RunProtTestDialog(*this);
    ConnectManuallySteps();
    if (g_sxPortOpen) Report();
}

void TAB_STRIXEL::OnSetDeviceRegisters() {
    if (!NeedsChip()) return;
    const int baudBefore = g_sxBaudRate;
    RunSetConfigDialog(*this);
    // Follow a new chip speed in the list without re-running its change handler.
    if (g_sxBaudRate != baudBefore) SelectBaudRateItem(g_sxBaudRate);
    Report();
}

void TAB_STRIXEL::OnGFw() {
    // The button stays hidden; its worker has nothing to do.
    startWorker([] {});
}
