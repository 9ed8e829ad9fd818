#pragma once
// The main dialog closes the device library through this seam, so that a test can see when it
// does. The default closes the device core.

class DeviceLibrary {
  public:
    virtual ~DeviceLibrary() = default;
    // Puts the devices back into polled mode, closes the ports, ends the library's threads.
    virtual void closeAll();
};

// The installed library (never null). Set before the main dialog is built; it must outlive it.
DeviceLibrary& deviceLibrary();
void setDeviceLibrary(DeviceLibrary* library);
