// Menu option "Show Device Info": reads the chip's identity and settings and prints them.
#pragma once

void showDeviceInfo();
