#pragma once
// The application object: runs the main dialog modally; the program ends when it closes.
namespace ui {
class Backend;
}

class CTollbenchApp {
  public:
    // Builds the main dialog, runs it modally and returns false (the program ends then).
    bool InitInstance();
    // The program's start on a backend: makes the calling thread the UI thread, registers the
    // templates and runs InitInstance; returns the exit status.
    int Run(ui::Backend& backend);
};

extern CTollbenchApp theApp;
