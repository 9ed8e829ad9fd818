#pragma once
// The bootloader's short request loops: send, wait, take one read of the 3-byte reply, and try
// again until the expected reply or the last try.
#include <cstdint>
#include <functional>

#include "devlib/vsdp/vsdpframes.h"

inline constexpr const char* kPortErrorText = "ERROR: Could not send command to Strixel.  Port error?";

// What SendUntilAcknowledged returns when a send failed, beside the reply readers' 1, -1, -2.
inline constexpr int kRequestNotSent = 0;

// Hears each try that was not acknowledged: its count (from 0) and its reply result (-1 or -2).
using MissedTry = std::function<void(int attempt, int result)>;

// Sends request on g_sxPort up to tries times (sendWait: the serial layer's send wait), waiting
// waitMs after each send before one read of the reply. Returns 1 at the first reply with status
// ackStatus; after the last try, that try's result (-1 no or too short a reply, -2 another
// reply). A failed send sets line 17 to kPortErrorText and returns kRequestNotSent at once.
int SendUntilAcknowledged(const VsdpFrame& request, bool sendWait, uint8_t ackStatus, int tries, int waitMs,
                          const MissedTry& onMiss = nullptr);
