#pragma once
// The dialog templates of Tollbench, one file per dialog in res/dialogs/.
#include <string>

#include "ui/Template.h"

namespace res {

// Registers every template below with the window layer (idempotent). Call once before the
// first dialog is created: the program's start does, and so must a test's fixture.
void registerAll();

ui::DialogTemplate mainDialog();       // 102
ui::DialogTemplate blankPage();        // 149
ui::DialogTemplate lumo2Page();        // 148
ui::DialogTemplate strixelPage();      // 228
ui::DialogTemplate imuPage();          // 169
ui::DialogTemplate corrinPage();       // 167
ui::DialogTemplate brindlePage();      // 185
ui::DialogTemplate sxProtTest();       // 231
ui::DialogTemplate configRegisters();  // 232
ui::DialogTemplate sxSetConfig();      // 233
ui::DialogTemplate sxExtCal();         // 240
ui::DialogTemplate bootloaderTest();   // 238

ui::DialogTemplate imageViewer();      // 143
ui::DialogTemplate imageNoiseTests();  // 139
ui::DialogTemplate imagerRegisters();  // 141
ui::DialogTemplate lumo2Focus();       // 147

ui::DialogTemplate serialViewer();   // 229
ui::DialogTemplate sxDataLogging();  // 236
ui::DialogTemplate comments();       // 256

ui::DialogTemplate inertialResponse();  // 163
ui::DialogTemplate joystick();          // 187
ui::DialogTemplate extButtonBoard();    // 227
ui::DialogTemplate micLife();           // 183
ui::DialogTemplate latency();           // 168
ui::DialogTemplate passThru();          // 237
ui::DialogTemplate deviceSelection();  // 219

// The frame of a page that lives inside the main dialog's page area: size in dialog units, the
// pages' font, no caption. A page's file adds its controls to it.
ui::DialogTemplate childPage(int id, int cx, int cy, const std::string& fontName = "Arial");

// The string table; empty for an id it does not hold.
std::string loadString(int id);

}  // namespace res
