// The embedded board: its settings in "hardware.cfg", powering all its ports at once, its DIO
// device, and the port row of its front-panel display.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "devlib/cfgfile.h"
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/devutil.h"
#include "devlib/gpio.h"
#include "devlib/lcd.h"
#include "devlib/osutil.h"
#include "devlib/timeutil.h"

namespace {

// Prepares the embedded board around the probing that devcoreOpen does. The port range, sync port
// and hardware kind go from the settings file into g_devcore.open, and the power-up and the DIO
// search work from there, so the read has to come first. The display functions share a start
// column and first port in g_devcore.acquisition: devcoreLcdShowPorts must store them before
// devcoreLcdMarkPort can place a mark.
constexpr const char* kHardwareCfg = "hardware.cfg";
constexpr double kCloseWait = 3.0;
constexpr double kPowerSettle = 3.5;
constexpr uint32_t kSettlePins = 0x180;
constexpr int kBoardBaud = 115200;
constexpr int kDioDriver = 4;
constexpr int kDioAddress = 3;
// Stands for a last port that the file did not give; its default can be worked out only once the
// first port is known.
constexpr int kUnset = INT_MIN;
constexpr int kPortRowLine = 2;

struct SdpSettings {
    int32_t first;
    int32_t last;
    int32_t signal;
    int32_t hardware;
    int32_t voltage;
};

bool validPort(int port) {
    return port >= 0 && port < DEVCORE_PORTS;
}

void logReplaced(const char* key, int value, int replacement) {
    char line[120];
    std::snprintf(line, sizeof line, "hardware.cfg: %s %d outside the ports, %d used", key, value,
                  replacement);
    osutilLog(line);
}

}  // namespace

// The range already in g_devcore.open supplies the defaults, so devcoreOpen must set it before the
// call. The settings are stored even when the file cannot be opened; the result is then 0.
int devcoreReadHardwareCfg(int* hardware, int* voltage) {
    static const CfgKey kKeys[] = {
        {static_cast<int16_t>(offsetof(SdpSettings, first)), "sdpPortFirst", 1, 0},
        {static_cast<int16_t>(offsetof(SdpSettings, last)), "sdpPortLast", 1, 0},
        {static_cast<int16_t>(offsetof(SdpSettings, signal)), "sdpPortSignal", 1, 0},
        {static_cast<int16_t>(offsetof(SdpSettings, hardware)), "sdpHardware", 1, 0},
        {static_cast<int16_t>(offsetof(SdpSettings, voltage)), "sdpPortVoltage", 1, 0},
        {-1, nullptr, 0, 0},
    };
    CfgKeyTable table{};
    table.lists[2] = kKeys;
    DevcoreOpenSettings& o = g_devcore.open;
    const int count = o.lastPort - o.firstPort + 1;
    SdpSettings s{o.firstPort, kUnset, -1, 0, 0};
    int found = 0;
    if (cfgfileOpen(kHardwareCfg)) {
        found = cfgfileReadSection("SDP", &table, &s);
        cfgfileClose();
    }
    // Ports outside 0..31, or a range that runs backwards, fall back to the defaults.
    if (!validPort(s.first)) {
        logReplaced("sdpPortFirst", s.first, o.firstPort);
        s.first = o.firstPort;
    }
    // Moving only the first port keeps the number of ports: a range of 0..7 with sdpPortFirst 4
    // ends at 4 + 8 - 1 = 11. A first port of 28 would give 35, which is cut to 31.
    int defaultLast = s.first + count - 1;
    if (defaultLast > DEVCORE_PORTS - 1) defaultLast = DEVCORE_PORTS - 1;
    if (s.last == kUnset) {
        s.last = defaultLast;
    } else if (!validPort(s.last) || s.last < s.first) {
        logReplaced("sdpPortLast", s.last, defaultLast);
        s.last = defaultLast;
    }
    if (s.signal != -1 && !validPort(s.signal)) {
        logReplaced("sdpPortSignal", s.signal, -1);
        s.signal = -1;
    }
    o.firstPort = s.first;
    o.lastPort = s.last;
    // With no signal port named, the first port of the range takes the sync role. Hardware kind 2
    // keeps -1 instead, and devcoreOpen then opens no sync port.
    o.syncPort = s.signal == -1 && s.hardware != 2 ? s.first : s.signal;
    o.sdpHardware = s.hardware;
    *hardware = s.hardware;
    *voltage = s.voltage;
    if (s.hardware == 2) gpioOpen();
    return found;
}

