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
    ShowApplicationError(kText);
}

void ShowApplicationError(const std::string& text) {
    if (!ui::currentContext()) {
        // No windows (a tool run without the UI): the text goes to the error stream instead.
        std::fprintf(stderr, "%s: %s\n", kCaption, text.c_str());
        return;
    }
    ui::messageBox(text, kCaption, ui::MB_OK | ui::MB_ICONERROR);
}

void ApplicationErrorExit() {
    ShowApplicationError();
    ui::exitProcess(1);
}
