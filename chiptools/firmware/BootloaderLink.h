#pragma once
// The bootloader exchanges shared by the firmware update, the recovery and the bootloader test,
// all on g_sxPort at address 0.
#include <cstdint>

#include "devlib/vsdp/vsdpframes.h"

// Sends a frame on g_sxPort; wait selects the serial layer's send wait. True when sent.
bool SendToChip(const VsdpFrame& frame, bool wait);
bool SendToChip(const uint8_t* bytes, int length, bool wait);

// Gathers up to n reply bytes into buffer behind those already there: up to polls times, wait
// 1 ms and read what is still missing. Returns the number of bytes held. The polls fall on whole
// milliseconds after since (a monotonic time; by default the call's), so the time spent sending
// the request and in each read is not added to every wait; each poll wakes on its millisecond,
// not the tens of microseconds after it that a plain sleep gives (an update has 4096 of them).
int GatherReply(uint8_t* buffer, int n, int polls, double since = -1);

// Closes g_sxPort and opens it again at rate (useIni 0). True when it opened.
bool ReopenChipPort(int baudRate);
void CloseChipPort();
void DiscardChipInput();

// Expected 3-byte bootloader replies.
struct BootReply {
    uint8_t bytes[VSDP_REPLY_BOOT];
};
BootReply BootReplyOf(uint8_t status);
