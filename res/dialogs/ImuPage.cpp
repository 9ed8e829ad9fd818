// Dialog 169: the IMU page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "res/dialogs/StationPageLayout.h"

namespace res {

ui::DialogTemplate imuPage() {
    return stationPage(IDD_IMU,
                       {{IDC_STATION_SELF_TESTS, "IMU Self Tests"},
                        {IDC_IMU_STATIC_CALIBRATION, "Static Calibration View"},
                        {IDC_IMU_WARMUP, "Sensor Warmup Display"},
                        {IDC_IMU_CALIBRATION_CHECK, "IMU Calibration Data Check"}},
                       {{IDC_STATION_INERTIAL_RESPONSE, "Inertial Response Tests"},
                        {IDC_STATION_LATENCY_TESTS, "Data Latency Tests"},
                        {IDC_IMU_EXT_BUTTON_BOARD, "Extended Button Board"}},
                       true);
}

}  // namespace res
