#pragma once

// The device core: everything the library knows about the tracker devices on the serial ports.
// Its concerns live in files of their own below devlib/devcore/; this header is what the
// application may call. The core's own files share devcore_internal.h.
//
// Conventions: every operation returns DEV_OK (1) on success and 0 on failure, with the reason
// in the last-error text (devcoreLastError); DEV_PENDING (98) when a reply is not complete yet
// and the call is to be repeated; DEV_TIMEOUT (99) when a reply timed out. Time-outs are seconds.
// One thread at a time calls the core.

#include <cstdint>

#include "devlib/devcore/frames.h"
#include "devlib/devcore/guardcodes.h"

constexpr int DEV_OK = 1;
constexpr int DEV_PENDING = 98;
constexpr int DEV_TIMEOUT = 99;

// A device as the application holds it: opaque, handed out by the core, passed back into the
// operation tables. A handle stays readable after the core closes, but every operation then
// refuses it with "No devices available" until the next open.
struct DeviceHandle;

// The composed last-error text: the outer message, ": " and the first inner one (for example
// "Can't get memory with supplied handle: Invalid device handle"); empty when nothing failed
// since the last clear. Asking again returns the same text. At most 199 characters.
const char* devcoreLastError();

// Empties the last-error text.
void devcoreClearError();

// The trace word: 0x01 reply check failures are reported even when reports are off, and each
// failed reply is traced; 0x02 reply time-outs and Bluetooth write failures likewise; 0x10 trace
// lines go to standard output; 0x20 to "serial.log". All clear at start.
unsigned devcoreTraceFlags();
void devcoreSetTraceFlags(unsigned flags);

// Little-endian values of the device data formats: the value's bytes lowest first, and a
// value assembled from bytes given lowest first. On a little-endian host the bytes stay as
// they are.
uint16_t devcoreHostToLe16(uint16_t value);
uint32_t devcoreHostToLe32(uint32_t value);
uint16_t devcoreLe16ToHost(const uint8_t* bytes);
uint32_t devcoreLe32ToHost(const uint8_t* bytes);
float devcoreLeFloatToHost(const uint8_t* bytes);

// Forgets every record, handle, port record, text and switch; closes "serial.log" (tests).
// Ports serutil holds open stay open.
void devcoreResetForTests();
