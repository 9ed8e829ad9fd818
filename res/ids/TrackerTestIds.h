#pragma once
// Resource ids of the tracker test dialogs that the IMU, tracker and camera pages open: the
// inertial response test, the joystick, the button board, the microphones and the latency test.

// Inertial response test (dialog 163).
inline constexpr int IDD_INERTIAL_RESPONSE = 163;
inline constexpr int IDC_IR_RESET_DISPLAY = 2;
inline constexpr int IDC_IR_DONE = 1092;
inline constexpr int IDC_IR_STATUS = 1068;
// The PASS boxes, one a row in row order: X, Y, Z accelerometer, gyro, magnetometer.
inline constexpr int IDC_IR_PASS_FIRST = 1033;  // to 1041
inline constexpr int IDC_IR_X_MAG_LABEL = 1099;
inline constexpr int IDC_IR_Y_MAG_LABEL = 1100;
inline constexpr int IDC_IR_Z_MAG_LABEL = 1101;

// Joystick (dialog 187): a label and a check box for each indicator.
inline constexpr int IDD_JOYSTICK = 187;
inline constexpr int IDC_JS_DONE = 1;
inline constexpr int IDC_JS_RESET = 2;
// The frame around the cross-hair; the id names it the owner of the area painted inside.
inline constexpr int IDC_JS_FRAME = 1070;
inline constexpr int IDC_JS_LEFT_MAX_LABEL = 1139;
inline constexpr int IDC_JS_RIGHT_MAX_LABEL = 1140;
inline constexpr int IDC_JS_UP_MAX_LABEL = 1141;
inline constexpr int IDC_JS_DOWN_MAX_LABEL = 1142;
inline constexpr int IDC_JS_CENTER_ALL_LABEL = 1138;
inline constexpr int IDC_JS_BUTTON1_LABEL = 1005;  // to 1008 for button 4
inline constexpr int IDC_JS_JOYSTICK_BUTTON_LABEL = 1136;
inline constexpr int IDC_JS_TRIGGER_LABEL = 1137;
inline constexpr int IDC_JS_LEFT_MAX = 1033;
inline constexpr int IDC_JS_RIGHT_MAX = 1034;
inline constexpr int IDC_JS_UP_MAX = 1035;
inline constexpr int IDC_JS_DOWN_MAX = 1036;
inline constexpr int IDC_JS_BUTTON1 = 1037;  // to 1040 for button 4
inline constexpr int IDC_JS_JOYSTICK_BUTTON = 1041;
inline constexpr int IDC_JS_TRIGGER = 1042;
inline constexpr int IDC_JS_CENTER_ALL = 1043;

// Extended button board (dialog 227).
inline constexpr int IDD_EXT_BUTTON_BOARD = 227;
inline constexpr int IDC_BB_CLOSE = 1;
inline constexpr int IDC_BB_RESET = 2;
inline constexpr int IDC_BB_BUTTON0 = 1193;
inline constexpr int IDC_BB_BUTTON1 = 1178;  // buttons 1 to 15 are 1178 to 1192
inline constexpr int IDC_BB_ANALOG0 = 1211;  // analog channels 0 to 3 are 1211 to 1214
inline constexpr int IDC_BB_ALL_BUTTONS_TESTED = 1210;
inline constexpr int IDC_BB_ANALOG_LIMITS_HIT = 1215;

// Microphone functionality (dialog 183).
inline constexpr int IDD_MIC_LIFE = 183;
inline constexpr int IDC_MIC_DONE = 1;
inline constexpr int IDC_MIC_RESTART = 2;
inline constexpr int IDC_MIC_TEXT1 = 1119;  // microphones #1 to #4 are 1119 to 1122

// Latency tests (dialog 168): a column of five values per device, in the order max, min,
// average, latest, failures.
inline constexpr int IDD_LATENCY = 168;
inline constexpr int IDC_LT_DONE = 1;
inline constexpr int IDC_LT_STATUS = 1068;
inline constexpr int IDC_LT_UNITS = 1069;
inline constexpr int IDC_LT_IMU_FIRST = 1104;     // to 1108
inline constexpr int IDC_LT_CAMERA_FIRST = 1109;  // to 1113