void devcoreBoardPowerUp() {
    DevcoreOpenSettings& o = g_devcore.open;
    // Ports stay closed for at least 3 s before they are opened again: closed at 100.0 and called
    // at 101.2, this sleeps 1.8 s.
    const double wait = o.lastPortClose + kCloseWait - timeutilNow();
    if (wait > 0) timeutilSleep(wait);
    // A port that fails gets its status and the loop goes on, so one bad port does not keep the
    // others from being powered.
    for (int i = o.firstPort; i <= o.lastPort; ++i) {
        StationPort& port = g_devcore.ports[i];
        if (!port.open && !devcoreOpenPort(i, kBoardBaud)) {
            port.status = PORT_CANNOT_OPEN;
            continue;
        }
        if (!devcoreSetPower(&port, 1)) {
            port.status = PORT_LINE_FAILED;
            devcoreClosePort(&port);
        }
    }
    const bool gpio = o.sdpHardware == 2;
    // The pins stay raised during the settle time, and that single wait serves all the ports
    // together.
    if (gpio) gpioSetOutputs(kSettlePins, kSettlePins);
    timeutilSleep(kPowerSettle);
    if (gpio) gpioSetOutputs(kSettlePins, 0);
}

void devcoreFindDioDevice() {
    DioSettings dio{};
    // Preset to -1 so that a section without a port number fails the validPort test.
    dio.dioPort = -1;
    if (!devutilReadDioSection(&dio) || dio.dioDriver != kDioDriver || !validPort(dio.dioPort)) return;
    DevcoreOpenSettings& o = g_devcore.open;
    // A port inside the range was probed by devcoreOpen, so its device is looked up among the
    // generics and not probed a second time.
    if (dio.dioPort >= o.firstPort && dio.dioPort <= o.lastPort) {
        const ClassList& generics = devcoreClass(CLASS_GENERICS);
        for (int i = 0; i < generics.deviceCount; ++i) {
            DeviceRecord* r = generics.devices[i];
            if (r->frame.type == DEVCORE_TYPE_DIO && r->port->index == dio.dioPort) o.dio = r;
        }
        return;
    }
    StationPort& port = g_devcore.ports[dio.dioPort];
    // Remembers who opened the port: a failed probe closes it only if it was opened here. After a
    // success it stays open, because o.dio refers to a device on it.
    const bool openedHere = !port.open;
    if (openedHere && !devcoreOpenPort(dio.dioPort, kBoardBaud)) {
        devcoreSetError("Can't open port for DIO device");
        return;
    }
    int wake = 0;
    DeviceRecord* r = devcoreProbeAddress(&port, kDioAddress, 0, 0, &wake);
    if (r && r->frame.type == DEVCORE_TYPE_DIO) {
        o.dio = r;
        return;
    }
    if (openedHere) devcoreClosePort(&port);
}

void devcoreLcdShowPorts(int firstPort, int lastPort) {
    DevcoreOpenSettings& open = g_devcore.open;
    if (!open.lcd) return;
    LcdConfig lcd{};
    if (lcdGetConfig(&lcd) != 1) return;
    // Only a negative value switches the port row off for later calls; a failed read of the
    // configuration leaves it on, to be tried again.
    if (lcd.present < 0) {
        open.lcd = 0;
        return;
    }
    const int ports = lastPort - firstPort + 1;
    if (ports < 1 || lcd.columns < 1) return;
    // Columns count from 1. With 20 columns and 8 ports the start is (20 - 8) / 2 + 1 = 7, so six
    // blanks come before the eight underscores.
    const int start = (lcd.columns - ports) / 2 + 1;
    g_devcore.acquisition.lcdStartColumn = start;
    g_devcore.acquisition.lcdFirstPort = firstPort;
    char row[DEVCORE_BUFFER_SIZE];
    int at = 0;
    for (int i = 1; i < start && at < DEVCORE_BUFFER_SIZE - 1; ++i) row[at++] = ' ';
    for (int i = 0; i < ports && at < DEVCORE_BUFFER_SIZE - 1; ++i) row[at++] = '_';
    row[at] = '\0';
    lcdPrintLine(row, kPortRowLine);
}

void devcoreLcdMarkPort(int portIndex, int mark) {
    if (!g_devcore.open.lcd) return;
    const DevcoreAcquisitionState& acq = g_devcore.acquisition;
    // With a start column of 7 and a first port of 0, port 3 is marked in column 10.
    lcdMoveTo(acq.lcdStartColumn + portIndex - acq.lcdFirstPort, kPortRowLine);
    lcdPutChar(mark == 1 ? '=' : mark == 2 ? '-' : 0xFF);
}
