// The main road over pseudo-terminals, the real serial path: devcoreOpen over eight ports finds
// what the in-process line finds. Reply time-outs of 20 ms hang on the machine keeping them,
// hence the timing label; the later opens carry a timing multiplier for a loaded machine.
#include <gtest/gtest.h>

#include <vector>

#include "tests/devlib/devcore/devcorerig.h"
#include "tests/devlib/devcore/mainroad.h"

namespace {

// Opens the device library three times over simulated stations on pseudo-terminals and checks what
// detection found. The fixture holds the road and the two status arrays. The test compares those
// arrays after an open, fills an operation table per device class, asks the tables for handles and
// passes the handles on to the info calls. Then it closes, checks that a kept handle is refused,
// and opens again to show that the close left the ports usable.
constexpr unsigned kLoadedMachine = 2u << 16;

class DevcoreMainRoad : public dctest::PtyOpenRig {
  protected:
    // All opens write to the same two arrays, so a result has to be checked before the next open.
    int open(unsigned flags) { return devcoreOpen(-1, flags, nullptr, portStatus, stationStatus); }

    dctest::MainRoad road_;
    int portStatus[32] = {};
    int stationStatus[160] = {};
};

TEST_F(DevcoreMainRoad, EveryStationIsFoundAndTheCloseLetsGo) {
    std::vector<int> expected = {1, 1, 1, 1, 1, 1, 4, 2};
    // Only indices 8 to 31 are filled here with 2; resize leaves the eight values above as they
    // are.
    expected.resize(32, 2);
    ASSERT_EQ(open(0), 1) << devcoreLastError();
    EXPECT_EQ(std::vector<int>(portStatus, portStatus + 32), expected) << "flags 0";
    devcoreCloseAll();

    ASSERT_EQ(open(kLoadedMachine), 1) << devcoreLastError();
    EXPECT_EQ(std::vector<int>(portStatus, portStatus + 32), expected);
    for (int n : {0, 4, 8, 16, 20}) EXPECT_EQ(stationStatus[n], 1) << "station " << n;
    EXPECT_EQ(stationStatus[12], 3) << "a camera alone";

    ImuOps imu;
    UrmOps urm;
    JoystickOps joystick;
    HubOps hub;
    GenericOps generic;
    SyncOps sync;
    LinkOps link;
    CameraOps camera;
    PsecOps psec;
    VsdpOps vsdp;
    EXPECT_EQ(devcoreGetImuOps(imu).count, 4);
    EXPECT_EQ(devcoreGetUrmOps(urm).count, 2);
    EXPECT_EQ(devcoreGetJoystickOps(joystick).count, 1);
    EXPECT_EQ(devcoreGetHubOps(hub).count, 3);
    EXPECT_EQ(devcoreGetGenericOps(generic).count, 5);
    devcoreGetSyncOps(sync);
    EXPECT_EQ(devcoreGetLinkOps(link).count, 0);
    EXPECT_EQ(devcoreGetCameraOps(camera).count, 1);
    EXPECT_EQ(devcoreGetPsecOps(psec).count, 0);
    EXPECT_EQ(devcoreGetVsdpOps(vsdp).count, 1);

    // One array serves every class in turn, so an index is good only below the count the latest
    // getHandles returned; entries above it may belong to an earlier class.
    DeviceHandle* handles[8] = {};
    ASSERT_EQ(imu.getHandles(handles), 4);
    for (int i = 0; i < 4; ++i) {
        ImuInfo info{};
        EXPECT_EQ(imu.getInfo(handles[i], info), 1) << devcoreLastError();
    }
    const sim::Bytes image = sim::imuCalibrationImage();
    sim::Bytes read(image.size());
    ASSERT_EQ(imu.getNvram(handles[0], 0, static_cast<int>(read.size()), read.data()), 1)
        << devcoreLastError();
    EXPECT_EQ(read, image);
    ASSERT_EQ(urm.getHandles(handles), 2);
    UrmInfo urmInfo{};
    EXPECT_EQ(urm.getInfo(handles[1], urmInfo), 1);
    // The word is one above the index: handle 1 gives 2, and generic handle 4 below gives 5.
    EXPECT_EQ(urmInfo.header.word, 2);
    ASSERT_EQ(joystick.getHandles(handles), 1);
    JoystickInfo joystickInfo{};
    EXPECT_EQ(joystick.getInfo(handles[0], joystickInfo), 1);
    ASSERT_EQ(hub.getHandles(handles), 3);
    HubInfo hubInfo{};
    EXPECT_EQ(hub.getInfo(handles[2], hubInfo), 1);
    ASSERT_EQ(generic.getHandles(handles), 5);
    GenericInfo genericInfo{};
    EXPECT_EQ(generic.getInfo(handles[4], genericInfo), 1);
    EXPECT_EQ(genericInfo.header.word, 5);
    ASSERT_EQ(camera.getHandles(handles), 1);
    CameraInfo cameraInfo{};
    EXPECT_EQ(camera.getInfo(handles[0], cameraInfo), 1);
    EXPECT_EQ(cameraInfo.pixels1, 640);
    ASSERT_EQ(vsdp.getHandles(handles), 1);
    VsdpInfo vsdpInfo{};
    ASSERT_EQ(vsdp.getInfo(handles[0], vsdpInfo), 1);
    EXPECT_EQ(vsdpInfo.header.stationSlot, 4);
    EXPECT_EQ(link.getHandles(handles), 0);
    EXPECT_EQ(psec.getHandles(handles), 0);
    // Taken from the class list itself, because the local array no longer holds IMU handles by
    // now.
    DeviceHandle* held = &devcoreClass(CLASS_IMUS).handles[0];

    // Read before the close starts, so the gap checked at the end includes the time the close
    // takes.
    const double closed = timeutilNow();
    devcoreCloseAll();
    for (int com : {1, 2, 3, 4, 6}) EXPECT_TRUE(dctest::dtrLow(road_.station(com).bus())) << "COM" << com;
    for (const StationPort& p : g_devcore.ports) EXPECT_FALSE(p.open) << p.name;
    ImuInfo info{};
    // The operation table still works after the close; the call fails with 0 and an error text
    // because the class has no devices left.
    EXPECT_EQ(imu.getInfo(held, info), 0);
    EXPECT_STREQ(devcoreLastError(), "Can't get IMU info with supplied handle: No devices available");

    ASSERT_EQ(open(kLoadedMachine), 1) << devcoreLastError();
    EXPECT_EQ(std::vector<int>(portStatus, portStatus + 32), expected);
    EXPECT_GE(dctest::lastPowerOn(road_.station(1).bus()) - closed, 1.0) << "a second after the close";
}

}  // namespace
