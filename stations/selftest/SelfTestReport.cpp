/*
 * Keeps the report file of a self-test run behind a lock and builds the header lines that start
 * it. Opening replaces the file and clears the failure flag, writing adds one line at a time while
 * the file is open, and a refused write or close goes through reportFailure, which shows a box
 * once per run. The header is built as plain text from the facts passed in and then takes the same
 * path as the tests' own lines.
 */
#include "stations/selftest/SelfTestReport.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/shared/AppErrors.h"
#include "app/shared/StationKinds.h"
#include "platform/syserror.h"
#include "platform/writefile.h"

namespace {
// Never held while a box is up.
std::mutex g_reportLock;
// The file and the failure flag are touched only with g_reportLock held.
platform::GrowingFile g_report;
bool g_reportFailed = false;

// Shows the first failure of a run; later ones add nothing the technician does not know.
void reportFailure(int err, std::unique_lock<std::mutex>& held) {
    if (g_reportFailed) return;
    // Set before the lock is released, so a second thread that fails while the box is up returns
    // without showing another. Holding the lock during the box would stall every thread that
    // writes a line or asks for the report's state.
    g_reportFailed = true;
    held.unlock();
    ShowApplicationError(SelfTestReportWriteErrorText(err));
}

std::string stationTypeText(const DeviceInfoHeader& h) {
    // The record's text fills its 24 characters when it is that long.
    return std::string(h.stationTypeText, strnlen(h.stationTypeText, sizeof h.stationTypeText));
}
}  // namespace

void OpenSelfTestReport() {
    {
        // The inner block releases the lock before the error exit below.
        std::lock_guard guard(g_reportLock);
        g_reportFailed = false;
        if (g_report.open(kSelfTestReportPath, platform::WriteMode::Replace)) return;
    }
    ApplicationErrorExit();
}

void WriteSelfTestReportLine(const std::string& text) {
    std::unique_lock held(g_reportLock);
    if (!g_report.isOpen()) return;
    // One write a line, so a refused one is known at once, not at the close, and is taken back
    // whole.
    if (g_report.writeLines(text + '\n')) return;
    // errno is read as the argument, before the unlock and the box can change it.
    reportFailure(errno, held);
}

void CloseSelfTestReport() {
    std::unique_lock held(g_reportLock);
    if (!g_report.isOpen()) return;
    if (!g_report.close()) reportFailure(errno, held);
}

bool SelfTestReportOpen() {
    std::lock_guard guard(g_reportLock);
    return g_report.isOpen();
}

bool SelfTestReportFailed() {
    std::lock_guard guard(g_reportLock);
    return g_reportFailed;
}

std::string SelfTestReportWriteErrorText(int err) {
    return std::string("ERROR: The self-test report ") + kSelfTestReportPath + " could not be written (" +
           platform::systemErrorText(err) + ").\nThe report does not hold all of this run's results.";
}

std::string ConnectionDetailsText(int portKind) {
    const char* kind = portKind == 0 ? "Serial" : portKind == 1 ? "USB" : "Unknown";
    return std::string("CONNECTION DETAILS: ") + kind;
}

std::vector<std::string> SelfTestReportHeader(const ReportHeaderFacts& f) {
    std::vector<std::string> lines;
    if (f.anyDevice && f.station) {
        // Without a camera its record is the empty one: version 0.
        const int cameraVersion = f.camera ? f.camera->header.firmwareBuild : 0;
        // Without a camera the version is 0, which is also at most 101, so an older Lumo with no
        // camera gets the warning too.
        if (IsOlderLumoForSelfTestReport(f.station->stationTypeCode) && cameraVersion <= 101)
            lines.push_back("WARNING: Unsupported Type Detected");
        // Slots count from 0 and COM numbers from 1: slot 2 is COM 3. Without a probe the kind is
        // -1, which reads "Unknown".
        const int comNumber = f.station->stationSlot + 1;
        lines.push_back(ConnectionDetailsText(f.portKind ? f.portKind(comNumber) : -1));
        lines.push_back("DESCRIPTOR VERSION: " + stationTypeText(*f.station));
        lines.push_back("STATION & PORT: " + std::to_string(comNumber));
    }
    if (f.selectedClass == 0 && f.imu) {
        lines.push_back("");
        lines.push_back("DEVICE FOUND: IMU (Inertial Measurement Unit)");
        lines.push_back("FIRMWARE REVISION: " + std::to_string(f.imu->header.firmwareBuild));
        lines.push_back("SERIAL NUMBER: " + std::to_string(f.imuSerial));
        if (!IsCorrinForSelfTestReport(f.imu->header.stationTypeCode)) {
            // Only an exact 0.0 counts as a failed read: 0.4 prints as 0 degrees and 36.9 as 36.
            // The call may take a while, since it starts the IMU.
            const double t = f.readTemperature ? f.readTemperature() : 0.0;
            lines.push_back(t == 0.0
                                ? std::string("TEMPERATURE: IMU Read Failed")
                                : "TEMPERATURE: " + std::to_string(static_cast<int>(t)) + " Degrees Celsius");
        }
    }
    if (f.selectedClass == 1 && f.camera) {
        lines.push_back("");
        lines.push_back("DEVICE FOUND: Camera");
        lines.push_back("DEVICE VERSION: " + std::to_string(f.camera->header.firmwareBuild));
        lines.push_back("FIRMWARE REVISION: " + std::to_string(f.camera->firmwareVersion));
        lines.push_back("SERIAL NUMBER: " + std::to_string(f.cameraSerial));
        lines.push_back("");
    }
    return lines;
}

void WriteSelfTestReportHeader(const ReportHeaderFacts& facts) {
    // The whole list, temperature read included, is built before the first line goes out. The lock
    // is taken for each line, not for the header as a whole, so a line from another thread could
    // fall in between.
    for (const std::string& line : SelfTestReportHeader(facts)) WriteSelfTestReportLine(line);
}
