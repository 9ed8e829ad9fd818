#pragma once
// An empty modal dialog of a tool's template, standing in until the tool itself is built.
#include "ui/Dialog.h"

class PlaceholderDialog : public ui::Dialog {
  public:
    PlaceholderDialog(int templateId, ui::Window* parent) : ui::Dialog(templateId, parent) {}
};
