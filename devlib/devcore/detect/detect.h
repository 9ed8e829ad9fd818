#pragma once
// Finding the devices: bringing the ports of the scan up, probing addresses, the embedded
// board, setting stations and classes up from their descriptors, the getInfo slots and the
// radio cache files.

#include <cstdint>

#include "devlib/devcore/core/core.h"

// ---- portscan.cpp: bringing the ports of the scan up, restoring and closing ----

// Opens (unless open), drives the trigger low, waits out the last close, powers, wakes a
// Bluetooth module, probes at 115200 and the further speeds; sets the port's status. The port's
// radio cache files are deleted when no speed found a receiver on it.
void devcoreBringUpPort(int portIndex, unsigned flags, const uint16_t* linkIds);
// Pushing devices back to polled mode, speeds back to 115200, then every class list emptied.
int devcoreRestoreDevices();
// The same for the devices of one port (null: every port) without the push cancel, the lists
// kept: radio IMUs back to polled output, receivers, chip devices and cameras to 115200.
void devcoreRestorePortDevices(const StationPort* only);
// devcoreRestoreDevices, the reopen threads ended, every open port closed (the close time kept).
int devcoreClosePorts();

// ---- probe.cpp: one address, one port ----

// A classified device record at the address, or null. wake (in/out): push mode may be
// cancelled (hard) once when a ping fails without a write error. Sets port status 3 on a write
// failure.
DeviceRecord* devcoreProbeAddress(StationPort* port, int address, int linkKind, uint16_t linkId, int* wake);
// Probes first..last (hub chains up to address 7), sets receivers up and starts their link
// search. found counts up. 1 when a radio receiver answered, else 0 (the bring-up deletes the
// port's radio cache files when none did at any speed).
int devcoreProbePort(StationPort* port, int first, int last, unsigned flags, const uint16_t* linkIds,
                     int* found, int* setupFailed);
// A list of link IDs: not null and not starting with 0.
int devcoreHasLinkIds(const uint16_t* linkIds);

// ---- board.cpp: the embedded board ----

// Section "SDP" of "hardware.cfg": the range, the sync port and the hardware kind into the open
// settings (out-of-range ports replaced by their defaults, with a log line). 1 when read.
int devcoreReadHardwareCfg(int* hardware, int* voltage);
// Opens and powers every port of the range, 3.0 s after the last close, then waits 3.5 s.
void devcoreBoardPowerUp();
// The DIO device of section "DIO", probed at address 3 of its port when outside the range.
void devcoreFindDioDevice();
// The port row of the board's display (line 2); marks 1 reading, 2 not found, 0 done.
void devcoreLcdShowPorts(int firstPort, int lastPort);
void devcoreLcdMarkPort(int portIndex, int mark);

// ---- descriptor.cpp: where descriptors come from ----

// The walk over one descriptor, and its station type item.
struct DescriptorCursor {
    const uint8_t* at;
    const uint8_t* end;
};
struct StationTypeItem {
    int code;
    char name[21];
    double version;  // from the twelfth character of the name; 0 when the name is shorter
};
// 1 with the descriptor (summing to 0) and its length; else 0 with the station status 3 or 4.
int devcoreLoadDescriptor(DeviceHandle* station, uint8_t* buffer, int size, int* length);
// From the device's NVRAM (512 and 1536; VSDP devices 0), with the Bluetooth cache. 1, 888 when
// no header was found, else 0.
int devcoreReadDescriptor(DeviceHandle* station, uint8_t* buffer, int* length);
// The station type item at the cursor: 0 when it does not parse or its version is below 2.
int devcoreCheckStationType(DescriptorCursor* cursor, StationTypeItem* item);
// The Bluetooth cache file of a station type code, in the cache folder (made when missing).
const char* devcoreDescriptorCachePath(int stationTypeCode);

// ---- setup.cpp: station set-up after detection ----

// A device's station number: its transmitter's behind a newer radio link, else its port slot
// times the ports per unit.
int devcoreStationNumber(const DeviceRecord* record);
// Sets the station's devices up from its descriptor; the station status in the handle. 1 or 0.
int devcoreSetupStation(DeviceHandle* station);
// Default set-ups for the IMUs, trackers, cameras, PSECs and chip devices no descriptor set up.
int devcoreSetupUndescribed();

// ---- setupclasses.cpp: the descriptor's device-info sections and the class set-ups ----

// Applies the device-info section(s) of one device at the cursor; status 4 on a parse failure,
// 2 on a set-up failure; 1 and the record marked set up on success.
int devcoreApplyDescriptorInfo(DeviceRecord* record, DescriptorCursor* cursor, int* status);
// The class set-ups from a device-info section (null info and items: the class's defaults).
int devcoreSetupImu(DeviceRecord* record, const ImuInfo* info, const uint16_t* items, int count);
int devcoreSetupUrm(DeviceRecord* record, int subUnit, const UrmInfo* info, const uint16_t* items, int count);
int devcoreSetupJoystick(DeviceRecord* record, const JoystickInfo* info);
int devcoreSetupCamera(DeviceRecord* record, const CameraInfo* info, const uint16_t* items, int count);
int devcoreSetupVsdp(DeviceRecord* record, const VsdpInfo* info);
int devcoreSetupPsec(DeviceRecord* record, const PsecInfo* info);

// ---- info.cpp: the getInfo slots ----

// The getInfo slots of the ten tables.
int devcoreImuGetInfo(DeviceHandle* handle, ImuInfo& info);
int devcoreUrmGetInfo(DeviceHandle* handle, UrmInfo& info);
int devcoreHubGetInfo(DeviceHandle* handle, HubInfo& info);
int devcoreGenericGetInfo(DeviceHandle* handle, GenericInfo& info);
int devcoreJoystickGetInfo(DeviceHandle* handle, JoystickInfo& info);
int devcoreLinkGetInfo(DeviceHandle* handle, LinkInfo& info);
int devcoreCameraGetInfo(DeviceHandle* handle, CameraInfo& info);
int devcorePsecGetInfo(DeviceHandle* handle, PsecInfo& info);
int devcoreVsdpGetInfo(DeviceHandle* handle, VsdpInfo& info);

// ---- rfcache.cpp: radio cache files in the current folder ----

// Bytes of one record file "rf%x%x.ini".
constexpr int DEVCORE_RF_RECORD_SIZE = 32;
// The record and descriptor file names of a linked device, in the shared buffer.
const char* devcoreRfIniName(const DeviceRecord* record);
const char* devcoreRfDscName(const DeviceRecord* record);
// The name for a port slot, address and extension, in the shared buffer.
const char* devcoreRfName(int portSlot, int address, const char* extension);
// 1 when the name is "rf" and a hexadecimal number whose port lies in the scanned range.
int devcoreParseRfName(const char* name, int* portIndex, int* address);
// Writes the linked device's record file: link ID, type, build, NVRAM size, sample count and
// its transmitter's build, timer resolution and battery scale.
void devcoreWriteRfRecord(const DeviceRecord* record);
// 1 when the file holds exactly 32 bytes.
int devcoreReadRfRecord(const char* name, uint8_t* record);
// Deletes the record and descriptor files of the port (-1: every port).
int devcoreDeleteRfFiles(int portIndex);
// Deletes the files of another transmitter at this place, and of this one at another place.
void devcoreDeleteStaleRfFiles(int portIndex, int address, uint16_t linkId);
