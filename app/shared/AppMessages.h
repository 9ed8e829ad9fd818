#pragma once
// Application messages that pages, dialogs and workers send to the main dialog (or to a page or
// dialog itself where noted). Always sent, never posted: the sender waits for the handler.
#include "ui/Types.h"

inline constexpr unsigned WM_APP_RUN_SELF_TESTS = ui::WM_APP + 1;
inline constexpr unsigned WM_APP_CAMERA_WARMUP = ui::WM_APP + 2;
inline constexpr unsigned WM_APP_IMAGE_NOISE_TESTS = ui::WM_APP + 3;
inline constexpr unsigned WM_APP_CAMERA_PROGRAMMING = ui::WM_APP + 4;
inline constexpr unsigned WM_APP_REINIT_DEVICE = ui::WM_APP + 5;
inline constexpr unsigned WM_APP_IMAGE_READY = ui::WM_APP + 8;     // to the image viewer
inline constexpr unsigned WM_APP_STATUS_UPDATE = ui::WM_APP + 9;   // lParam: title code 0-7
inline constexpr unsigned WM_APP_HUB_CONNECTED = ui::WM_APP + 10;  // to the utilities page
inline constexpr unsigned WM_APP_SELECT_PAGE = ui::WM_APP + 12;
inline constexpr unsigned WM_APP_ENABLE_CONNECT = ui::WM_APP + 13;
inline constexpr unsigned WM_APP_ENABLE_TEST_LOG = ui::WM_APP + 14;
inline constexpr unsigned WM_APP_TEST_FINISHED = ui::WM_APP + 18;
inline constexpr unsigned WM_APP_REMOVE_PAGE = ui::WM_APP + 19;
inline constexpr unsigned WM_APP_STATION_SELECTED = ui::WM_APP + 20;  // lParam: station index
inline constexpr unsigned WM_APP_HUB_TESTS_DONE = ui::WM_APP + 21;
