#pragma once
// The radio links and what hangs on them: discovery of receivers' partners and transmitters,
// their set-up and tuning, the link slots, swaps, beacons and hubs, and wireless recovery.

#include <cstdint>

#include "devlib/devcore/core/core.h"

// ---- radioscan.cpp: radio discovery: partners, channels, transmitters ----

// The partner of a kind-1024 receiver (1, 0 when its indicator could not be set);
// the transmitters on the receiver's channel, or with no receiver on every free channel of the
// kind (0 when there is none); the transmitters with the link IDs (ended by 0, at most 160).
int devcoreProbePartner(DeviceRecord* receiver);
int devcoreScanChannels(DeviceRecord* receiver, int radioKind, int wake);
int devcoreFindLinks(DeviceRecord* receiver, const uint16_t* linkIds, int radioKind, int wake);
// Two passes of a broadcast ping on the receiver's channel; up to capacity new transmitters
// into found. 0 when the ping could not be sent (port status 3).
int devcoreScanTransmitters(DeviceRecord* receiver, DeviceRecord** found, int* count, int capacity);
// The transmitter with the link ID on the channel at the first even address 2..14 that answers.
DeviceRecord* devcoreAddTransmitter(StationPort* port, int channel, uint16_t linkId, int wake, int radioKind);
// The device at the transmitter's address + 1, linked both ways; null when none answers.
DeviceRecord* devcoreProbeBehindTransmitter(DeviceRecord* transmitter);
// The receiver's link handle for the transmitter's address, when it holds no other transmitter.
DeviceHandle* devcoreClaimLinkHandle(DeviceRecord* transmitter, DeviceRecord* receiver);
// Channels of the kind no receiver is set to ("Illegal radio type specified" for another kind).
int devcoreFreeChannels(int radioKind, int* channels, int* count, DeviceRecord** firstReceiver);

// ---- radiosetup.cpp: receivers, transmitters and their cache records ----

// A receiver as the probe found it, a transmitter as a scan found it.
int devcoreSetupReceiver(DeviceRecord* receiver, unsigned flags);
int devcoreSetupTransmitter(DeviceRecord* transmitter, int radioVersion);
// "RFTX%d-%d" with the port counted from 1 within the range; fills the info header.
void devcoreNameTransmitter(DeviceRecord* transmitter);
// Register 12 of a receiver, 19 of others: two bytes, high first, x 32 ns; 0 when unread.
double devcoreReadTimerResolution(DeviceRecord* record);
// A transmitter record from a radio cache record: at the address below the file's (which must
// be odd, 3..15), marked as cached, out of contact; listed in "links" with its handle in
// "generics". Null when the address does not fit or the pool is full.
DeviceRecord* devcoreMakeCachedTransmitter(int portIndex, int address, uint16_t linkId, int build,
                                           double timerResolution, double batteryScale, int linkKind);
// From a record file "rf%x%x.ini" of exactly 32 bytes, or null.
DeviceRecord* devcoreTransmitterFromFile(const char* fileName, int linkKind);
// From the first record file of the port that holds the link ID, or null.
DeviceRecord* devcoreFindCachedTransmitter(int portIndex, int linkKind, uint16_t linkId);
// Switches a receiver and its port to the speed (register 11); 1 when there is nothing to do.
int devcoreSetBaudDivider(DeviceRecord* receiver, int baud);

// ---- radiotuning.cpp: channels, power, gain, addresses, waking transmitters ----

// The LinkOps slots that set every transmitter of a port (channel, transmit power, receive gain).
int devcoreSetPortChannel(int portIndex, int channel);
int devcoreSetPortTxPower(int portIndex, int power);
int devcoreSetPortRxGain(int portIndex, int gain);
// Channels of a radio kind: 0..15 (2048), 1..10 (4096); 0 for any other kind.
int devcoreChannelRange(int radioKind, int* first, int* last);
// Power 1..100 to the transmit level 0..31; gain 1..100 to the AGC word (100: 0, automatic).
int devcoreTransmitPowerLevel(int power);
uint16_t devcoreAgcWord(int gain);
// A signal-strength byte in dB, -99..0.
int devcoreSignalDb(uint8_t raw);
// Moves a transmitter (and its partner to the next address) by a write-enabled address write;
// the record takes the address unless the write timed out. 1 or the failing result.
int devcoreSetRadioAddress(DeviceRecord* transmitter, int address);
// 1 stored; 0 refused or not verified; another transport result.
int devcoreSetRadioChannel(DeviceRecord* record, int channel);
// Ends push mode, sends wake commands for up to 1 s (own address, or 2, 4, 6, 8 in turn) until
// one answers, waits 0.2 s. 1 when one answered.
int devcoreWakeTransmitter(DeviceRecord* transmitter, int ownAddress);
// Wake commands to every transmitter on the port for 1 s.
int devcoreWakeBroadcast(int portIndex);

