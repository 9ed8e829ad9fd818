// Radio device discovery: the partner of a receiver, the transmitters on a channel or with given
// link IDs, and the devices behind them.
#include "devlib/devcore/devcore_internal.h"

int devcoreProbePartner(DeviceRecord*) {
    return 1;
}

int devcoreScanChannels(DeviceRecord*, int, int) {
    return 1;
}

int devcoreFindLinks(DeviceRecord*, const uint16_t*, int, int) {
    return 1;
}
