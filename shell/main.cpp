// The tollbench program: the application on the live Qt windows.
#include <QApplication>

#include "shell/CTollbenchApp.h"
#include "ui/qt/QtBackend.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    ui::qt::QtBackend backend;
    return theApp.Run(backend);
}