// ---- radiolink.cpp: the link slots ----

// The LinkOps slots of one link.
int devcoreGetLinkStatus(DeviceHandle* handle, int* inContact, uint16_t* linkId);
int devcoreTestLink(DeviceHandle* handle);
int devcoreSetLinkSleep(DeviceHandle* handle, int sleep);
int devcoreGetBattery(DeviceHandle* handle, int* state, double* voltage);
int devcoreGetSignalStrength(DeviceHandle* handle, int* receiverDb, int* transmitterDb);
// The link handle's LinkInfo from its transmitter and receiver.
int devcoreFillLinkInfo(DeviceHandle* link);
// The configuration ping of a linked device (link kind 2048, 4096 or 6144, through its
// receiver): register 0 read with reports and retries off, up to three tries; the last result.
int devcoreConfigPing(DeviceRecord* record);
// Power and gain a start must restore on a kind-2048 transmitter of build 45 or later.
int devcoreRestoreTxRegisters(DeviceRecord* transmitter);

// ---- linkswap.cpp: swapping two links ----

// The LinkOps slot that swaps the transmitters of two links.
int devcoreSwapLinks(DeviceHandle* first, DeviceHandle* second);

// ---- beacons.cpp: beacon selection and the hubs behind it ----

// The BeaconOps slots.
int devcoreSetBeacon(int beaconId, int value);
int devcoreGetBeacons(int* count, int* beaconIds);
int devcoreQueryBeacons(int* count, int* beaconIds);
// Selects the beacons: 1 or 0 with the reason, or the last link-quality result.
int devcoreSetBeaconIds(const int* beaconIds, int count);
// The type 15 hub of an ID 1000..10000 and its index; the type 9 hub of an ID above and its mask.
DeviceRecord* devcoreFindIndexHub(int beaconId, uint8_t* index);
DeviceRecord* devcoreFindBeaconHub(int beaconId, uint8_t* mask);
// The IDs of the mask's set bits, as the application names them.
void devcoreListHubBeacons(DeviceRecord* hub, const uint8_t* mask, int* count, int* ids);

// ---- hubsetup.cpp: hubs and delay timers ----

// The hub flags and capability byte ("Hub configuration is in conflict"), and the
// delay timers with the system delay correction.
int devcoreSetupHub(DeviceRecord* hub);
int devcoreSetupDelayTimers();

// ---- hubconfig.cpp: the hub configuration slots ----

// The HubOps configuration slots.
int devcoreHubGetConfig(DeviceHandle* handle, HubConfig& config);
int devcoreHubSetConfig(DeviceHandle* handle, const HubConfig& config);
// Writes or reads one hub's configuration registers.
int devcoreSetHubConfig(DeviceRecord* hub, const HubConfig& config);
int devcoreReadHubConfig(DeviceRecord* hub, HubConfig& config);

// ---- recovery.cpp: the link check and the Bluetooth fast mode ----

// The link check after every read and start; 1 when every device passes.
int devcoreCheckLinks(DeviceRecord* const* records, int count);
// "$$$"; when "CMD" comes back within 0.6 s, after 0.05 s "F,1\r".
void devcoreBluetoothFastMode(int portIndex);

// ---- recoverystep.cpp: one turn of a wireless recovery ----

// One recovery turn of a lost device (read-state words 11..14): 98 while the
// recovery goes on, 1 when it has just ended (the caller sends the start), 0 on a failed send.
int devcoreRecoverStep(DeviceRecord* record);

// ---- recoverythreads.cpp: the reopen and close threads of a recovery ----

// Thread bodies (threadStart with the port record). The reopen opens the
// port again (its index, its baud, vtports.ini consulted) and sets the port's reopen result on
// success; the close closes it.
unsigned devcoreReopenThread(void* argument);
unsigned devcoreCloseThread(void* argument);
// Stops every port's reopen or close thread (bounded) and forgets it; a port that a stopped
// reopen left open on the serial layer only is closed again.
void devcoreEndPortThreads();
