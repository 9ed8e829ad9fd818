#pragma once
// the utilities page (standard mode's base page); its controls and handlers join with its own work.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_BLANK : public ui::PropertyPage {
  public:
    TAB_BLANK() : ui::PropertyPage(IDD_BLANK) {}
};
