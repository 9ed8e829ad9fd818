// Camera configuration on the test clock: request 55 of the builds up to 101, the configuration
// registers of later builds by firmware, restore, save and the factory registers.
#include <gtest/gtest.h>

#include <vector>

#include "devlib/devcore/devcore.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Bytes;
using dctest::Station;

using Words = std::vector<uint16_t>;

// Configures one simulated camera through the CameraOps table and checks both the operations it
// hears and the values read back. A test calls camera() with a build, which opens the core afresh,
// fills ops and clears the frames of detection. It then calls an operation through ops, and
// operations() or registersSet() turns the recorded frames into words to compare. The tests cover
// the single request of old builds, the register list of later ones, restore, save and factory
// values, and a register that fails.
class CameraConfig_ : public dctest::DetectRig {
  protected:
    Station& camera(int build, int subBuild = 17) {
        startAfresh();
        sim::StationDeviceConfig c = sim::cameraDevice(0, build);
        c.registers = {{6, static_cast<uint8_t>(subBuild)}, {7, 10}};
        Station& s = attach(0, {c});
        EXPECT_EQ(open(-1, 0), 1) << lastError();
        devcoreGetCameraOps(ops);
        wait(0.01);
        // Detection has talked to the camera by now; clearing its frames leaves operations() with
        // just what the test causes.
        s.bus.clearFrames();
        return s;
    }
    DeviceHandle* cam() { return handle(CLASS_CAMERAS, 0); }
    // The operations the camera heard since the last clear, as words (first word, then the rest).
    static std::vector<Words> operations(Station& s) {
        wait(0.01);
        std::vector<Words> out;
        for (const auto& f : frames(s)) {
            // A low nibble of 15 in the second byte marks a camera operation; other traffic is
            // passed over.
            if ((f.bytes[1] & 0x0F) != 15) continue;
            const bool current = s.bus.registers(0)[1] >= 102;
            Words w{f.bytes[2]};
            // Up to build 101 the operation code takes two bytes, low byte first; from 102 on it
            // is byte 2 alone, and byte 3 is left out of the words.
            if (!current) w[0] = static_cast<uint16_t>(f.bytes[2] | f.bytes[3] << 8);
            // The bound keeps the frame's last byte out of the words: nine bytes give the words at
            // 4 and 6 and leave byte 8.
            for (size_t i = 4; i + 2 < f.bytes.size(); i += 2)
                w.push_back(static_cast<uint16_t>(f.bytes[i] | f.bytes[i + 1] << 8));
            out.push_back(w);
        }
        return out;
    }
    // Operation 56 carries the register number as its first word. The order of sending is kept, so
    // a comparison checks the sequence too.
    static std::vector<int> registersSet(Station& s) {
        std::vector<int> out;
        for (const Words& w : operations(s))
            if (w[0] == 56) out.push_back(w[1]);
        return out;
    }
    // Zeroed until camera() fills it, so a test calls camera() before using it.
    CameraOps ops{};
};

TEST_F(CameraConfig_, OldCamerasTakeRequest55) {
    Station& s = camera(48);
    ::CameraConfig config{};
    // The zeroed config has shutter mode 0, which is refused even for a build that would be sent
    // nothing.
    EXPECT_EQ(ops.setConfig(cam(), config), 0);
    EXPECT_EQ(lastError(), "Illegal shutter mode specified");
    config.shutterMode = 5;
    config.exposure = 0.002;
    config.reg101 = 7;
    EXPECT_EQ(ops.setConfig(cam(), config), 1);
    EXPECT_TRUE(operations(s).empty()) << "build 48 takes nothing";

    Station& t = camera(49);
    // A null handle also reaches the one camera present.
    ASSERT_EQ(ops.setConfig(nullptr, config), 1) << lastError();
    EXPECT_EQ(operations(t), (std::vector<Words>{{55, 5, 2, 0, 0}})) << "0.002 s is 2 ms";
    ::CameraConfig back{};
    ASSERT_EQ(ops.getConfig(cam(), back), 1) << lastError();
    EXPECT_EQ(back.shutterMode, 5);
    EXPECT_DOUBLE_EQ(back.exposure, 0.002);
    // The config's second time was 0, yet 1.0 comes back, so this field does not return what was
    // set.
    EXPECT_DOUBLE_EQ(back.secondTime, 1.0);
    // The 7 is not among the words sent above, so it can't have come from the request.
    EXPECT_EQ(back.reg101, 7) << "the start mode kept";

    // Build 101 is the last to take the old request; its start mode lands in the device record.
    camera(101);
    config.reg101 = 3;
    ASSERT_EQ(ops.setConfig(cam(), config), 1);
    EXPECT_EQ(list(CLASS_CAMERAS).devices[0]->cameraStartMode, 3);
}

