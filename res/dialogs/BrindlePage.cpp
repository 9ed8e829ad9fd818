// Dialog 185: the Brindle tracker page (a child page; its controls join with the page itself).
// Its status text and progress bar are hidden.
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "res/dialogs/StationPageLayout.h"

namespace res {

ui::DialogTemplate brindlePage() {
    return stationPage(IDD_BRINDLE,
                       {{IDC_STATION_SELF_TESTS, "IMU Self Tests"},
                        {IDC_TRACKER_STATIC_CALIBRATION, "Static Calibration Test"},
                        {IDC_TRACKER_WARMUP, "Sensor Warmup Display"},
                        {IDC_TRACKER_CALIBRATION_CHECK, "IMU Calibration Data Check"}},
                       {{IDC_STATION_INERTIAL_RESPONSE, "Inertial Response Tests"},
                        {IDC_STATION_LATENCY_TESTS, "Data Latency Tests"},
                        {IDC_TRACKER_MIC_LIFE, "Microphone Life"},
                        {IDC_TRACKER_JOYSTICK, "Joystick Functionality"},
                        {IDC_TRACKER_EXT_BUTTON_BOARD, "Extended Button Board"}},
                       false);
}

}  // namespace res
