#pragma once
// The main road over pseudo-terminals, for the timing test and the benchmark of devcoreOpen:
// COM1 an IMU station, COM2 hubs at 0-2 and an IMU at 3, COM3 a Corrin tracker, COM4 a camera,
// COM5 the chip, COM6 an IMU on a USB bridge (a sysfs of its own says so), COM7 nothing, COM8 a
// port another program holds. Every other COM port resolves to nothing. Below it, one device
// alone on COM1, for the benchmarks of a single long exchange.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/linepeer.h"
#include "platform/sysfsprobe.h"
#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace dctest {

class MainRoad {
  public:
    // The COM ports (1-based) with a station bus, in the order of buses().
    static constexpr int kBusPorts[] = {1, 2, 3, 4, 6, 7, 8};
    static constexpr int kBridgeCom = 6;
    static constexpr int kBusyCom = 8;

    MainRoad() {
        add({sim::imuDevice(0, sim::imuStationDescriptor(0))});
        add({sim::hubDevice(0), sim::hubDevice(1), sim::hubDevice(2),
             sim::imuDevice(3, sim::imuStationDescriptor(3))});
        add({sim::corrinDevice(0, sim::corrinStationDescriptor(0))});
        add({sim::cameraDevice(0, 104)});
        add({sim::imuDevice(0, sim::imuStationDescriptor(0))});
        add({});
        add({});
        chip_ = std::make_unique<sim::PtyStrixel>(sim::vsdpChip(22, sim::vsdpStationDescriptor(0)));
        chip_->useAsLinePeer(true);
        ports_.addPort(5, chip_->path());
        for (size_t i = 0; i < stations_.size(); ++i) ports_.addPort(kBusPorts[i], stations_[i]->path());
        fakeBridge(station(kBridgeCom).path());
        busy_ = ::open(station(kBusyCom).path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (busy_ >= 0) flock(busy_, LOCK_EX | LOCK_NB);
    }
    ~MainRoad() {
        if (busy_ >= 0) ::close(busy_);
        platform::setSysfsRoot("");
        platform::resetLinePeers();
    }
    MainRoad(const MainRoad&) = delete;
    MainRoad& operator=(const MainRoad&) = delete;

    sim::PtyStation& station(int com) {
        for (size_t i = 0; i < stations_.size(); ++i)
            if (kBusPorts[i] == com) return *stations_[i];
        return *stations_.front();
    }
    sim::PtyStrixel& chip() { return *chip_; }
    std::vector<std::unique_ptr<sim::PtyStation>>& buses() { return stations_; }
    // The addresses that answer on the bus of COM com.
    std::vector<int> addresses(int com) const {
        switch (com) {
            case 2:
                return {0, 1, 2, 3};
            case 1:
            case 3:
            case 4:
            case 6:
                return {0};
            default:
                return {};
        }
    }

  private:
    void add(const std::vector<sim::StationDeviceConfig>& devices) {
        stations_.push_back(std::make_unique<sim::PtyStation>());
        for (const auto& d : devices) stations_.back()->bus().addDevice(d);
    }
    // A sysfs in which the terminal behind path hangs off a USB-UART bridge 10c4:ea60.
    void fakeBridge(const std::string& path) {
        namespace fs = std::filesystem;
        char real[PATH_MAX];
        const std::string node = realpath(path.c_str(), real) ? real : path;
        const std::string name = node.substr(node.rfind('/') + 1);
        sys_.write("devices/usb1/1-2/idVendor", "10c4\n");
        sys_.write("devices/usb1/1-2/idProduct", "ea60\n");
        fs::create_directories(sys_.file("devices/usb1/1-2/1-2:1.0"));
        fs::create_directories(sys_.file("class/tty/" + name));
        fs::create_directory_symlink("../../../devices/usb1/1-2/1-2:1.0",
                                     sys_.file("class/tty/" + name + "/device"));
        platform::setSysfsRoot(sys_.path());
    }

    tbtest::TempDir work_;
    tbtest::TempDir sys_;
    tbtest::ComDir ports_;
    tbtest::EnvGuard ini_{"VTPORTS_INI_DIR", work_.path()};
    tbtest::EnvGuard cache_{"XDG_CACHE_HOME", work_.path()};
    std::vector<std::unique_ptr<sim::PtyStation>> stations_;
    std::unique_ptr<sim::PtyStrixel> chip_;
    int busy_ = -1;
};

// The device on the terminal at the path as COM1, in a folder of its own (the ports' ini and
// the descriptor cache in it) with the library log off. open() finds it from the core as at the
// start, without waking it and for a loaded machine; close() closes every port.
class OnePortRoad {
  public:
    static constexpr unsigned kLoadedMachine = 2u << 16;

    explicit OnePortRoad(const std::string& devicePath) { ports_.addPort(1, devicePath); }

    int open() {
        serutilResetForTests();
        devcoreResetForTests();
        osutilResetForTests();
        timeutilResetForTests();
        return devcoreOpen(0, DEVCORE_OPEN_NO_WAKE | kLoadedMachine, nullptr, portStatus_, stationStatus_);
    }
    static void close() {
        devcoreCloseAll();
        serutilResetForTests();
        devcoreResetForTests();
        platform::resetLinePeers();
    }
    const tbtest::TempDir& work() const { return work_; }

  private:
    tbtest::EnvGuard noLog_{"VT_NOLOG", ""};
    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
    tbtest::EnvGuard ini_{"VTPORTS_INI_DIR", work_.path()};
    tbtest::EnvGuard cache_{"XDG_CACHE_HOME", work_.path()};
    tbtest::ComDir ports_;
    int portStatus_[DEVCORE_PORT_STATUS_COUNT] = {};
    int stationStatus_[DEVCORE_STATION_COUNT] = {};
};

}  // namespace dctest
