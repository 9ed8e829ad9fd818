#include "stations/selftest/SelfTestReport.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/shared/AppErrors.h"

namespace {
std::mutex g_reportLock;
std::FILE* g_report = nullptr;

std::string stationTypeText(const DeviceInfoHeader& h) {
    // The record's text fills its 24 characters when it is that long.
    return std::string(h.stationTypeText, strnlen(h.stationTypeText, sizeof h.stationTypeText));
}

bool isOlderLumo(int stationType) {
    return stationType == 20 || stationType == 21;
}

bool isCorrin(int stationType) {
    return stationType >= 70 && stationType <= 99;
}
}  // namespace

void OpenSelfTestReport() {
    {
        std::lock_guard guard(g_reportLock);
        if (g_report) std::fclose(g_report);
        // Binary, so every line ends with a line feed alone.
        g_report = std::fopen(kSelfTestReportPath, "wb");
        if (g_report) return;
    }
    ApplicationErrorExit();
}

void WriteSelfTestReportLine(const std::string& text) {
    std::lock_guard guard(g_reportLock);
    if (!g_report) return;
    std::fwrite(text.data(), 1, text.size(), g_report);
    std::fputc('\n', g_report);
}

void CloseSelfTestReport() {
    std::lock_guard guard(g_reportLock);
    if (!g_report) return;
    std::fclose(g_report);
    g_report = nullptr;
}

bool SelfTestReportOpen() {
    std::lock_guard guard(g_reportLock);
    return g_report != nullptr;
}

std::string ConnectionDetailsText(int portKind) {
    const char* kind = portKind == 0 ? "Serial" : portKind == 1 ? "USB" : "Unknown";
    return std::string("CONNECTION DETAILS: ") + kind;
}

std::vector<std::string> SelfTestReportHeader(const ReportHeaderFacts& f) {
    std::vector<std::string> lines;
    if (f.anyDevice && f.station) {
        if (isOlderLumo(f.station->stationTypeCode) && f.camera && f.camera->header.firmwareBuild <= 101)
            lines.push_back("WARNING: Unsupported Type Detected");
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
        if (!isCorrin(f.imu->header.stationTypeCode)) {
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
    for (const std::string& line : SelfTestReportHeader(facts)) WriteSelfTestReportLine(line);
}
