#pragma once
// The IMU station page: an empty page of its template.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_IMU : public ui::PropertyPage {
  public:
    TAB_IMU() : ui::PropertyPage(IDD_IMU) {}
};
