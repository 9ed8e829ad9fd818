#include "stations/connection/CoreStation.h"

#include "app/connection/StationTables.h"

int CoreStation::imuCount() const {
    return ImuCount();
}

int CoreStation::joystickCount() const {
    return JoystickCount();
}

int CoreStation::imuFirmwareBuild() const {
    const ImuInfo* info = CurrentImuInfo();
    return info ? info->header.firmwareBuild : -1;
}

CalibrationFacts CoreStation::calibration() const {
    const int index = g_currentStation.load();
    const ImuCalRecord* record = ImuCalRecordAt(index);
    if (!record) return {};
    return {record, g_calibrationChecksum[index], g_imuCalParsed[index]};
}

void BindCoreStation() {
    BindStation(std::make_shared<CoreStation>());
}
