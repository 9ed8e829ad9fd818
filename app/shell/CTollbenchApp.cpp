/*
 * Runs the whole program as one modal dialog, between installing the UI context and removing it.
 */
#include "app/shell/CTollbenchApp.h"

#include "app/shell/DLG_tollbenchDlg.h"
#include "res/Templates.h"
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
    // Workers can outlast the dialog, so they are joined while the context still exists.
    context.joinWorkers();
    ui::installContext(nullptr);
    return 0;
}
