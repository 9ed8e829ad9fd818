/*
 * Configures the shared tracker page with its own template, family flag and static test text;
 * buttonBoardId stays 0, so no button board handler is connected.
 */
#include "stations/pages/TAB_CORRIN.h"

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "stations/pages/TrackerPageTraits.h"

namespace {
constexpr const char* kStaticInstructions =
    "1. Place the sensor on a level surface.\n2. Make sure that the device is upright (S/N is readable, "
    "Z-Axis "
    "perpendicular to the ground).  \n3. Leave sensor still during tests.";
}

TAB_CORRIN::TAB_CORRIN()
    : StationPageBase(TrackerPageTraits(IDD_CORRIN, g_familyCorrin, kStaticInstructions)) {}
