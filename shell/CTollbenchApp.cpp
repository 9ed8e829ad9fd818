/*
 * Runs the program as one modal dialog inside a UI context that is installed before the templates
 * are registered.
 */
#include "shell/CTollbenchApp.h"

#include "res/Templates.h"
#include "shell/DLG_tollbenchDlg.h"
#include "ui/Context.h"
#include "ui/MessageBox.h"

CTollbenchApp theApp;

bool CTollbenchApp::InitInstance() {
    DLG_tollbenchDlg dlg;
    dlg.doModal();
    return false;
}

int CTollbenchApp::Run(ui::Backend& backend) {
    ui::Context context(backend);
    ui::installContext(&context);
    res::registerAll();
    ui::setApplicationTitle("Tollbench");
    InitInstance();
    // Workers must finish while the context is still installed.
    context.joinWorkers();
    ui::installContext(nullptr);
    return 0;
}
