#pragma once
// The six pages the main dialog holds.
#include "cameratools/TAB_LUMO2.h"
#include "chiptools/page/TAB_STRIXEL.h"
#include "stations/pages/TAB_BRINDLE.h"
#include "stations/pages/TAB_CORRIN.h"
#include "stations/pages/TAB_IMU.h"
#include "stations/utilities/TAB_BLANK.h"
