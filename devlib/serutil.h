#pragma once
// The serial-port layer: COM ports by 0-based index (COM number minus 1), 32 of them.
// Every operation returns 1 on success and 0 on failure and leaves the failure's text in
// serutilLastError and in the library log. An index outside 0..31 fails at once without a text.
// Reads never wait. One thread may read a port while another writes to it.
//
// COM n is the device that platform::comDevicePath names: the entry COMn of the folder in
// VT_COMDIR, else /dev/ttyS0-15 (COM1-16) and /dev/ttyUSB0-15 (COM17-32).

#include <memory>

namespace platform {
class TestLine;
}

// Opens the port at the baud rate (any rate): exclusive, raw 8N1, no flow control, DTR and RTS
// raised, input discarded. With useIni set, vtports.ini decides first: a listed port may be
// moved to another COM number or marked Bluetooth (up to 4 attempts 500 ms apart); a listed
// network address or plain number is refused without a text, and while the file exists an
// unlisted port is refused without a text. Fails with "COM%d already in use", "Failed to open %s
// (%s)" (the device path; "Failed to open COM%d (no device is mapped to this COM number)" when
// the number maps to nothing), "Failed to get state for %s (%s)", "Failed to set state for %s
// (%s)" or "Failed to flush %s (%s)"; a failed open leaves the port closed.
int serutilOpen(int index, int baudRate, int useIni);

// Closes the port (a Bluetooth port pauses 500 ms after). 1 also when it was not open; 0 only
// for a bad index or before the first serutilOpen of the process.
int serutilClose(int index);

// Discards what the driver and the port's buffer hold for input.
// Fails with "Failed to flush %s (%s)" or "serutilRxFlush: COM%d is not open".
int serutilRxFlush(int index);

// Sends length bytes. The data is handed to the driver before the call returns, so the caller
// may reuse its buffer at once. With wait set (ignored on a Bluetooth port), waits up to 200 ms
// for the bytes to go out: "Send failed on %s (%s)" when they have not. Without wait, returns
// when the driver holds them, waiting only while its buffer is full (at most 100 ms plus 10 ms a
// byte, and never more than 2 s; then "Send failed on %s (%s)": the rest is not sent). Fails
// with "serutilSendBuffer: COM%d is not open" or "Write failed on %s (%s)".
int serutilSendBuffer(int index, const void* data, int length, int wait);
// serutilSendBuffer of one byte.
int serutilSendByte(int index, unsigned char byte, int wait);
// Formats up to 999 characters and sends them without waiting.
int serutilPrintf(int index, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Takes one received byte if one is there (got = 1), else got = 0; never waits. 0 without a
// text for a closed port. A read error (the far end hung up) is reported once as "Read failed
// on %s (%s)" and the call returns 1 with no byte; later reads return no byte quietly until
// bytes arrive again.
int serutilReadByte(int index, unsigned char* byte, int* got);
// Takes up to n bytes that are there already; got is the number taken (also when a later byte
// fails). n <= 0 returns 1 with got = 0 without touching the port.
int serutilRead(int index, void* buffer, int n, int* got);
// Waits until one byte arrives (1) or the time-out in seconds passes (0), woken by the port
// rather than spinning. Measured on the monotonic clock, so it works before the library's time
// base is chosen; on a test clock the wait moves the clock (platform/clock.h).
int serutilWaitByte(int index, unsigned char* byte, double timeout);
// Waits in the same way until the text has been received (1) or the time-out passes (0), also
// while other bytes keep coming. The text is found however the bytes before it begin ("AAAB"
// holds "AAB").
int serutilWaitString(int index, const char* text, double timeout);
// Bytes waiting: the driver's input queue plus the unread bytes of the port's buffer.
// Fails with "serutilRxCount failed on %s (%s)" or "serutilRxCount: COM%d is not open".
int serutilRxCount(int index, int* count);
// Discards input and sets the baud rate (nothing when it is the rate in force). Fails with
// "Failed to get state for %s (%s)", "Failed to set control word on %s (%s)" or
// "serutilSetSpeed: COM%d is not open".
int serutilSetSpeed(int index, int baudRate);

// Raise (1) or drop (0) RTS or DTR. Fails with "Error setting %s for %s (%s)" or
// "_setSigState: COM%d is not open". A pseudo-terminal has no lines unless a simulated device
// is its line peer (platform/linepeer.h).
int serutilSetRts(int index, int on);
int serutilSetDtr(int index, int on);
// State of CTS, DSR or carrier detect into on (0/1). Fails with "Error getting %s for %s (%s)"
// or "_getSigState: COM%d is not open".
int serutilGetCts(int index, int* on);
int serutilGetDsr(int index, int* on);
int serutilGetRlsd(int index, int* on);

// Kind of the port: 0 ordinary, 1 USB-UART bridge 10c4:ea60, 2 Bluetooth (from vtports.ini),
// 3 a PCI card of vendor 0x1415 is in the machine, 4 such a card with subsystem tag A94. An open
// port answers the kind found at its open. 0 for a bad index.
int serutilPortKind(int index, int useIni);

// Waits up to seconds for input to arrive on the open port (1 at once when bytes are waiting),
// without spinning: 1 when input is waiting afterwards, else 0 (also for a closed port).
int serutilWaitInput(int index, double seconds);

// Waits up to seconds for the bytes handed to the driver to have left the port (1), else 0 (also
// for a closed port). On an in-process test line, or a pseudo-terminal whose line peer keeps the
// line's time, the bytes leave at the line rate.
int serutilWaitSent(int index, double seconds);

// Binds port index to an in-process test line (platform/testline.h), or unbinds it with null:
// the next serutilOpen of the index opens the line instead of a device, with the line's kind
// and "COMn" in the texts. serutilResetForTests unbinds every port.
void serutilBindTestLine(int index, std::shared_ptr<platform::TestLine> line);

// The last failure's text (at most 499 characters). Safe from any thread; the pointer stays
// valid on the calling thread until its next call.
const char* serutilLastError();

// Closes every port and forgets the table, the kinds and the last error (tests).
void serutilResetForTests();
