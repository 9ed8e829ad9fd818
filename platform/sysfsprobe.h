#pragma once
// Hardware probes answered from sysfs. The root ("/sys") can be moved so that tests run against
// a fake tree.

#include <string>

namespace platform {

// Moves the sysfs root; an empty path restores "/sys".
void setSysfsRoot(const std::string& root);
std::string sysfsRoot();

// True when the terminal device at devicePath (a node or a symlink to one) sits behind a USB
// device with the given vendor and product IDs: its class/tty/<name>/device is followed up
// through its parents to the first one with idVendor and idProduct. False on any failure.
bool ttyBehindUsbDevice(const std::string& devicePath, unsigned vendor, unsigned product);

// True when a PCI device of the vendor with a bound driver (a started device) is present. With
// a non-zero subsystem tag, the 8-digit subsystem field (subsystem device, then subsystem
// vendor, in hexadecimal) must also end in the tag's hexadecimal digits.
bool pciDevicePresent(unsigned vendor, unsigned subsystemTag);

}  // namespace platform
