// Error texts of the descriptor parser (private to dsc).
#pragma once

// Formats the message into the module's text (adding a line feed), logs it and returns 0.
int dscFail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Decodes one device-info item of the device type into info; 0 (with its message) when the item
// is too short for what it carries.
int dscDecodeItem(const uint8_t* item, int length, int deviceType, int attachment, void* info);

// Clears the fields the section is about to give (before its items are read).
void dscClearInfo(int deviceType, void* info);
