#pragma once
// The self-test report "Data/SelfTestReport.txt" (in the working directory): created afresh at
// the start of every run, a header that says which station was tested, then the tests' own
// lines, each ended by a line feed. The UI thread opens it and writes the header, the run's
// worker writes its lines, the UI thread closes it; any thread may call, and a line written
// while the report is closed (the report switched off) goes nowhere.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devlib/dsc.h"

inline constexpr const char* kSelfTestReportPath = "Data/SelfTestReport.txt";

// Creates the report afresh; no symbolic link or other entry planted in its place is written
// through. When it cannot be created the "Application Error" box is shown and the program ends
// with status 1.
void OpenSelfTestReport();
// Writes the text and a line feed.
void WriteSelfTestReportLine(const std::string& text);
// Closes the report; closing a closed report does nothing.
void CloseSelfTestReport();
bool SelfTestReportOpen();
// A line or the close of this run's report was not written (a full disk): the report lacks what
// the run found. The first such failure of a run shows the "Application Error" box with the
// reason; the program goes on, since the run's result on screen is still worth having.
bool SelfTestReportFailed();
// The box's text for the system error number.
std::string SelfTestReportWriteErrorText(int err);

// What the header says of the chosen station, from the records of the last connection.
struct ReportHeaderFacts {
    bool anyDevice = false;  // an IMU, camera or generic device was found
    int selectedClass = 0;   // 0 IMU, 1 camera, 3 VSDP
    // The chosen device's own record (IMU, camera or VSDP), or none.
    const DeviceInfoHeader* station = nullptr;
    // The chosen station's IMU and camera records, where it has one; with no camera record the
    // header reads the empty one (version 0).
    const ImuInfo* imu = nullptr;
    const CameraInfo* camera = nullptr;
    // Serial numbers from the calibration records.
    uint32_t imuSerial = 0;
    uint32_t cameraSerial = 0;
    // The USB-UART probe for a COM number (1 USB bridge, 0 plain serial port, else unknown).
    std::function<int(int comNumber)> portKind;
    // Starts the IMU and reads its temperature; 0 when the read failed.
    std::function<double()> readTemperature;
};

// "CONNECTION DETAILS: Serial", "... USB" or "... Unknown" for the probe's answer 0, 1 or other.
std::string ConnectionDetailsText(int portKind);

// The header's lines, in order.
std::vector<std::string> SelfTestReportHeader(const ReportHeaderFacts& facts);
// Writes them to the report.
void WriteSelfTestReportHeader(const ReportHeaderFacts& facts);
