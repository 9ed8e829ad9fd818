#pragma once
// The Corrin tracker page (dialog 167), for the station types StationPageOfImuType gives it
// (app/shared/StationKinds.h).
#include "stations/pages/StationPageBase.h"

class TAB_CORRIN : public StationPageBase {
  public:
    TAB_CORRIN();
};
