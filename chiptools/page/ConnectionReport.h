#pragma once
// The connection report: the chip's identity and settings as status lines, worked out from the
// register view alone. Chip bytes shown as characters (registers 12, 13 and 92) become '?'
// outside printable ASCII, so a 0 byte cannot cut a line and a control byte cannot break the
// status text.
#include <string>
#include <vector>

#include "chiptools/common/ChipGlobals.h"

struct ReportLine {
    int line;
    std::string text;
};

// The report lines (lines not listed stay empty); portNumber is the COM number shown.
std::vector<ReportLine> ConnectionReportLines(const SxRegisterImage& view, int portNumber);

// Parts of the report, for the tools that show them too.
char ReportChar(uint8_t byte);
std::string SerialNumberText(const SxRegisterImage& view);      // "0095757" or "095757XY"
std::string FirmwareRevisionText(const SxRegisterImage& view);  // "2.1.133.132.cal"
std::string CalDateText(const SxRegisterImage& view);           // "07/05/2015", "" when not set
std::string DataRateText(const SxRegisterImage& view);          // "100 Hz", "333.3333 Hz", error text
std::string TemperatureText(const SxRegisterImage& view);       // "25.0 Celsius"
bool IsObsoleteFirmware(const SxRegisterImage& view);
