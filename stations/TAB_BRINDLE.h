#pragma once
// The Brindle tracker page: an empty page of its template.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_BRINDLE : public ui::PropertyPage {
  public:
    TAB_BRINDLE() : ui::PropertyPage(IDD_BRINDLE) {}
};
