// Wireless recovery: bringing pushing devices back after their link broke, and the Bluetooth
// module's fast mode.
#include "devlib/devcore/devcore_internal.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr double kCommandModeWait = 0.6;
constexpr double kBeforeFastMode = 0.05;

}  // namespace

void devcoreBluetoothFastMode(int portIndex) {
    if (!serutilSendBuffer(portIndex, "$$$", 3, 0)) return;
    if (!serutilWaitString(portIndex, "CMD", kCommandModeWait)) return;
    timeutilSleep(kBeforeFastMode);
    serutilSendBuffer(portIndex, "F,1\r", 4, 0);
}
