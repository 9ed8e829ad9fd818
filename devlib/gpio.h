// GPIO back end of the embedded board: sets up the board's pins through the Linux sysfs GPIO
// interface, drives its output lines and reads its hardware-ID inputs. It works only on a board
// that hardware.cfg declares (sdpHardware 2); elsewhere every operation answers "Not supported".
#pragma once

#include <cstdint>
#include <cstdio>

// One pin: its bit in the operations' masks, pin-mux name and mode, GPIO number, and for an
// output the value file held open and the value last written.
struct GpioPin {
    uint32_t mask;
    const char* pinName;  // empty: the entry is skipped
    unsigned mode;
    int gpio;
    FILE* valueFile;
    int value;
};

// Sets up the board's pins once: 1 on success (also when open already); 0 with "Not supported"
// when the board is not declared, or when the hardware ID cannot be read or the initial outputs
// cannot be set. A pin that fails to set up leaves its text as the last error and in the log.
int gpioOpen();

// Sets up count pins as outputs or inputs (pin mux, export, direction, and for an output its
// value file, written with its current value). 1 when every pin succeeded; the rest are set up
// even after a failure.
int gpioSetupPins(GpioPin* pins, int count, int output);

// Writes each open output pin in mask: 1 when its bit in values is set, else 0, only when that
// differs from what it holds. 1, or 0 with "Not supported", "GPIO interface not open" or
// "Failed to access GPIO output".
int gpioSetOutputs(uint32_t mask, uint32_t values);

// Reads the hardware-ID pins in mask into bits (cleared first; a pin's bit is set when it reads
// non-zero). 1, or 0 with "Not supported", "GPIO interface not open", "Failed to access GPIO
// input" or "Failed to read GPIO".
int gpioReadInputs(uint32_t mask, uint32_t* bits);

// For operations the board does not offer: "Not supported" and 0.
int gpioNotSupported();

// 1 when hardware.cfg declares the embedded board (sdpHardware 2); read once, then remembered.
int gpioIsAvailable();

// The last error text (empty before the first).
const char* gpioLastError();

// Moves the sysfs root ("/sys" by default) to a folder of the test's own.
void gpioSetSysfsRoot(const char* root);

// Closes the value files and forgets the open state, the board answer and the last error (tests).
void gpioResetForTests();
