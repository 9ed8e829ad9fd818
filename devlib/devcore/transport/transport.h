#pragma once
// Talking to a device on a port: commands and replies with their time-outs and retries,
// registers and NVRAM, the port's lines, opening and closing ports, the service of pushed frames
// and ending push mode.

#include <cstdint>

#include "devlib/devcore/core/core.h"

// ---- transport.cpp: commands and replies ----

// Sends the command of n bytes (code first, 0..15) to the record and, unless d is -1, marks the
// reply of d data bytes pending with the time-out in seconds. 1 sent; 0 with "Command length out
// of range", "Reply length out of range", "Command code out of range", "Reply pending for %s",
// "Failed to flush %s (%s)" or "Write failed on %s (%s)" (nothing sent in the first four), or when
// the trigger lines could not be driven low (the command is sent then).
int devcoreSendCommand(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout);
// devcoreSendCommand that returns once the port's driver holds the frame, without waiting for it
// to leave: a caller with one command outstanding on each of several ports lets their frames go
// out together. The same checks, frame, time-out and failures.
int devcoreSendCommandNoWait(DeviceRecord* record, const uint8_t* command, int n, int d, double timeout);
// The time from which a command goes to the record without a sleep first: the end of the gap
// that old firmware needs after its last reply; 0 for every other device.
double devcoreSendAllowedAt(const DeviceRecord* record);
// Marks the reply pending: the port's flag and the record's, echo, d, time-out as stored (0.1 s
// without the precise time base; below 1 s x20 on Bluetooth, then x the timing multiplier).
void devcoreSetReplyPending(DeviceRecord* record, uint8_t echo, int d, double timeout, double sendEnd);
// Reports the record's reply as timed out after elapsed seconds ("Reply timed out for %s (%d
// ms)") while the report flag is set and the record has no auto-complete flag, or with the trace
// flag of time-outs.
void devcoreReportTimeout(const DeviceRecord& record, double elapsed);
// Gathers the reply of d data bytes into the port's buffer without waiting: 1 complete, 98 not
// yet, 99 timed out ("Reply timed out for %s (%d ms)"), 0 ("Command too long", "Reply not
// pending for %s", "Read failed for %s (%s)"). headerSize and total may be null.
int devcoreReadReply(DeviceRecord* record, int d, int* headerSize, int* total);
// Gathers and checks the pending reply; copies its data into data when given. 1, 98, 99, 0. On a
// queued port the reply is looked for behind the frames other devices pushed ahead of it
// (devcoreFramesAhead), which stay where they are, and a failed check takes only the byte at
// the reply's place.
int devcoreReceiveReply(DeviceRecord* record, uint8_t* data);
// devcoreReceiveReply for the frame at the head of a queued port's buffer, as the port service
// takes it: a failed check takes the buffer's first byte.
int devcoreReceiveFrameAtHead(DeviceRecord* record, uint8_t* data);
// Polls devcoreReceiveReply until it gives something other than 98: 1, 99 or 0.
int devcoreWaitReply(DeviceRecord* record, uint8_t* data);
// Waits for the record's pending reply as devcoreWaitReply does; on a queued port the record's
// own pushed sample (its read echo with its IMU map, checks right) where the reply would stand
// ends the wait with 1 as well and is left there for the reads, and bytes that begin neither are
// passed over without a report until the reply's time-out (99, reported as a time-out).
int devcoreWaitReplyOrSample(DeviceRecord* record);
// Reads the port's input behind what its buffer holds until it holds upTo bytes (as far as the
// buffer goes) or the input is used up; *got the bytes read. 0 when the read fails, else 1.
int devcoreGatherInput(StationPort* port, int upTo, int* got);
// Takes count bytes from the offset of the port's buffer; the bytes behind them move up.
void devcoreTakeBytes(StationPort* port, int offset, int count);
// Send and wait with retries (4 sends at most for a direct device, 31 for a linked one); only
// the last attempt's failure is reported ("Error sending command to %s", "Error waiting for
// reply from %s"). 1, 0 or 99.
int devcoreCommand(DeviceRecord* record, const uint8_t* command, int n, uint8_t* data, int d, double timeout);

// ---- registers.cpp: registers and memory blocks ----

// Byte registers start.. one command each ("Illegal memory block size", "Memory address too
// large", "Failed to get memory block at %d for %s"); the failing command's result.
int devcoreGetMemoryBlock(DeviceRecord* record, int start, int count, uint8_t* buffer);
// The same for writes ("Failed to set memory location at %d for %s"); a linked device out of
// contact is left alone (1).
int devcoreSetMemoryBlock(DeviceRecord* record, int start, int count, const uint8_t* data);
// A 16-bit register of a device that has them (count 2 only; receivers use their own codes).
int devcoreGetRegister16(DeviceRecord* record, int reg, int count, uint8_t* buffer);
int devcoreSetRegister16(DeviceRecord* record, int reg, int count, const uint8_t* data);
// Writes the enable value, then the data, retried (30 times for a linked device, 3 otherwise)
// with only the last attempt reported.
int devcoreEnableWrite(DeviceRecord* record, int enableRegister, uint8_t enableValue, int dataRegister,
                       int count, const uint8_t* data);
// devcoreGetMemoryBlock, and on a failure the failure text (its %s the record's name; none when
// null) after the block's own; the block's result.
int devcoreReadRegisters(DeviceRecord* record, int start, int count, uint8_t* buffer, const char* failure);
// The same for devcoreSetMemoryBlock.
int devcoreWriteRegisters(DeviceRecord* record, int start, int count, const uint8_t* data,
                          const char* failure);
