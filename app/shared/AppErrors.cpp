#include "app/shared/AppErrors.h"

#include <cstdio>

#include "ui/Context.h"
#include "ui/MessageBox.h"

namespace {
constexpr const char* kCaption = "Application Error";
constexpr const char* kText =
    "ERROR: Application Directory or File Structure Not Valid.\nReinstalling the application should fix the "
    "problem.";
}  // namespace

void ShowApplicationError() {
    if (!ui::currentContext()) {
        // No windows (a tool run without the UI): the text goes to the error stream instead.
        std::fprintf(stderr, "%s: %s\n", kCaption, kText);
        return;
    }
    ui::messageBox(kText, kCaption, ui::MB_OK | ui::MB_ICONERROR);
}

void ApplicationErrorExit() {
    ShowApplicationError();
    ui::exitProcess(1);
}
