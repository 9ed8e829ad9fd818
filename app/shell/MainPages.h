#pragma once
// The six pages the main dialog holds. The chip page comes from the chip tools once they have
// it; until then an empty page of its template stands in.
#include "app/pages/TAB_BLANK.h"
#include "app/pages/TAB_BRINDLE.h"
#include "app/pages/TAB_CORRIN.h"
#include "app/pages/TAB_IMU.h"
#include "app/pages/TAB_LUMO2.h"

#if __has_include("chiptools/page/TAB_STRIXEL.h")
#include "chiptools/page/TAB_STRIXEL.h"
#else
#include "app/pages/StrixelPagePlaceholder.h"
#endif
