#pragma once
// The Corrin tracker page (dialog 167), for stations of types 70 to 99.
#include "stations/pages/StationPageBase.h"

class TAB_CORRIN : public StationPageBase {
  public:
    TAB_CORRIN();
};
