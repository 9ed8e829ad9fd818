#pragma once
// The device core's detection on the test clock: simulated stations and chips bound to port
// indexes on in-process lines (not opened: devcoreOpen opens them), every other COM port
// resolving to nothing, the descriptor cache in a folder of the test's own.

#include <cstdio>
#include <memory>
#include <vector>

#include "devlib/devutil.h"
#include "sim/stations/personalities.h"
#include "sim/strixel/strixelchip.h"
#include "sim/strixel/strixellinepeer.h"
#include "tests/devlib/devcore/devcorerig.h"
#include "tests/support/envguard.h"

namespace dctest {

struct Chip {
    explicit Chip(const sim::StrixelConfig& config)
        : chip(config), lines(std::make_shared<sim::StrixelLinePeer>(chip, true)) {}
    sim::StrixelChip chip;
    std::shared_ptr<sim::StrixelLinePeer> lines;
    std::shared_ptr<tbtest::SimLine> line;
};

class DetectRig : public DevcoreRig {
  protected:
    // A station on port index with the devices, bound but not opened.
    Station& attach(int index, const std::vector<sim::StationDeviceConfig>& devices,
                    int kind = DEVCORE_PORT_PLAIN, bool lines = true,
                    const sim::StationBusConfig& config = {}) {
        auto s = std::make_unique<Station>(config);
        for (const auto& d : devices) s->bus.addDevice(d);
        s->line = std::make_shared<tbtest::SimLine>(s->bus, lines ? s->bus.linePeer() : nullptr, kind);
        serutilBindTestLine(index, s->line);
        stations_.push_back(std::move(s));
        return *stations_.back();
    }
    Chip& attachChip(int index, const sim::StrixelConfig& config) {
        chips_.push_back(std::make_unique<Chip>(config));
        Chip& c = *chips_.back();
        c.line = std::make_shared<tbtest::SimLine>(c.chip, c.lines, DEVCORE_PORT_PLAIN);
        serutilBindTestLine(index, c.line);
        return c;
    }
    void startAfresh() {
        DevcoreRig::startAfresh();
        chips_.clear();
    }

    int open(int option = -1, unsigned flags = 0, const uint16_t* linkIds = nullptr) {
        return devcoreOpen(option, flags, linkIds, portStatus, stationStatus);
    }
    std::vector<int> ports(int n) const { return std::vector<int>(portStatus, portStatus + n); }

    static ClassList& list(DevcoreClass c) { return devcoreClass(c); }
    static DeviceHandle* handle(DevcoreClass c, int i) { return &devcoreClass(c).handles[i]; }
    // The first station handle whose device is on the port index.
    static DeviceHandle* stationHandle(int portIndex) {
        ClassList& g = devcoreClass(CLASS_GENERICS);
        for (int i = 0; i < g.handleCount; ++i)
            if (g.handles[i].classType == DEVCORE_TYPE_STATION &&
                g.handles[i].record->port->index == portIndex)
                return &g.handles[i];
        return nullptr;
    }
    // A radio cache record for the IMU at the address of port slot 0 with the link ID, its
    // transmitter of build 52.
    static void cacheRecord(int address, uint16_t linkId, int bytes = DEVCORE_RF_RECORD_SIZE) {
        std::vector<uint8_t> record(static_cast<size_t>(bytes), 0);
        record[0] = static_cast<uint8_t>(linkId & 0xFF);
        record[1] = static_cast<uint8_t>(linkId >> 8);
        record[2] = DEVCORE_TYPE_IMU;
        record[9] = 52;
        char name[16];
        std::snprintf(name, sizeof name, "rf0%x.ini", address);
        devutilWriteHexBytes(name, bytes, record.data());
    }
    // The NVRAM bytes the station was asked to read (command 3) by now.
    static int nvramBytesRead(Station& s) {
        int n = 0;
        for (const auto& f : frames(s))
            if (f.bytes.size() == 6 && (f.bytes[1] & 0x0F) == 3) n += f.bytes[4];
        return n;
    }

    int portStatus[DEVCORE_PORT_STATUS_COUNT] = {};
    int stationStatus[DEVCORE_STATION_COUNT] = {};
    tbtest::TempDir noPortsDir_;  // an empty port folder: unbound COM ports resolve to nothing
    tbtest::TempDir cacheDir_;
    tbtest::EnvGuard noPorts_{"VT_COMDIR", noPortsDir_.path()};
    tbtest::EnvGuard noIni_{"VTPORTS_INI_DIR", noPortsDir_.path()};
    tbtest::EnvGuard cache_{"XDG_CACHE_HOME", cacheDir_.path()};
    std::vector<std::unique_ptr<Chip>> chips_;
};

}  // namespace dctest
