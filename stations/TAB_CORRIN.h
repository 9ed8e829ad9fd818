#pragma once
// The Corrin tracker page: an empty page of its template.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_CORRIN : public ui::PropertyPage {
  public:
    TAB_CORRIN() : ui::PropertyPage(IDD_CORRIN) {}
};
