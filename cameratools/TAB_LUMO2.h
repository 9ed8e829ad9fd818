#pragma once
// The camera station page: an empty page of its template.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_LUMO2 : public ui::PropertyPage {
  public:
    TAB_LUMO2() : ui::PropertyPage(IDD_LUMO2) {}
};
