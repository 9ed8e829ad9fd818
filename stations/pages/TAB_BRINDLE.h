#pragma once
// The Brindle tracker page (dialog 185), for stations of types 100 to 129; unlike the Corrin
// page it has the Extended Button Board, and its status text and progress bar stay hidden.
#include "stations/pages/StationPageBase.h"

class TAB_BRINDLE : public StationPageBase {
  public:
    TAB_BRINDLE();
};
