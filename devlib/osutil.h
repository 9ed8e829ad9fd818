#pragma once
// Small platform services of the device library: byte tests, file size, the one process-wide
// file search, the hardware probes behind COM ports, byte copies and the library log.

// 1 for '0'..'9', else 0.
int osutilIsDigit(int c);
// 1 for 'a'..'z' or 'A'..'Z', else 0 (bytes 128..255 give 0).
int osutilIsAlpha(int c);
// 1 for 'a'..'z', else 0.
int osutilIsLower(int c);

// Size in bytes of the file at path; 0 when it cannot be opened as a file (so an empty file
// and a missing one look alike). A link is followed; a FIFO, a device or a folder gives 0
// without waiting.
long long osutilFileSize(const char* path);

// The process-wide file search. One search at a time: fileFindFirst while one is open prints
// "Nested fileFind operations not supported\n" to standard output and returns null. Names
// match case-insensitively; the pattern's last component may hold '*' and '?'.
struct FileFindRecord;
// Starts the search; the record holding the first match, or null when nothing matches (the
// search is then free again) or a search is open already.
FileFindRecord* fileFindFirst(const char* pattern);
// Nonzero when a further match was found (the record now holds it), 0 at the end.
int fileFindNext(FileFindRecord* record);
// File name (without folder) of the current match.
const char* fileFindName(FileFindRecord* record);
// Ends the search and frees the record; 1 when it was open, else 0.
int fileFindClose(FileFindRecord* record);

// 1 when COM comNumber (1-based) is a port of the USB-UART bridge 10c4:ea60, else 0 (also on
// any failure).
int osutilIsUsbUartPort(int comNumber);
// 1 when a started PCI device of the vendor is present (with a non-zero subsystem tag, one whose
// subsystem field ends in the tag's hexadecimal digits), else 0. Says nothing about ports.
int osutilHasPciDevice(unsigned vendorId, unsigned subsystemTag);

// Copies count bytes from source to destination.
void osutilCopyBytes(const void* source, void* destination, int count);
// Copy 2 or 4 bytes unchanged.
void osutilCopy2(const void* source, void* destination);
void osutilCopy4(const void* source, void* destination);
// Writes the count bytes of source to destination in reverse order; the two may be the same
// buffer. A count of 0 or less does nothing.
void osutilReverseBytes(const void* source, void* destination, int count);

// Appends one line to "vtcore.log" in the current folder: "[%09.3lf]" of timeutilNow, a blank
// and the text (cut at 2047 characters; a line feed is added to a line of 2 to 2046 characters
// that lacks one). The run's first message starts the file afresh; later ones are dropped once
// the file holds 52,428,800 bytes. Off while the environment variable VT_NOLOG exists, with any
// value. A line break inside the text starts a new line with its own time prefix. Lines from
// several threads never mix. Reports nothing: a message that cannot be written is lost (a full
// disk, or a link, FIFO or folder in the log's place, which is neither written through nor
// waited on); the next message tries again.
void osutilLog(const char* text);

// Closes an open file search and makes the next log message start the file afresh (tests).
void osutilResetForTests();
