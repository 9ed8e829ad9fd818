/*
 * Sets up a tracker page from the shared tracker traits, its own dialog template, family flag and
 * instructions, plus one extra button.
 */
#include "stations/pages/TAB_BRINDLE.h"

#include "app/shared/AppGlobals.h"
#include "res/ResourceIds.h"
#include "stations/pages/TrackerPageTraits.h"

namespace {
constexpr const char* kStaticInstructions =
    "1. Place the sensor on a level surface.\n2. Make sure that the device is upright (S/N is readable, "
    "Z-Axis "
    "perpendicular to the ground).  \n3. Leave device still during tests.";

StationPageBase::Traits brindleTraits() {
    StationPageBase::Traits t = TrackerPageTraits(IDD_BRINDLE, g_familyBrindle, kStaticInstructions);
    // Both entries are needed: the list lets EnableButtons switch the button, and the id makes the
    // base constructor connect its handler.
    t.buttons.push_back(IDC_TRACKER_EXT_BUTTON_BOARD);
    t.buttonBoardId = IDC_TRACKER_EXT_BUTTON_BOARD;
    return t;
}
}  // namespace

TAB_BRINDLE::TAB_BRINDLE() : StationPageBase(brindleTraits()) {}
