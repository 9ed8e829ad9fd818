#pragma once
// The station search on the connect worker: open the device library over every port, copy its
// ten operation tables and their handles into the application's tables
// (app/connection/StationTables.h), count the devices and the detected stations.

// Opens the library (the embedded board's ports when g_embeddedBoardMode is 1, else every COM
// port, slow Bluetooth timing while g_sxSlowMode is set), copies the tables, gets the handles of
// every class that has devices and sets g_totalDevices.
void OpenDevices();

// The connect worker's body: g_testStatus 0, OpenDevices, then g_connectResult := the count of
// detected stations, stored last (the poll reads the tables once it leaves -99).
void ConnectThreadProc();
