#pragma once
// Which serial ports exist, as the chip page and the command interface list them.
#include <vector>

// The rate every port is probed at.
inline constexpr int kPortProbeBaudRate = 115200;

// Indexes 0 to portsToSearch - 1 that open at 115200 baud, in order; each is closed again (the
// chip's port too). The serial layer takes indexes 0-31 only, so at most 32 are listed.
std::vector<int> ProbeSerialPorts(int portsToSearch);

// True when the port cannot say how much input waits: its line has hung up (an adapter pulled;
// reads then give nothing, as on a silent line) or it is not open.
bool LineHungUp(int port);
