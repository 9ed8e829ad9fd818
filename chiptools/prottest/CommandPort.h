#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command interface's side of the serial line: raw bytes out and in. It knows nothing of the
// chip connection; every call names its port index.

// The most bytes one READ RESPONSE takes from the port; the rest waits for the next read.
constexpr int kCommandResponseMaxBytes = 4096;
// Closes the port and opens it at the rate without the port assignment file; true when open.
bool ReopenCommandPort(int port, int baudRate);

// Sends the bytes without waiting for them to leave, then gives the device 20 ms. False when
// the serial layer refused them (its error text says why).
bool SendCommandBytes(int port, const std::vector<uint8_t>& bytes);

// Takes what the port has received already, at most kCommandResponseMaxBytes, as two lower-case
// digits a byte. Bytes taken before a failure are kept; a closed port gives "".
std::string ReadCommandResponse(int port);
