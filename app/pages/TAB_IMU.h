#pragma once
// the IMU station page; its controls and handlers join with its own work.
#include "res/ResourceIds.h"
#include "ui/PropertyPage.h"

class TAB_IMU : public ui::PropertyPage {
  public:
    TAB_IMU() : ui::PropertyPage(IDD_IMU) {}
};
