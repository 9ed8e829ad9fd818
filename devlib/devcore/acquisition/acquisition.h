#pragma once
// Getting samples: the IMU configuration, the URM window, starts, polled and pushed reads,
// decoding, the read slots and the sync inputs.

#include <cstdint>

#include "devlib/devcore/core/core.h"

// ---- acqconfig.cpp: the IMU configuration: slots, rates, summary ----

// The ImuOps configuration slots.
int devcoreImuGetConfig(DeviceHandle* handle, ImuConfig& config);
int devcoreImuSetConfig(DeviceHandle* handle, ImuConfig& config);
// The class output mode (-1 mixed) and the shared-port flags.
void devcoreSummariseModes(ClassList* list);
// One IMU's output mode (automatic: chosen from the trackers, the board and the port's sharing)
// and rate into its read period and read count; "Requested rate is too high" or "... not
// supported" when the period does not fit the read-period byte. *changed: the settings differ.
int devcoreSetImuRate(DeviceRecord* record, int mode, double rate, int* changed);
// Register 9's byte to the configuration's channel-select word (toRegister 0), or back (1).
int devcoreChannelSelectConvert(int value, int toRegister);
// Whether a radio receiver, or a Corrin tracker, of the kind exists.
bool devcoreReceiverOfKind(int kind);
bool devcoreCorrinOfKind(int kind);
// Checks the configuration, then sets the mode, rate and settings of the record (null: every
// IMU), and summarises the IMU and URM classes' modes. 1 or the failing result.
int devcoreSetImuConfig(DeviceRecord* record, ImuConfig& config);
// The configuration as the record keeps it: mode, sample count, channel select, rate.
void devcoreFillImuConfig(const DeviceRecord* record, ImuConfig& config);
// The delay the URM time of flight is corrected by, from the radio devices present.
double devcoreSlotTime(double delay);

// ---- urmwindow.cpp: the URM window and channel ----

// The window (seconds) and microphone channel of the next URM start, of the record or of every
// URM; sub-unit 1 or 2 sets one channel, any other both.
int devcoreSetUrmWindow(DeviceRecord* record, double start, double length);
int devcoreSetUrmChannel(DeviceRecord* record, int subUnit, uint8_t channel);
// The UrmOps slots: a URM handle (class type 2 or 4) or none.
int devcoreUrmSetWindow(DeviceHandle* handle, double start, double length);
int devcoreUrmSetChannel(DeviceHandle* handle, uint8_t channel);

// ---- starts.cpp: the start slots ----

// The start slots of the IMU and URM tables, and the joystick's aux write.
int devcoreImuStart(DeviceHandle* handle);
int devcoreUrmStart(DeviceHandle* handle, int beaconId);
int devcoreUrmStartBeacons(DeviceHandle* handle, int count, const int* beaconIds);
int devcoreWriteAux(DeviceHandle* handle, const uint8_t* aux);
// The synchronous start of the class (or the one record) in push mode, with the beacons.
int devcoreSyncPushStart(DeviceRecord* record, ClassList* list, const int* beaconIds, int count);

// ---- polled.cpp: polled starts and reads ----

// Polled start of the record (null: every device of the list) with the beacons.
int devcorePolledStart(DeviceRecord* record, ClassList* list, const int* beaconIds, int count);
// out: records of the class's handles in order (IMU or URM data); subUnit for one URM record.
int devcorePolledRead(DeviceRecord* record, ClassList* list, int subUnit, void** out);
// devcorePolledRead of the URMs, repeated while every URM's slot has its command due or its reply
// awaited.
int devcoreUrmPolledRead(DeviceRecord* record, int subUnit, UrmData** out);
// The read of the IMU or URM class by its output mode (polled, pushed, synchronous).
int devcoreReadImus(DeviceRecord* record, ImuData** out);
int devcoreReadUrms(DeviceRecord* record, int subUnit, UrmData** out);

// ---- pushed.cpp: pushed starts and reads ----

// Marks the pushed reply of the device awaited (its read command's reply length and code).
void devcoreArmPushedReply(DeviceRecord* record);
// Lets the camera on the port share it with a pushing IMU (register 4); 1 when there is none or
// it shares already.
int devcoreEnableCameraSharing(StationPort* port);
// Start, read and synchronous read in push mode of the record (null: every device of the list).
int devcoreAsyncStart(DeviceRecord* record, ClassList* list);
int devcoreAsyncRead(DeviceRecord* record, ClassList* list, void** out);
int devcoreSyncRead(DeviceRecord* record, ClassList* list, void** out);
// The VsdpOps start and read slots.
int devcoreVsdpStart(DeviceHandle* handle);
int devcoreVsdpRead(DeviceHandle* handle, VsdpData** data);

// ---- decode.cpp: one sample of a reply ----

// One sample of the record's last reply into the caller's record; 1 or 0.
int devcoreDecodeImuSample(DeviceRecord* record, ImuData* out);
int devcoreDecodeUrmSample(DeviceRecord* record, int subUnit, UrmData* out);
// VSDP: the packet (from its packet type byte on) of the record's last pushed reply.
int devcoreDecodeVsdpSample(DeviceRecord* record, VsdpData* out);

// ---- acquisition.cpp: the read slots ----

// The read slots of the IMU, URM and joystick tables; the cycle check of the IMU class.
int devcoreImuRead(DeviceHandle* handle, ImuData** data);
int devcoreImuCycleComplete();
int devcoreUrmRead(DeviceHandle* handle, UrmData** data);
int devcoreJoystickRead(DeviceHandle* handle, JoystickData** data);

// ---- sync.cpp: the SyncOps slots ----

int devcoreReadSync(int& level);
int devcoreSetSync();
int devcoreGetSyncSource(int& source);
int devcoreSetSyncSource(int& source);
