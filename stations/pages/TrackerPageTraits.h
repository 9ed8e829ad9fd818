#pragma once
// What the two tracker pages (Corrin and Brindle) share: their buttons, their timers, their
// instruction and warning texts. Their self tests set the page's family flag; Joystick
// Functionality is on only for a station with a joystick.
#include <atomic>

#include "stations/pages/StationPageBase.h"

StationPageBase::Traits TrackerPageTraits(int templateId, std::atomic<bool>& familyFlag,
                                          const char* staticInstructions);
