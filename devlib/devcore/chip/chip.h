#pragma once
// PSEC and the Strixel-based stations (types 22 and 23): memory, unlock, calibration blocks,
// firmware, configuration and calibration slots.

#include <cstdint>

#include "devlib/devcore/core/core.h"

// ---- psecvsdp.cpp: PSEC and the chip's memory, unlock, calibration blocks, firmware ----

// The PsecOps slots: memory (duplex PSECs only), and the state of one PSEC (null handle: every
// PSEC).
int devcorePsecGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcorePsecSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data);
int devcorePsecSetState(DeviceHandle* handle, int state);
// Sends the state (inverted unless the PSEC's polarity says otherwise) to the record (null: every
// PSEC), skipping PSECs of duplex mode 2 and ports in recovery.
int devcoreSetPsecState(DeviceRecord* record, int state);
// Turns the acknowledgements of the port's first PSEC off (register 4 bit 1). 1 when done or
// nothing to do; else the failing result ("Failed to set control register for %s").
int devcoreDisablePsecAcks(StationPort* port);
// Unlocks the factory registers of a type-23 device: 1 unlocked; 0 ("Unlocking not supported for
// %s", "Failed to unlock %s") or the failing result.
int devcoreUnlockVsdp(DeviceRecord* record);
// start 0..1535; a write updates and then saves the blocks.
int devcoreVsdpCalBlock(DeviceRecord* record, int start, int count, uint8_t* data, int write);
// The VsdpOps firmware slot: the image through the chip's bootloader.
int devcoreVsdpReprogram(DeviceHandle* handle, const char* path);

// ---- vsdpconfig.cpp: the chip's configuration slots ----

// The VsdpOps configuration slots.
int devcoreVsdpGetConfig(DeviceHandle* handle, VsdpConfig& config);
int devcoreVsdpSetConfig(DeviceHandle* handle, VsdpConfig& config);
// Applies the configuration to the device (null: every VSDP device); the caller's record keeps
// the AHRS bit the station types 150..153 give it.
int devcoreSetVsdpConfig(DeviceRecord* record, VsdpConfig& config);

// ---- vsdpcalibration.cpp: the chip's factory configuration and compass calibration ----

// The VsdpOps factory configuration and compass calibration slots.
int devcoreVsdpGetFactoryConfig(DeviceHandle* handle, VsdpFactoryConfig& config);
int devcoreVsdpSetFactoryConfig(DeviceHandle* handle, const VsdpFactoryConfig& config);
int devcoreVsdpGetCompassCal(DeviceHandle* handle, CompassCal& cal);
int devcoreVsdpSetCompassCal(DeviceHandle* handle, const CompassCal& cal);
