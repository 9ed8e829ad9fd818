#pragma once
// Control ids of the standard mode's station pages (dialogs 169, 167 and 185) and of the
// station chooser (dialog 219).

// Shared by the three station pages.
inline constexpr int IDC_STATION_SELF_TESTS = 1003;
inline constexpr int IDC_STATION_INERTIAL_RESPONSE = 1041;
inline constexpr int IDC_STATION_LATENCY_TESTS = 1042;
inline constexpr int IDC_STATION_STATUS = 1068;
inline constexpr int IDC_STATION_PROGRESS = 1089;

// The IMU page (169).
inline constexpr int IDC_IMU_STATIC_CALIBRATION = 1043;
inline constexpr int IDC_IMU_WARMUP = 1044;
inline constexpr int IDC_IMU_CALIBRATION_CHECK = 1045;
inline constexpr int IDC_IMU_EXT_BUTTON_BOARD = 1292;

// The tracker pages: Corrin (167) and Brindle (185, which alone has the button board).
inline constexpr int IDC_TRACKER_MIC_LIFE = 1043;
inline constexpr int IDC_TRACKER_STATIC_CALIBRATION = 1044;
inline constexpr int IDC_TRACKER_JOYSTICK = 1045;
inline constexpr int IDC_TRACKER_WARMUP = 1046;
inline constexpr int IDC_TRACKER_CALIBRATION_CHECK = 1047;
inline constexpr int IDC_TRACKER_EXT_BUTTON_BOARD = 1048;

// The station chooser "Device Selection" (219); its OK is id 1.
inline constexpr int IDD_DEVICE_SELECTION = 219;
inline constexpr int IDC_DEVICE_SELECTION_LIST = 1118;
