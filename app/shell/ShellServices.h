#pragma once
// What the main dialog asks of code that other parts of the program own: the device library's
// close, and the station connection and self-test run. Each does nothing until its owner
// installs an implementation.
class DLG_tollbenchDlg;

class DeviceLibrary {
  public:
    virtual ~DeviceLibrary() = default;
    // Puts the devices back into polled mode, closes the ports, ends the library's threads.
    virtual void closeAll() {}
};

// Handlers of the main dialog whose work belongs to the station connection, the self-test run
// and the camera tools.
class StationRoad {
  public:
    virtual ~StationRoad() = default;
    virtual void onConnect(DLG_tollbenchDlg&) {}
    virtual void onShowInfo(DLG_tollbenchDlg&) {}
    virtual void onSelect(DLG_tollbenchDlg&) {}
    virtual void connectionPoll(DLG_tollbenchDlg&) {}
    virtual void runTimer(DLG_tollbenchDlg&) {}  // states other than 1 and -1
    virtual void setDefaultTestThresholds() {}
    virtual void startSelfTests(DLG_tollbenchDlg&) {}
    virtual void onStationSelected(DLG_tollbenchDlg&, long stationIndex) { (void)stationIndex; }
    virtual void onCameraWarmup(DLG_tollbenchDlg&) {}
    virtual void onImageNoiseTests(DLG_tollbenchDlg&) {}
    virtual void onCameraProgramming(DLG_tollbenchDlg&) {}
    virtual void onReinitDevice(DLG_tollbenchDlg&) {}
};

// The installed implementations (never null; the defaults do nothing). Set before the main
// dialog is built; the objects must outlive it.
DeviceLibrary& deviceLibrary();
void setDeviceLibrary(DeviceLibrary* library);
StationRoad& stationRoad();
void setStationRoad(StationRoad* road);
