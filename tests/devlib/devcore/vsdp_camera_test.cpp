// A chip-based device beside a camera on one port, as on camera stations (station types
// 20-22): detection finds both, and a data rate that needs a faster line moves the camera
// first (its register 8), then the chip and the port.
#include <gtest/gtest.h>

#include <memory>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdp.h"
#include "sim/stations/sharedport.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

constexpr uint8_t kCameraAddress = 1;
constexpr int kCameraBaudRegister = 8;

class VsdpBesideCamera : public dctest::DetectRig {
  protected:
    void SetUp() override {
        DetectRig::SetUp();
        bus_.addDevice(sim::cameraDevice(kCameraAddress, 103));
        lines_ = std::make_shared<sim::SharedLinePeer>(
            std::vector<std::shared_ptr<platform::LinePeer>>{bus_.linePeer(), chipLines_});
        line_ = std::make_shared<tbtest::SimLine>(shared_, lines_, DEVCORE_PORT_PLAIN);
        serutilBindTestLine(0, line_);
        ASSERT_EQ(open(-1, 0), 1) << lastError();
        ASSERT_EQ(list(CLASS_VSDP).deviceCount, 1);
        ASSERT_EQ(list(CLASS_CAMERAS).deviceCount, 1);
        devcoreGetVsdpOps(ops_);
    }
    DeviceRecord* vsdp() { return list(CLASS_VSDP).devices[0]; }
    DeviceRecord* camera() { return list(CLASS_CAMERAS).devices[0]; }

    sim::StationBus bus_;
    sim::StrixelChip chip_{sim::vsdpChip(22, {})};
    std::shared_ptr<sim::StrixelLinePeer> chipLines_ = std::make_shared<sim::StrixelLinePeer>(chip_, true);
    sim::SharedPort shared_{{&bus_, &chip_}};
    std::shared_ptr<sim::SharedLinePeer> lines_;
    std::shared_ptr<tbtest::SimLine> line_;
    VsdpOps ops_{};
};

TEST_F(VsdpBesideCamera, AFasterRateMovesTheCameraTheChipAndThePort) {
    EXPECT_EQ(camera()->port, vsdp()->port);
    vsdp()->stationType = 21;
    VsdpConfig config{3, 0, 4, 0, 0};  // divisor 4 or less: 230400 on camera stations
    ASSERT_EQ(ops_.setConfig(&list(CLASS_VSDP).handles[0], config), 1) << lastError();
    EXPECT_EQ(vsdp()->vsdp.baudSetting, 4);
    EXPECT_EQ(port(0)->baud, 230400);
    line_->catchUp(platform::monotonicSeconds());
    EXPECT_EQ(bus_.registers(0)[kCameraBaudRegister], 4);
    EXPECT_EQ(bus_.deviceBaud(0), 230400) << "the camera follows";
    EXPECT_EQ(chip_.baudRate(), 230400) << "the chip follows";
    // Both still answer on the faster line.
    uint8_t sub = 0;
    EXPECT_EQ(devcoreGetMemoryBlock(camera(), 6, 1, &sub), 1) << lastError();
    uint8_t type = 0;
    EXPECT_EQ(devcoreGetMemoryBlock(vsdp(), VSDP_REG_DEVICE_TYPE, 1, &type), 1) << lastError();
    EXPECT_EQ(type, 22);
}

TEST_F(VsdpBesideCamera, ASlowRateKeepsEveryoneAt115200) {
    vsdp()->stationType = 20;
    VsdpConfig config{3, 0, 5, 0, 0};
    ASSERT_EQ(ops_.setConfig(&list(CLASS_VSDP).handles[0], config), 1) << lastError();
    EXPECT_EQ(port(0)->baud, 115200);
    EXPECT_EQ(bus_.deviceBaud(0), 115200);
    EXPECT_EQ(chip_.baudRate(), 115200);
}

}  // namespace
