#pragma once
// Which serial ports open: the utilities page counts them, the processor pass-through lists
// them. Neither uses the port assignment file.
#include <string>
#include <vector>

// Detect Serial Ports tries COM1 to COM30 at this rate.
inline constexpr int kDetectPortCount = 30;
inline constexpr int kDetectBaudRate = 1152;

// The indexes below count whose port opens at the rate, each closed again. With closeFirst
// each index is closed before it is tried, so a port this program holds open is found too;
// without, such a port, like one another program holds, does not open and is not listed.
std::vector<int> OpenablePorts(int count, int baudRate, bool closeFirst);

// Detect Serial Ports: COM1 to COM30 that open at 1152 baud.
int CountSerialPorts();
// Its box: "Detected %d Serial Ports." titled "Port Detection".
std::string DetectedPortsText(int count);
inline constexpr const char* kPortDetectionCaption = "Port Detection";
