// The one object that holds the core's state, and its reset.
#include <cstdio>

#include "devlib/devcore/core/core.h"

namespace {

// Gives each port record its slot number and COM name, the names counting from 1 so that slot 0 is
// "COM1", both when g_devcore is built and when it is reset.
void clearPorts(StationPort* ports) {
    for (int i = 0; i < DEVCORE_PORTS; ++i) {
        ports[i] = StationPort{};
        ports[i].index = i;
        std::snprintf(ports[i].name, sizeof ports[i].name, "COM%d", i + 1);
    }
}

}  // namespace

DevcoreState::DevcoreState() : records{}, deviceCount(0), classes{}, ports{} {
    clearPorts(ports);
}

DevcoreState g_devcore;

void devcoreResetForTests() {
    // The trace is closed first because the texts, which hold its file, are overwritten below.
    devcoreCloseTrace();
    for (DeviceRecord& r : g_devcore.records) r = DeviceRecord{};
    g_devcore.deviceCount = 0;
    for (ClassList& c : g_devcore.classes) c = ClassList{};
    clearPorts(g_devcore.ports);
    g_devcore.switches = DevcoreSwitches{};
    g_devcore.open = DevcoreOpenSettings{};
    g_devcore.texts = DevcoreTexts{};
    g_devcore.acquisition = DevcoreAcquisitionState{};
    g_devcore.abandonImage = 0;
}
