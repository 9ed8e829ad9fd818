/*
 * Gives the numbers by which the program's code refers to its dialogs, controls, bitmaps and
 * strings. A control number means something only together with its dialog, since many are used
 * again: 1222 is the baud rate in dialogs 231 and 228 but the zoom scaling in 229. A new control
 * therefore needs a number free within its own dialog, and a handler or lookup must know which
 * dialog it works on. As inline constexpr values the numbers can serve as case labels, and several
 * sources can include them without duplicate definitions.
 */
#pragma once
// Resource ids of Tollbench: dialogs, controls, bitmaps, icon and strings.
#include "res/ids/CameraIds.h"
#include "res/ids/StationIds.h"

// Dialogs and pages.
inline constexpr int IDD_TOLLBENCH_DIALOG = 102;
inline constexpr int IDD_LUMO2 = 148;
inline constexpr int IDD_BLANK = 149;
inline constexpr int IDD_CORRIN = 167;
inline constexpr int IDD_IMU = 169;
inline constexpr int IDD_BRINDLE = 185;
inline constexpr int IDD_STRIXEL = 228;

// Icon, bitmaps, strings.
inline constexpr int IDR_MAINFRAME = 150;
inline constexpr int IDB_LOGO = 134;
// The chip page's small bitmaps beside its tool buttons.
inline constexpr int IDB_SX_SEARCH = 301;
inline constexpr int IDB_SX_CONNECT = 302;
inline constexpr int IDB_SX_DISCONNECT = 303;
inline constexpr int IDB_SX_SHOW_REGISTERS = 304;
inline constexpr int IDB_SX_SET_REGISTERS = 305;
inline constexpr int IDB_SX_VIEW_DATA = 306;
inline constexpr int IDB_SX_SELF_DIAGNOSTICS = 307;
inline constexpr int IDB_SX_CALIBRATION = 308;
inline constexpr int IDB_SX_COMMAND_INTERFACE = 309;
inline constexpr int IDB_SX_FIRMWARE_UPDATE = 310;
// The pictures 301 to 311 run without a gap, eleven in all, as many as the chip page's bitmap
// controls (1276 to 1285 and 1287).
inline constexpr int IDB_SX_RECOVER_DEVICE = 311;
inline constexpr int IDS_ABOUTBOX = 101;

// Main dialog.
inline constexpr int IDC_SHOW_INFO = 6;
inline constexpr int IDC_TEST_LOG = 7;
inline constexpr int IDC_ERROR_LOG = 8;
inline constexpr int IDC_CONNECT = 1002;
// The chip page uses 1004 too, for IDC_SX_DISCONNECT, so the number alone does not tell which of
// the two buttons is meant.
inline constexpr int IDC_SELECT = 1004;
inline constexpr int IDC_CANCEL_TESTS = 1066;
inline constexpr int IDC_PAGE_FRAME = 1084;
// This is the control; the picture has a number of its own, IDB_LOGO.
inline constexpr int IDC_LOGO = 1088;
inline constexpr int IDC_STATUS_TEXT = 1271;
inline constexpr int IDC_MODE_SPIN = 1278;
inline constexpr int IDC_MODE_GROUP = 1279;
inline constexpr int IDC_BLUETOOTH_SEARCH = 1301;
inline constexpr int IDC_SEARCH_256_PORTS = 1302;

// Command interface (dialog 231).
inline constexpr int IDD_SX_PROT_TEST = 231;
inline constexpr int IDC_PT_PRESET = 1118;
inline constexpr int IDC_PT_SEND_PRESET = 1291;
inline constexpr int IDC_PT_COMMAND = 1233;
inline constexpr int IDC_PT_SEND_COMMAND = 1290;
// 1248 also stands for the partial packets setting in dialog 238 and for the third recording
// choice among the logging options.
inline constexpr int IDC_PT_APPEND_CS = 1248;
inline constexpr int IDC_PT_COMM_PORT = 1243;
inline constexpr int IDC_PT_BAUD_RATE = 1222;
inline constexpr int IDC_PT_PROTOCOL = 1223;
inline constexpr int IDC_PT_RESPONSE = 1234;
inline constexpr int IDC_PT_READ_RESPONSE = 1009;

