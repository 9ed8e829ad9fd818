#pragma once
// the Brindle tracker page; its controls and handlers join with its own work.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_BRINDLE : public ui::PropertyPage {
  public:
    TAB_BRINDLE() : ui::PropertyPage(IDD_BRINDLE) {}
};
