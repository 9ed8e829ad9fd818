#pragma once
// Resource ids of Tollbench: dialogs, controls, bitmaps, icon and strings.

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
inline constexpr int IDS_ABOUTBOX = 101;

// Main dialog.
inline constexpr int IDC_SHOW_INFO = 6;
inline constexpr int IDC_TEST_LOG = 7;
inline constexpr int IDC_ERROR_LOG = 8;
inline constexpr int IDC_CONNECT = 1002;
inline constexpr int IDC_SELECT = 1004;
inline constexpr int IDC_CANCEL_TESTS = 1066;
inline constexpr int IDC_PAGE_FRAME = 1084;
inline constexpr int IDC_LOGO = 1088;
inline constexpr int IDC_STATUS_TEXT = 1271;
inline constexpr int IDC_MODE_SPIN = 1278;
inline constexpr int IDC_MODE_GROUP = 1279;
inline constexpr int IDC_BLUETOOTH_SEARCH = 1301;
inline constexpr int IDC_SEARCH_256_PORTS = 1302;