// Register view (dialog 232).
inline constexpr int IDD_CONFIG_REGISTERS = 232;
// These four run from 1286 to 1289; the chip page uses the last three again for a bitmap and two
// other controls.
inline constexpr int IDC_CR_DEVICE_INFO = 1286;
inline constexpr int IDC_CR_HEALTH = 1287;
inline constexpr int IDC_CR_OPERATING_STATE = 1288;
inline constexpr int IDC_CR_EXTENDED = 1289;

// Register settings (dialog 233).
inline constexpr int IDD_SX_SET_CONFIG = 233;
inline constexpr int IDC_SC_PARAMETER = 1241;
inline constexpr int IDC_SC_VALUE = 1242;
inline constexpr int IDC_SC_HELP = 1061;
// The numbers from here to IDC_SC_CLOSE do not follow the order of listing, and 1283 is not among
// them, so they cannot be walked as a range.
inline constexpr int IDC_SC_SET_REGISTER = 1282;
inline constexpr int IDC_SC_SAVE_ALL = 1281;
inline constexpr int IDC_SC_RESTORE_DEFAULTS = 1285;
inline constexpr int IDC_SC_CLOSE = 1284;
inline constexpr int IDC_SC_STATUS = 1068;

// Dialog 238: the bootloader QA test's settings.
inline constexpr int IDD_BOOTLOADER_TEST = 238;
inline constexpr int IDC_BT_RETRIES = 1065;
inline constexpr int IDC_BT_ACTIVATE = 1246;
inline constexpr int IDC_BT_ITERATIONS = 1247;
inline constexpr int IDC_BT_PARTIAL_PACKETS = 1248;
inline constexpr int IDC_BT_CORRUPTED_PACKETS = 1249;
inline constexpr int IDC_BT_FORCED_RESENDS = 1250;
inline constexpr int IDC_BT_INTRODUCE_DELAYS = 1293;
inline constexpr int IDC_BT_SUPPORT_APP_MODE = 1294;

// Boresight calibration (dialog 240).
inline constexpr int IDD_SX_EXT_CAL = 240;
// The six steps are consecutive, step n being 1258 + n: step 4 is 1262. Keep them so if code
// counts through them. The matrix does not continue the run, as 1265 is left out.
inline constexpr int IDC_EC_STEP1 = 1259;
inline constexpr int IDC_EC_STEP2 = 1260;
inline constexpr int IDC_EC_STEP3 = 1261;
inline constexpr int IDC_EC_STEP4 = 1262;
inline constexpr int IDC_EC_STEP5 = 1263;
inline constexpr int IDC_EC_STEP6 = 1264;
inline constexpr int IDC_EC_MATRIX = 1266;
inline constexpr int IDC_EC_PROGRESS = 1089;
inline constexpr int IDC_EC_ENABLE_ON_APPLY = 1287;
inline constexpr int IDC_EC_SAVE_ON_APPLY = 1252;
// The numbers 2 to 4 come back in the data viewer with other meanings: 3 applies the calibration
// here but stops the streaming there.
inline constexpr int IDC_EC_RUN_PROCESS = 4;
inline constexpr int IDC_EC_APPLY = 3;
inline constexpr int IDC_EC_CLOSE = 2;
// Data viewer (dialog 229) and its logging options (236) and comments (256) dialogs.
inline constexpr int IDD_SERIAL_VIEWER = 229;
inline constexpr int IDD_SX_DATA_LOGGING = 236;
inline constexpr int IDD_COMMENTS = 256;
inline constexpr int IDC_SV_START_STREAMING = 2;
inline constexpr int IDC_SV_STOP_STREAMING = 3;
inline constexpr int IDC_SV_RESET_PLOTS = 4;
inline constexpr int IDC_SV_LOGGING_OPTIONS = 5;
inline constexpr int IDC_SV_BYTES = 1215;
inline constexpr int IDC_SV_DISPLAY_MODE = 1220;
inline constexpr int IDC_SV_ZOOM_SCALING = 1222;
inline constexpr int IDC_SV_PACKET_ID = 1223;
inline constexpr int IDC_SV_TIMESTAMP = 1224;
inline constexpr int IDC_SV_COMMAND_LABEL = 1226;
inline constexpr int IDC_SV_TEMPERATURE = 1227;
inline constexpr int IDC_SV_SEND_CONTINUOUSLY = 1228;
inline constexpr int IDC_SV_SEND_ONCE = 1229;
inline constexpr int IDC_SV_COMMAND_STRING = 1230;
inline constexpr int IDC_SV_ZOOM_AROUND = 1234;
inline constexpr int IDC_SV_SHOW_REGISTERS = 1235;
inline constexpr int IDC_SV_DOWNSAMPLING = 1237;
inline constexpr int IDC_SV_SCREENSHOT = 1239;
inline constexpr int IDC_SV_ERRORS = 1242;
inline constexpr int IDC_SV_THEME = 1280;
inline constexpr int IDC_SV_TOGGLE_PANEL = 1303;
inline constexpr int IDC_COMMENT_TEXT = 1061;
// Each kind of recording has a choice and a file name, but the distance between the two numbers
// varies: 1244 goes with 1246 and 1245 with 1247, while 1248 goes with 1249. A name's number
// cannot be had by adding a fixed offset.
inline constexpr int IDC_LOG_RECORD_TEXT = 1244;
inline constexpr int IDC_LOG_RECORD_BINARY = 1245;
inline constexpr int IDC_LOG_TEXT_NAME = 1246;
inline constexpr int IDC_LOG_BINARY_NAME = 1247;
inline constexpr int IDC_LOG_RECORD_THIRD = 1248;
inline constexpr int IDC_LOG_THIRD_NAME = 1249;

