#pragma once
// The chip tools' dialogs that the page's buttons open, each run modally on the caller's stack.
// Each is defined in a file of its own (RunXxxDialog.cpp), so a tool joins the page by changing
// that one file. Each returns the dialog's result.
class TAB_STRIXEL;

int RunConfigRegistersDialog(TAB_STRIXEL& page);  // "Show Registers"
int RunExtCalDialog(TAB_STRIXEL& page);           // "Calibration Utilities"
int RunSerialViewerDialog(TAB_STRIXEL& page);     // "View Sensor Data"
int RunProtTestDialog(TAB_STRIXEL& page);         // "Command Interface"
int RunSetConfigDialog(TAB_STRIXEL& page);        // "Set Device Registers"
