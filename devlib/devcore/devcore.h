#pragma once

// The device core: everything the library knows about the tracker devices on the serial ports.
// Its concerns live in folders of their own below devlib/devcore/ (see its README.md); this
// header is what the application may call.
//
// Conventions: every operation returns DEV_OK (1) on success and 0 on failure, with the reason
// in the last-error text (devcoreLastError); DEV_PENDING (98) when a reply is not complete yet
// and the call is to be repeated; DEV_TIMEOUT (99) when a reply timed out. Time-outs are seconds.
// One thread at a time calls the core.

#include <cstdint>

#include "devlib/devcore/acqrecords.h"
#include "devlib/devcore/configrecords.h"
#include "devlib/devcore/frames.h"
#include "devlib/devcore/guardcodes.h"
#include "devlib/devcore/optables.h"
#include "devlib/dsc.h"

constexpr int DEV_OK = 1;
constexpr int DEV_PENDING = 98;
constexpr int DEV_TIMEOUT = 99;

// A device as the application holds it: opaque, handed out by the core, passed back into the
// operation tables. A handle stays readable after the core closes, but every operation then
// refuses it with "No devices available" until the next open.
struct DeviceHandle;

// ---- Finding the stations ----

constexpr int DEVCORE_PORT_STATUS_COUNT = 32;
constexpr int DEVCORE_STATION_COUNT = 160;

// PortStatus codes, one per port slot counted from the first port of the scanned range.
enum DevcorePortStatus {
    PORT_NOT_SCANNED = 0,
    PORT_DEVICES_FOUND = 1,
    PORT_CANNOT_OPEN = 2,
    PORT_LINE_FAILED = 3,  // trigger or power line, a write during the probe, a radio broadcast
    PORT_NOTHING_FOUND = 4,
    PORT_SETUP_FAILED = 5,  // devices found, but a receiver, link, hub or time-base set-up failed
    PORT_SYNC_INPUT = 6,
    PORT_BEYOND_RANGE = 7,
};

// StationStatus codes, indexed by station number.
enum DevcoreStationStatus {
    STATION_NONE = 0,
    STATION_OK = 1,
    STATION_SETUP_FAILED = 2,
    STATION_NO_DESCRIPTOR = 3,
    STATION_BAD_DESCRIPTOR = 4,
    STATION_DEVICE_MISSING = 5,
    STATION_DEVICE_IGNORED = 6,
};

// Open flags.
constexpr unsigned DEVCORE_OPEN_FULL_DETECT = 0x2;
constexpr unsigned DEVCORE_OPEN_NO_WAKE = 0x4;
constexpr unsigned DEVCORE_OPEN_NO_LINK_SEARCH = 0x8;
constexpr unsigned DEVCORE_OPEN_CLEAR_RADIO_CACHE = 0x10;
constexpr unsigned DEVCORE_OPEN_PORT_OPTION = 0x20;
constexpr unsigned DEVCORE_OPEN_REDETECT = 0x80;
constexpr unsigned DEVCORE_OPEN_MORE_SPEEDS = 0x100;
constexpr unsigned DEVCORE_OPEN_EXTRA_SYNC = 0x200;
constexpr unsigned DEVCORE_OPEN_RECEIVERS_SLOW = 0x400;
constexpr unsigned DEVCORE_OPEN_BLUETOOTH_SEARCH = 0x20000;  // timing multiplier 2

// Finds the devices. portOption: -1 every COM port 0..31; -2 the embedded board (ports of
// "hardware.cfg"); 0..31 that port alone (counted from the first port of the range). flags: the
// open flags above; bits 16-23 the timing multiplier of reply time-outs (0 gives 1, at most 50);
// bits 24-31 the ports per unit (0 gives 1 on the board, else 4; at most 4). linkIds: radio link
// IDs ended by 0, or null. portStatus (32) and stationStatus (160) are filled; either may be null.
// 1 when devices were found (on the board: when a port of the range could be opened). An open
// that finds nothing closes everything and returns 0. Fails at once with "Unsupported port option
// specified", "Invalid port number specified", "Full detect not supported when opening single
// port" or "Unable to cancel push mode". Opening a port that is open already returns 1 with the
// status of the previous scan, or with DEVCORE_OPEN_REDETECT finds its devices again in place,
// keeping their handles.
int devcoreOpen(int portOption, unsigned flags, const uint16_t* linkIds, int* portStatus, int* stationStatus);

// Puts pushing devices back to polled mode and device speeds back to 115200, closes every port
// (DTR dropped) and "serial.log". Handles fail "No devices available" afterwards. The result of
// closing "serial.log" (0 when it was not open).
int devcoreCloseAll();

// The status arrays of the last open: PortStatus (32 ints; 7 beyond slot 31) and StationStatus
// (160 ints).
void devcoreGetPortStatus(int* portStatus);
void devcoreGetStationStatus(int* stationStatus);

// Ports in the scanned range.
int devcorePortCount();

// ---- Operation tables ----

// Each fills the caller's table (the count of the class now, then its operations) and returns it.
ImuOps& devcoreGetImuOps(ImuOps& ops);
UrmOps& devcoreGetUrmOps(UrmOps& ops);
JoystickOps& devcoreGetJoystickOps(JoystickOps& ops);
HubOps& devcoreGetHubOps(HubOps& ops);
GenericOps& devcoreGetGenericOps(GenericOps& ops);
SyncOps& devcoreGetSyncOps(SyncOps& ops);
LinkOps& devcoreGetLinkOps(LinkOps& ops);
CameraOps& devcoreGetCameraOps(CameraOps& ops);
PsecOps& devcoreGetPsecOps(PsecOps& ops);
VsdpOps& devcoreGetVsdpOps(VsdpOps& ops);

// Sends the command of n bytes to the device of any handle once (no retries, 0.05 s) and waits
// for its reply of d data bytes into reply. 1 when the reply arrived, else 0 ("Can't issue
// command with supplied handle", "Failed to issue command to %s").
int devcoreIssueCommand(DeviceHandle* handle, const uint8_t* command, int n, uint8_t* reply, int d);

// Drives the trigger line of the extra sync port (open flag 0x200); 1 when there is none.
int devcoreSyncTrigger(int level);

// ---- Beacons ----

// Room the caller's array needs for the beacon IDs of HubOps getBeacons and queryBeacons; more
// fail "Too many beacons requested".
constexpr int DEVCORE_MAX_BEACONS = 3360;

// ---- Errors and trace ----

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