// The getMemory and setMemory slots of the IMU, URM, hub, generic and VSDP tables.
int devcoreGetMemory(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcoreSetMemory(DeviceHandle* handle, int address, int count, const uint8_t* data);

// ---- nvram.cpp: NVRAM blocks and the NVRAM slots ----

// Where a station's descriptor and constants start in a device's NVRAM (not the chip's).
constexpr int DEVCORE_STATION_NVRAM_OFFSET = 512;
// The NVRAM slots (the chip's calibration blocks behind their addresses); 1 or 0.
int devcoreGetNvram(DeviceHandle* handle, int address, int count, uint8_t* buffer);
int devcoreSetNvram(DeviceHandle* handle, int address, int count, const uint8_t* data);
// NVRAM within the device's size, in pieces; a write ends with the store command.
int devcoreReadNvramBlock(DeviceRecord* record, int address, int count, uint8_t* buffer);
int devcoreWriteNvramBlock(DeviceRecord* record, int address, int count, const uint8_t* data);
// One byte read by the probe before the NVRAM size is known (no range check), reports off.
int devcoreProbeNvramByte(DeviceRecord* record, int address, uint8_t* value);

// ---- lines.cpp: trigger and power lines, flush and speed ----

// Sets the trigger (RTS) of the port, or with none of the sync port (board mode) or of every
// open, trigger-enabled port of the range. "Error setting trigger" on a GPIO board without sync
// port; "Error asserting trigger for %s (%s)".
int devcoreSetTrigger(StationPort* port, int level);
// The trigger lines of all ports low before a command: a GPIO board without sync port has no
// trigger line to drive, which is no failure here.
int devcoreTriggerLowForSend();
// A 120 us trigger pulse: "Error toggling trigger".
int devcoreToggleTrigger(StationPort* port);
// Power by DTR (nothing on Bluetooth; port index 4 inverted on the board) or the board's GPIO
// pins: "Error setting power for %s (%s)", "Error setting DTR for %s (%s)".
int devcoreSetPower(StationPort* port, int on);
// Discards the port's input: "Failed to flush %s (%s)".
int devcoreFlushPort(StationPort* port);
// Sets the speed (tried twice; 0 without a text when both fail), waits 0.05 s, flushes.
int devcoreSetPortSpeed(StationPort* port, int baud);
// 0 on a GPIO board without sync port, whose trigger has no line to drive; else 1.
int devcoreHasTriggerLine();

// ---- ports.cpp: opening and closing a port ----

// Clears the port record, names it, sets index, speed and trigger-enabled, opens the port
// (vtports.ini consulted) and keeps its kind. 1/0.
int devcoreOpenPort(int portIndex, int baud);
// Powers the devices off and closes the port when it is open; the open flag is cleared always.
void devcoreClosePort(StationPort* port);

// ---- portservice.cpp: pushed frames, what a port holds, stopping devices, link quality ----

// Takes one pushed frame off the head of the port's buffer for the device it belongs to. 1 a
// frame was taken, 98 nothing complete yet, 0 an unmatched byte was dropped (a whole pushed
// sample that no device takes now goes whole).
int devcoreServicePort(StationPort* port);
// Whether frames on the record's port may be another device's: one runs in a pushed mode (its
// samples awaited, taken, timed out or refused, or it is armed for them), awaits a recovery's
// answer, or the answer to a start that the synchronous start collects later.
bool devcoreOthersListen(const DeviceRecord& record);
// Discards what a queued port holds when no device but the record listens on it: bytes that came
// while nobody listened are nobody's answer, and a command's answer is not to be looked for among
// them, as a port out of queued mode is flushed at every send. When others listen, only the
// record's own whole, checked samples among the whole frames ahead go; the others' frames stay for
// them. 1, or the flush's failure ("Failed to flush %s (%s)").
int devcoreDropUnclaimedInput(DeviceRecord* record);
// Where a reply to the record may begin in its queued port's buffer: past the whole, checked
// frames of the devices at other addresses (what the port service takes for them, or their
// pushed samples). 1 with *offset, 98 while the bytes there could still become one. When the
// buffer has no room for the next, the port service first takes the one at the head for its
// device. Reads what the port has.
int devcoreFramesAhead(DeviceRecord* record, int* offset);
// Whether the record's own pushed sample stands whole at the offset of its port's buffer with
// its checks right: 1, 98 while the bytes there could still be one, 0. Takes nothing.
int devcoreOwnSampleAt(DeviceRecord* record, int offset);
// Flushes the port, waits 0.05 s (reads away what a Bluetooth port holds); 1 when nothing is
// waiting then ("Failed to get rx count for %s (%s)" and 0 when it cannot tell).
int devcoreDrainPort(StationPort* port);
// Pings the device 100 times back to back (10 on most Bluetooth ports), waits, drains: 1 when
// the port went quiet ("Write failed on %s (%s)").
int devcoreStopDevice(DeviceRecord* record);
// 1 while the link is acceptable, 0 after too many failures ("Device communication error for %s").
int devcoreLinkQuality(DeviceRecord* record);

// ---- cancelpush.cpp: ending push mode ----

// Stops every pushing device on the port (null: every port of the range), soft or hard passes;
// 1 after the first pass that succeeded, 0 after four failed ones.
int devcoreCancelPush(StationPort* port, int hard);
