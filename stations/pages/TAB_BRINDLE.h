#pragma once
// The Brindle tracker page (dialog 185), for the station types StationPageOfImuType gives it
// (app/shared/StationKinds.h); unlike the Corrin page it has the Extended Button Board, and its
// status text and progress bar stay hidden.
#include "stations/pages/StationPageBase.h"

class TAB_BRINDLE : public StationPageBase {
  public:
    TAB_BRINDLE();
};
