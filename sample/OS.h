// Thin operating-system layer of sxk_sample: serial ports, clock, keyboard and console.
// One implementation per system (OS_Linux.cpp, OS_Windows.cpp); the chip interface and the
// menu program reach the machine only through these calls. Every call that can fail prints
// its own message through osErrorDisplay and returns 0; success is 1.
#pragma once

// Number of serial ports the layer knows: index 0-31 (Windows COM1-COM32;
// Linux ttyS0-15 for 0-15 and ttyUSB0-15 for 16-31).
constexpr int OS_COM_PORT_COUNT = 32;

// Prints msg and a line break (Linux: then an empty line); a null msg prints
// "Unknown error occurred". Returns 1.
int osErrorDisplay(const char* msg);

// Opens port n for reading and writing, non-blocking, after closing any earlier open of it.
// Returns 0 without a message when the port does not exist or is busy, so a search can
// pass over it; a device path too long for the layer (Linux, SXK_DEV_DIR) is said once.
int osComPortOpen(int n);

// Closes port n when it is open. Returns 1 (0 only for an index out of range).
int osComPortClose(int n);

// Sets raw 8N1 at the given rate in both directions and discards pending input.
int osComPortSetRate(int n, int rate);

// 1 when the host port can run at this rate, checked without changing the port, so a
// caller can refuse a rate before it asks the device to switch to it.
int osComPortRateUsable(int n, int rate);

// Discards received, unread input.
int osComPortFlush(int n);

// Reads what is waiting, up to count bytes, into buf; *got receives the count read, also
// on failure. Never waits: nothing waiting gives 1 with *got = 0.
int osComPortRead(int n, void* buf, int count, int* got);

// Writes len bytes.
int osComPortWrite(int n, const void* data, int len);

// Milliseconds since the first call, from a clock that never steps back.
unsigned int osTimeGet();

// osTimeGet() - t; when the clock is below t, the clock value itself.
unsigned int osTimeGetElapsed(unsigned int t);

// Sleeps ms milliseconds. Returns 1.
int osTimeWait(int ms);

// 1 when a key was pressed. Linux consumes the key; Windows leaves it in the console input.
int osKbhit();

// Discards what was typed at the keyboard and not read yet (keys pressed while the program
// was busy). Input that is not a keyboard (a pipe or a file) is a script and is kept.
void osInputDiscard();

// Puts the cursor at the top left of the screen.
void osConsoleHome();

// Clears the screen and puts the cursor at the top left.
void osConsoleClear();

// Gives the keyboard back its line mode (echo, line editing, signals) if the key poll
// changed it. Safe to call at any time and more than once; the program calls it on every
// way out.
void osConsoleRestore();
