#pragma once
// The utilities page, the standard mode's base page: an empty page of its template.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_BLANK : public ui::PropertyPage {
  public:
    TAB_BLANK() : ui::PropertyPage(IDD_BLANK) {}
};
