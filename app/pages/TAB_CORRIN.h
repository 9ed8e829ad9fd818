#pragma once
// the Corrin tracker page; its controls and handlers join with its own work.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_CORRIN : public ui::PropertyPage {
  public:
    TAB_CORRIN() : ui::PropertyPage(IDD_CORRIN) {}
};
