#pragma once
// The utilities page (dialog 149), the standard mode's base page: tools that need no chosen
// station. Detect Serial Ports, Processor Pass Through and Application Help are here; the
// command interface, the wireless signal test and the Desk Line hub tests join them with the
// device core.
#include "ui/PropertyPage.h"

class TAB_BLANK : public ui::PropertyPage {
  public:
    TAB_BLANK();

    // Counts COM1 to COM30 that open (at 1152 baud, without the port file) and says so.
    void OnDetectSerialPorts();
    void OnProcessorPassThrough();
    void OnApplicationHelp();
};
