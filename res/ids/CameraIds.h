#pragma once
// Resource ids of the camera tools: the camera page, the image viewer, the noise tests, the
// imager registers and the lens focusing tool.

// Camera page (dialog 148) and its reference picture.
inline constexpr int IDB_CAMERA_REFERENCE = 279;
inline constexpr int IDC_L2_STATUS = 1068;
inline constexpr int IDC_L2_RUN_SELF_TESTS = 1003;
inline constexpr int IDC_L2_IMAGE_NOISE_TESTS = 1014;
inline constexpr int IDC_L2_LATENCY_TESTS = 1042;
inline constexpr int IDC_L2_IMAGE_VIEWER = 1039;
inline constexpr int IDC_L2_REPROGRAM_FIRMWARE = 1044;
inline constexpr int IDC_L2_IMAGER_REGISTERS = 1015;
inline constexpr int IDC_L2_LENS_FOCUSING = 1034;
inline constexpr int IDC_L2_PROGRESS = 1089;

// Camera image viewer (dialog 143).
inline constexpr int IDD_IMAGE_VIEWER = 143;
inline constexpr int IDC_IV_PICTURE = 1067;
inline constexpr int IDC_IV_STATUS = 1068;
inline constexpr int IDC_IV_CONTINUOUS = 1006;
inline constexpr int IDC_IV_SINGLE = 1005;
inline constexpr int IDC_IV_CLOSE = 2;
inline constexpr int IDC_IV_SHUTTER = 1055;
inline constexpr int IDC_IV_GAIN = 1056;
inline constexpr int IDC_IV_MODE = 1057;
inline constexpr int IDC_IV_SAVE_SETTINGS = 3;
inline constexpr int IDC_IV_QUALITY = 1061;

// Image noise tests (dialog 139).
inline constexpr int IDD_IMAGE_NOISE_TESTS = 139;
inline constexpr int IDC_NT_SHUTTER = 1055;
inline constexpr int IDC_NT_GAIN = 1056;
inline constexpr int IDC_NT_MODE = 1057;
inline constexpr int IDC_NT_SUBSAMPLE = 1058;
inline constexpr int IDC_NT_SAVE_TO_CAMERA = 1033;
inline constexpr int IDC_NT_TAKE_SINGLE = 1036;
inline constexpr int IDC_NT_COMPARE_TWO = 1034;
inline constexpr int IDC_NT_COMPARE_THREE = 1035;
inline constexpr int IDC_NT_RUN_TESTS = 1059;
inline constexpr int IDC_NT_SAVE_CONFIG = 3;
inline constexpr int IDC_NT_CANCEL = 2;

// Imager registers (dialog 141): one edit per register row, in row order (rows 0-12 and 26 in
// the left column, 13-25 in the right).
inline constexpr int IDD_IMAGER_REGISTERS = 141;
inline constexpr int IDC_IR_READ_VALUES = 2;
inline constexpr int IDC_IR_CLOSE = 1;
inline constexpr int kImagerRegisterEditIds[27] = {1061, 1062, 1063, 1064, 1069, 1070, 1071, 1072, 1073,
                                                   1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082,
                                                   1083, 1084, 1085, 1086, 1087, 1088, 1089, 1090, 1091};

// Lens focusing tool (dialog 147).
inline constexpr int IDD_LUMO2_FOCUS = 147;
inline constexpr int IDC_FT_TARGETS_IN_GRID = 1080;
inline constexpr int IDC_FT_AREA_GOAL = 1085;
inline constexpr int IDC_FT_TARGET_COUNT = 1082;
inline constexpr int IDC_FT_MAX_TARGET_COUNT = 1083;
inline constexpr int IDC_FT_AVG_AREA = 1084;
inline constexpr int IDC_FT_MIN_AVG_AREA = 1089;
inline constexpr int IDC_FT_EXPOSURE_TYPE = 1081;
inline constexpr int IDC_FT_SHUTTER = 1055;
inline constexpr int IDC_FT_GAIN = 1056;
inline constexpr int IDC_FT_VISIBLE = 1171;
inline constexpr int IDC_FT_IR = 1170;
inline constexpr int IDC_FT_UV = 1173;
inline constexpr int IDC_FT_LAUNCH_VIEWER = 1077;
inline constexpr int IDC_FT_DONE = 2;
inline constexpr int IDC_FT_STATUS = 1079;
inline constexpr int IDC_FT_INSTRUCTIONS_TITLE = 1172;
