#pragma once
// Stands in for the chip page until chiptools/page/TAB_STRIXEL.h exists (see
// app/shell/MainPages.h): an empty page of the chip page's template.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_STRIXEL : public ui::PropertyPage {
  public:
    TAB_STRIXEL() : ui::PropertyPage(IDD_STRIXEL) {}
};
