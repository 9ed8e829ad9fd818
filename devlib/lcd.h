// Front end of the front-panel LCD driver table. Until a driver is installed every operation
// prints "LCD: Driver not initialized" and fails, and the configuration says there is no LCD.
#pragma once

// Configuration of the installed LCD: present (-1 none), three driver values, the number of
// columns, and two more driver values.
struct LcdConfig {
    int present;
    int value2;
    int value3;
    int columns;
    int value5;
    int value6;
    int value7;
};

// The seven operations of an LCD driver; each returns 1 on success. Only putChar, putText and
// moveTo are called by the library; the spare slots belong to a driver's own use.
struct LcdDriver {
    int (*putChar)(int character);
    int (*spare2)(int value);
    int (*putText)(const char* text);
    int (*moveTo)(int column, int line);
    int (*spare5)(int value);
    int (*spare6)(int value);
    int (*spare7)(int value);
};

// Copies the LCD configuration record into config. 1.
int lcdGetConfig(LcdConfig* config);

// Writes one character through the driver's first operation.
int lcdPutChar(int character);

// Moves the cursor through the driver's fourth operation.
int lcdMoveTo(int column, int line);

// Moves to column 1 of line, writes text and pads the line with blanks up to the number of
// columns; stops at the first operation that does not return 1 and returns its result, else 1.
int lcdPrintLine(const char* text, int line);

// Installs a driver and its configuration; null restores the "not initialized" defaults.
void lcdInstallDriver(const LcdDriver* driver, const LcdConfig* config);