// Chip page (dialog 228).
inline constexpr int IDC_SX_DISCONNECT = 1004;
inline constexpr int IDC_SX_PROGRESS = 1089;
inline constexpr int IDC_SX_COMM_PORT = 1119;
inline constexpr int IDC_SX_COMM_PORT_LABEL = 1219;
inline constexpr int IDC_SX_BAUD_RATE = 1222;
inline constexpr int IDC_SX_BAUD_RATE_LABEL = 1225;
inline constexpr int IDC_SX_FIRMWARE_UPDATE = 1227;
inline constexpr int IDC_SX_GFW = 1230;
inline constexpr int IDC_SX_SET_DEVICE_REGISTERS = 1232;
inline constexpr int IDC_SX_LCAL = 1233;
inline constexpr int IDC_SX_RCAL = 1234;
inline constexpr int IDC_SX_SEARCH_AND_CONNECT = 1235;
inline constexpr int IDC_SX_CALIBRATION_UTILITIES = 1236;
inline constexpr int IDC_SX_SHOW_REGISTERS = 1237;
inline constexpr int IDC_SX_RUN_SELF_DIAGNOSTICS = 1238;
inline constexpr int IDC_SX_COMMAND_INTERFACE = 1242;
inline constexpr int IDC_SX_RECOVER_DEVICE = 1253;
// A loop from first to last, both included, reaches ten controls. The same numbers mean other
// things elsewhere, such as 1278 for the main dialog's IDC_MODE_SPIN, so a range test holds only
// for the chip page's own controls.
inline constexpr int IDC_SX_BITMAP_FIRST = 1276;  // 1276-1285 and 1287: small bitmaps beside the buttons
inline constexpr int IDC_SX_BITMAP_LAST = 1285;
// The eleventh bitmap lies outside the range, with 1286 between them, so whatever is done to all
// the small bitmaps has to name this one separately.
inline constexpr int IDC_SX_BITMAP_EXTRA = 1287;
inline constexpr int IDC_SX_VIEW_SENSOR_DATA = 1288;
inline constexpr int IDC_SX_SLOW_POWER_ON = 1289;
inline constexpr int IDC_SX_CONNECT_MANUALLY = 1294;
inline constexpr int IDC_SX_SCAN_ALL_ADDRESSES = 1296;

#include "res/ids/TrackerTestIds.h"
#include "res/ids/UtilitiesIds.h"
