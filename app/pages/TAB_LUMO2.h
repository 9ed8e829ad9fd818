#pragma once
// the camera station page; its controls and handlers join with its own work.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_LUMO2 : public ui::PropertyPage {
  public:
    TAB_LUMO2() : ui::PropertyPage(IDD_LUMO2) {}
};
