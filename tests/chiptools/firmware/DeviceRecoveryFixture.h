#pragma once
// The recovery of a chip on COM3, started as the page's Recover Device button starts it.
#include "chiptools/firmware/DeviceRecovery.h"
#include "tests/chiptools/firmware/FirmwareFixture.h"

namespace fwtest {

class DeviceRecovery : public FirmwareFixture {
  protected:
    void PressRecover() {
        session_.onUi([this] { OnRecoverDeviceButton(host_); });
    }
};

}  // namespace fwtest