TEST_F(CameraConfig_, RegistersAreSentByFirmware) {
    struct Case {
        int build, subBuild;
        bool r103, r105, r156, r401;
    };
    // The rows sit on both sides of each limit. Sub-build 17 brings register 105 within build 103,
    // but at build 105 a sub-build of 9 has it as well.
    const Case cases[] = {{102, 17, false, false, false, false},
                          {103, 16, true, false, true, false},
                          {103, 17, true, true, true, false},
                          {105, 9, true, true, true, true}};
    ::CameraConfig config{};
    config.shutterMode = 2;
    config.exposure = 0.291;
    config.secondTime = 0.5;
    config.reg105 = 55;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.build << "." << c.subBuild);
        Station& s = camera(c.build, c.subBuild);
        ASSERT_EQ(ops.setConfig(cam(), config), 1) << lastError();
        // Built in the order of sending, with 504 ahead of 503. Build 102 gets 15 registers and
        // build 105 gets 20.
        std::vector<int> expected = {201, 202, 301, 101, 121, 122};
        if (c.r103) expected.insert(expected.end(), {103, 104});
        if (c.r105) expected.push_back(105);
        expected.insert(expected.end(), {151, 152, 153, 154, 155});
        if (c.r156) expected.push_back(156);
        if (c.r401) expected.push_back(401);
        expected.insert(expected.end(), {502, 504, 503, 601});
        EXPECT_EQ(registersSet(s), expected);
        uint16_t exposure = 0;
        // Read from the simulated camera itself, so the check does not lean on the core's own
        // read-back.
        s.bus.withCamera(0, [&](sim::SimCamera& cam) { exposure = cam.configRegister(202); });
        EXPECT_EQ(exposure, 291) << "0.291 s is 291 ms";
        ::CameraConfig back{};
        ASSERT_EQ(ops.getConfig(cam(), back), 1) << lastError();
        EXPECT_EQ(back.shutterMode, 2);
        EXPECT_DOUBLE_EQ(back.exposure, 0.291);
        EXPECT_DOUBLE_EQ(back.secondTime, 0.5);
        // Firmware that is not sent register 105 reads back 0, although the config asked for 55.
        EXPECT_EQ(back.reg105, c.r105 ? 55 : 0);
    }
}

TEST_F(CameraConfig_, RestoreAndSaveAndTheFactoryRegisters) {
    Station& s = camera(103);
    ::CameraConfig config{};
    // Shutter mode is still 0 here, which would be refused in a plain configuration; with restore
    // set, the call succeeds and no register is sent.
    config.restore = 1;
    ASSERT_EQ(ops.setConfig(cam(), config), 1) << lastError();
    EXPECT_EQ(operations(s), (std::vector<Words>{{59, 0}})) << "the restore alone";

    s.bus.clearFrames();
    CameraFactoryConfig factory{};
    // Value i goes to register 65001 + i, so value[21], which is 121, belongs to 65022.
    for (int i = 0; i < 22; ++i) factory.value[i] = static_cast<uint16_t>(100 + i);
    factory.save = 1;
    ASSERT_EQ(ops.setFactoryConfig(cam(), factory), 1) << lastError();
    const auto ops56 = registersSet(s);
    ASSERT_EQ(ops56.size(), 22u);
    EXPECT_EQ(ops56.front(), 65001);
    EXPECT_EQ(ops56.back(), 65022);
    EXPECT_EQ(operations(s).back(), (Words{58, 1})) << "the factory save";
    CameraFactoryConfig back{};
    ASSERT_EQ(ops.getFactoryConfig(cam(), back), 1) << lastError();
    EXPECT_EQ(back.value[21], 121);

    camera(101);
    EXPECT_EQ(ops.setFactoryConfig(cam(), factory), 0);
    EXPECT_EQ(lastError(), "Factory config not available for CAM1-0");
    // back still holds 121 from the read above, so the 0 shows that the call clears the struct and
    // reports success without a camera that supports it.
    EXPECT_EQ(ops.getFactoryConfig(cam(), back), 1);
    EXPECT_EQ(back.value[21], 0) << "zeroed, nothing read";
}

TEST_F(CameraConfig_, AFailedRegisterStopsTheList) {
    Station& s = camera(103);
    // The simulated camera answers operation 56, the register write, with error 2.
    s.bus.withCamera(0, [](sim::SimCamera& c) { c.faults().errorFor[56] = 2; });
    ::CameraConfig config{};
    config.shutterMode = 1;
    // Save is asked for so that one sent after the failure would show up as a second operation.
    config.save = 1;
    EXPECT_EQ(ops.setConfig(cam(), config), 0);
    EXPECT_EQ(lastError(), "Failed to set config for CAM1-0: Camera operation failed for CAM1-0 (error 2)");
    EXPECT_EQ(operations(s).size(), 1u) << "no further register and no save";
}

}  // namespace
