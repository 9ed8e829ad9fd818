#pragma once
// The core's common ground: the device record, the kinds, the state (their own headers, included
// here), and the routines every concern calls: the pool, class lists and handles, the data-item
// maps, the last-error text and the trace.

#include <cstddef>
#include <cstdint>

#include "devlib/devcore/core/kinds.h"
#include "devlib/devcore/core/state.h"

// ---- records.cpp: the pool, class lists and handles ----

// The next free record, or null with "Too many devices" when 159 are taken.
DeviceRecord* devcoreAllocDevice();
// Gives back the record taken last (the count minus 1, not below 0).
void devcoreFreeLastDevice();
// During re-detection only: the earlier record with the same type, port and address (a linked
// record matches only a linked one with the same link ID); else null.
DeviceRecord* devcoreFindDuplicate(const DeviceRecord* record);
// Clears the record and sets its defaults: named "UNK" with its port and address, type, link
// kind, unread build, no station, both read slots finished, both read-state words armed, link
// state unknown, the info header filled.
void devcoreInitDevice(DeviceRecord* record, StationPort* port, int address, int type, int linkKind);
// Names the record "%s%d-%d" with the prefix of its type (devcoreTypePrefix), its port counted
// from 1 within the scanned range, and its address.
void devcoreNameDevice(DeviceRecord* record);
// The port slot of a port index within the scanned range (negative ones wrap past the last).
int devcoreStationSlot(int portIndex);
// 1 when devices exist, the handle is a handle slot of a class list, its magic is right and
// the class type matches (0 any). Else 0: "No devices available", "Null device handle",
// "Invalid device handle"; a class mismatch sets no text (the caller adds its own).
int devcoreCheckHandle(const DeviceHandle* handle, int classType);
// The handle's device record, or null with "Invalid device handle" (a link handle without a
// receiver). Call after devcoreCheckHandle.
DeviceRecord* devcoreHandleRecord(const DeviceHandle* handle);
// What a slot does first: clears the last error, then gives the record behind a handle of
// classType or otherClassType (classType 0: any class; otherClassType 0: none), or null with the
// handle check's text followed by failure. A link handle without a receiver: "Invalid device
// handle", then failure unless plainNoRecord. Without a failure a handle of another class gets
// "Invalid device handle" and the check's own refusal stands alone.
DeviceRecord* devcoreSlotRecord(DeviceHandle* handle, int classType, int otherClassType, const char* failure,
                                bool plainNoRecord = false);
// Fills handles with the list's handles; their number.
int devcoreListHandles(ClassList* list, DeviceHandle** handles);
// Clears the list and sets its name and class type, output mode -1.
void devcoreInitClassList(ClassList* list, const char* name, int classType);
// The ten lists with their names and class types.
void devcoreInitClassLists();
// Appends the record (during re-detection only when it is not there yet) and makes the list its
// class list. 0 when the list is full.
int devcoreAddToClass(ClassList* list, DeviceRecord* record);
// A new handle, or during re-detection the existing one with the same record, class type,
// sub-unit (and transmitter and slot byte when given); null with "No handles available for %s".
DeviceHandle* devcoreAddHandle(ClassList* list, DeviceRecord* transmitter, DeviceRecord* record,
                               int classType, int subUnit, uint8_t linkSlot);
// The records or handles to work on: the one given, or all of a list.
struct DeviceSelection {
    DeviceRecord* single = nullptr;
    DeviceRecord* const* items = nullptr;
    int count = 0;
    DeviceRecord* const* begin() const { return single ? &single : items; }
    DeviceRecord* const* end() const { return begin() + count; }
};
struct HandleSelection {
    DeviceHandle* single = nullptr;
    DeviceHandle* items = nullptr;
    int count = 0;
    DeviceHandle* at(int i) const { return single ? single : items + i; }
};
// Fails with "No devices available" when no record is given and the list holds none.
int devcoreSelectDevices(DeviceRecord* record, ClassList* list, DeviceSelection* selection);
// Fails with "No devices available" when no handle is given and the list holds none.
int devcoreSelectHandles(DeviceHandle* handle, ClassList* list, HandleSelection* selection);
// A receiver's radio kind from its radio version (15, 31: 1024; 128: 2048; 144: 4096; else 0);
// for every other record its link kind.
int devcoreRadioKind(const DeviceRecord* record);
// The receiver a radio device reaches the port through: its owner (kind 1024) or its owner's
// owner (kinds 2048, 4096); else null.
DeviceRecord* devcoreRadioReceiver(const DeviceRecord* record);
// The transmitter a radio device of the newer families sends through (its owner); else null.
DeviceRecord* devcoreTransmitterOf(const DeviceRecord& r);
// For a type-15 hub the TDEL device of "generics" on its port, else null.
DeviceRecord* devcoreFindHubTdel(const DeviceRecord* record);

// ---- itemmaps.cpp: data-item maps and reply-item sets ----

// Builds the map of the kind from the item IDs: "Map ID %d not found" or "Too many map items
// for %s", then "Failed to set up map info for %s".
int devcoreSetupMap(DeviceRecord* record, DevcoreMapKind kind, const uint16_t* ids, int count);
// Builds the IMU map from the record's requested items: those whose bit is set in its reply-item
// byte, and those that are always present.
int devcoreSetupImuMap(DeviceRecord* record);
// The record's map of the kind.
DataItemMap& devcoreMap(DeviceRecord* record, DevcoreMapKind kind);
// Copies each item's bytes of the reply data (length bytes) to its place, reversed when the map
// says so; "No data reply map for %s" when the map is empty.
int devcoreCopyReplyItems(DeviceRecord* record, const DataItemMap& map, const uint8_t* data, int length);
// IMU reply items to the register mask ("Reply item %#04x unknown for IMU"), and back.
int devcoreReplyItemsToMask(const uint16_t* ids, int count, uint8_t* mask);
int devcoreMaskToReplyItems(uint8_t mask, uint16_t* ids, int* count);

// ---- errors.cpp: the last-error text and the trace ----

// Formats a message into the detail text when that is empty, else into the context text; also
// to the library log, and traced with "SERERR ". Cut to 199 characters.
void devcoreSetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Empties both texts.
void devcoreClearError();
// One trace line: prefix, the time as "%012.6lf ", the message (serial.log with flag 0x20,
// standard output with 0x10).
void devcoreTrace(const char* prefix, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Closes serial.log; 1 when it was open, else 0.
int devcoreCloseTrace();
// serutilLastError cut at its first line break.
const char* devcoreSerialError();
// The answer of a slot whose operation gives 1 or 0: a time-out or an unfinished reply of the
// commands beneath it fails the slot like any other failure, its text already set.
inline int devcoreOneOrZero(int result) {
    return result == DEV_OK ? DEV_OK : 0;
}

// ---- firmwarefile.cpp: a firmware file the user chose ----

// Reads path (a link followed; a FIFO, a device or a folder does not open, and nothing waits on
// it) into buffer when it is smaller than capacity bytes; its length, or 0 with "Failed to open
// file %s", "Failed to read file %s" (also for an empty file) or "File %s too large" (told from its
// size before anything of it is read).
size_t devcoreReadFirmwareFile(const char* path, uint8_t* buffer, size_t capacity);
