#pragma once
// Resource ids of the utilities page (dialog 149, IDD_BLANK) and the processor pass-through
// dialog it opens.

// Utilities page.
inline constexpr int IDC_UT_DETECT_SERIAL_PORTS = 1006;
inline constexpr int IDC_UT_COMMAND_INTERFACE = 1242;
inline constexpr int IDC_UT_WIRELESS_SIGNAL_LOSS = 1008;
inline constexpr int IDC_UT_DESK_LINE_TESTS = 1010;
inline constexpr int IDC_UT_PROCESSOR_PASS_THROUGH = 1011;
inline constexpr int IDC_UT_APPLICATION_HELP = 1009;
// The page's bitmap; it has no drawing yet, so its picture is an empty frame for now.
inline constexpr int IDB_UTILITIES = 276;

// Processor pass-through (dialog 237).
inline constexpr int IDD_PASS_THRU = 237;
inline constexpr int IDC_PTH_SET_MODE = 1;
inline constexpr int IDC_PTH_CLOSE = 2;
inline constexpr int IDC_PTH_COMMAND = 1249;
inline constexpr int IDC_PTH_PC_PORT = 1250;
inline constexpr int IDC_PTH_PC_BAUD = 1120;
inline constexpr int IDC_PTH_PROCESSOR_PORT = 1251;
