// PSEC states and acknowledgements, and the chip-based devices' unlock, calibration blocks and
// reprogramming, on the test clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpimage.h"
#include "tests/devlib/devcore/detectrig.h"
#include "tests/support/plantedentry.h"
#include "tests/support/readwatch.h"

namespace {

using dctest::Bytes;
using dctest::Station;

// Checks what the PSEC and VSDP operations put on the wire and which error text they leave. The
// PSEC tests build records by hand on simulated stations and enter them in the global class lists,
// through which both a state change without a handle and the handle-based calls find their
// devices. The VSDP tests attach a simulated chip, let a real open detect it, and then compare the
// frames it heard, its registers and its stored images. Frames heard during the open have to be
// cleared before a test counts its own.
class PsecOps_ : public dctest::DevcoreRig {
  protected:
    // A PSEC at the address of the port's station, set up as a PSEC of the class list.
    DeviceRecord* psec(int portIndex, uint8_t address, int duplex, int polarity) {
        DeviceRecord* r = record(portIndex, address, DEVCORE_TYPE_PSEC);
        r->psec.duplex = duplex;
        r->psec.polarity = polarity;
        // Value 2 is the control setting with acknowledgements off. A simplex record starts with
        // it, a duplex one with 0, so only the duplex one still has something to turn off.
        r->psecControl = duplex ? 0 : 2;
        devcoreAddToClass(&devcoreClass(CLASS_PSECS), r);
        // Both entries are needed: a call without a handle goes through the class's devices, a
        // call with one looks it up among the class's handles.
        devcoreAddHandle(&devcoreClass(CLASS_PSECS), nullptr, r, DEVCORE_TYPE_PSEC, 0, 0);
        return r;
    }
    static sim::StationDeviceConfig psecDevice(uint8_t address, bool simplex = false) {
        sim::StationDeviceConfig c = dctest::device(address, DEVCORE_TYPE_PSEC);
        c.simplex = simplex;
        return c;
    }
    static std::vector<Bytes> stateFrames(Station& s) {
        std::vector<Bytes> out;
        // The second byte carries the address in its high half and the code in its low half, so a
        // state frame for address 1 has 0x1F there.
        for (const auto& f : frames(s))
            if ((f.bytes[1] & 0x0F) == 15) out.push_back(f.bytes);
        return out;
    }
};

TEST_F(PsecOps_, PolarityDecidesWhetherTheStateIsComplemented) {
    Station& s = station(0);
    s.bus.addDevice(psecDevice(1));
    s.bus.addDevice(psecDevice(2));
    psec(0, 1, 1, 1);
    psec(0, 2, 1, 0);
    PsecOps ops;
    devcoreGetPsecOps(ops);
    ASSERT_EQ(ops.setState(nullptr, 0x12345678), 1) << lastError();
    EXPECT_EQ(s.bus.psecStates(0), (std::vector<uint32_t>{0x12345678}));
    // Polarity 0 sends the complement: 0x12345678 arrives as 0xEDCBA987.
    EXPECT_EQ(s.bus.psecStates(1), (std::vector<uint32_t>{~0x12345678u}));
    // Handle 0 belongs to the PSEC at address 1, which was entered first.
    ASSERT_EQ(ops.setState(&devcoreClass(CLASS_PSECS).handles[0], 5), 1);
    EXPECT_EQ(s.bus.psecStates(0).size(), 2u);
    EXPECT_EQ(s.bus.psecStates(1).size(), 1u) << "one handle, one PSEC";
}

TEST_F(PsecOps_, ExcludedPsecsAndPortsInRecoveryAreSkipped) {
    Station& s = station(0);
    s.bus.addDevice(psecDevice(1));
    Station& t = station(1);
    t.bus.addDevice(psecDevice(1));
    psec(0, 1, 2, 1);
    psec(1, 1, 1, 1);
    DeviceRecord* imu = record(1, 0, DEVCORE_TYPE_IMU);
    devcoreAddToClass(&devcoreClass(CLASS_IMUS), imu);
    // The recovery check looks at the slot the record is reading at present, so the state is set
    // in that slot.
    imu->pushed[imu->activeReadState].state = READ_RECOVERY_SENT;
    // Skipping every PSEC still counts as success; the result alone does not tell whether a frame
    // went out.
    ASSERT_EQ(devcoreSetPsecState(nullptr, 3), 1) << lastError();
    EXPECT_TRUE(stateFrames(s).empty()) << "duplex flag 2";
    EXPECT_TRUE(stateFrames(t).empty()) << "an IMU of the port in wireless recovery";
    imu->pushed[imu->activeReadState].state = READ_COMPLETE;
    ASSERT_EQ(devcoreSetPsecState(nullptr, 3), 1) << lastError();
    // One frame in total: the state skipped during recovery is not sent later by itself.
    EXPECT_EQ(stateFrames(t).size(), 1u);
}

TEST_F(PsecOps_, AQueuedPortTurnsTheAcknowledgementsOffFirst) {
    Station& s = station(0);
    s.bus.addDevice(psecDevice(1));
    DeviceRecord* r = psec(0, 1, 1, 1);
    port(0)->queued = 1;
    ASSERT_EQ(devcoreSetPsecState(r, 9), 1) << lastError();
    // Nothing answers this state, so the call returns while its bytes may still be on their way.
    wait(0.01);  // the state on the wire
    const auto f = frameBytes(s);
    ASSERT_GE(f.size(), 2u);
    // The state is the last frame and the control write the one before it; acknowledgements have
    // to be off before the state goes out.
    const Bytes& control = f[f.size() - 2];
    // 0x12 is address 1 with code 2; then come the register, 4, and its new value, 2.
    EXPECT_EQ(Bytes(control.begin(), control.begin() + 4), (Bytes{0xA5, 0x12, 4, 2})) << "register 4, bit 1";
    // The record follows the value written to the device.
    EXPECT_EQ(r->psecControl, 2);
    EXPECT_EQ(s.bus.psecStates(0), (std::vector<uint32_t>{9}));
    // Without acknowledgements the state goes out unanswered and nothing waits for it.
    EXPECT_EQ(s.bus.repliesSent(0), 1u);
}

TEST_F(PsecOps_, ASimplexPsecIsNeverAskedToAnswer) {
    Station& s = station(0);
    s.bus.addDevice(psecDevice(1, true));
    DeviceRecord* r = psec(0, 1, 0, 1);
    ASSERT_EQ(devcoreSetPsecState(r, 1), 1) << lastError();
    wait(0.01);  // the state on the wire
    frames(s);
    EXPECT_EQ(s.bus.psecStates(0).size(), 1u);
    PsecOps ops;
    devcoreGetPsecOps(ops);
    uint8_t b[2] = {};
    // Memory access is refused from the record's duplex flag, for reading and for writing alike.
    EXPECT_EQ(ops.getMemory(&devcoreClass(CLASS_PSECS).handles[0], 4, 1, b), 0);
    EXPECT_EQ(lastError(), "Duplex operation not supported for PSEC1-1");
    EXPECT_EQ(ops.setMemory(&devcoreClass(CLASS_PSECS).handles[0], 4, 1, b), 0);
    EXPECT_EQ(lastError(), "Duplex operation not supported for PSEC1-1");
}

TEST_F(PsecOps_, EachSlotRefusesAnotherClassesHandleAndSendsNothing) {
    Station& s = station(0);
    s.bus.addDevice(psecDevice(1));
    s.bus.addDevice(dctest::device(2));
    psec(0, 1, 1, 1);
    DeviceRecord* imu = record(0, 2, DEVCORE_TYPE_IMU);
    devcoreAddToClass(&devcoreClass(CLASS_IMUS), imu);
    devcoreAddHandle(&devcoreClass(CLASS_IMUS), nullptr, imu, DEVCORE_TYPE_IMU, 0, 0);
    // A valid handle of a device that is really on the line, so a missing class check would show
    // up as a frame.
    DeviceHandle* wrong = &devcoreClass(CLASS_IMUS).handles[0];
    PsecOps ops;
    devcoreGetPsecOps(ops);
    uint8_t b[1] = {};
    s.bus.clearFrames();
    EXPECT_EQ(ops.getMemory(wrong, 4, 1, b), 0);
    // rfind from position 0 tests for a prefix; the text behind it is left open.
    EXPECT_EQ(lastError().rfind("Can't get memory with supplied handle", 0), 0u) << lastError();
    EXPECT_EQ(ops.setMemory(wrong, 4, 1, b), 0);
    EXPECT_EQ(lastError().rfind("Can't set memory with supplied handle", 0), 0u) << lastError();
    EXPECT_EQ(ops.setState(wrong, 3), 0);
    EXPECT_EQ(lastError().rfind("Can't set PSEC state with supplied handle", 0), 0u) << lastError();
    EXPECT_TRUE(frames(s).empty());
}

TEST_F(PsecOps_, ASilentDuplexPsecEndsTheStateChangeWithItsName) {
    Station& s = station(0);
    s.bus.addDevice(psecDevice(1));
    psec(0, 1, 1, 1);
    // Entered second, so the PSEC at address 1 has already taken the state when this one fails to
    // answer.
    psec(0, 3, 1, 1);  // nobody at address 3
    PsecOps ops;
    devcoreGetPsecOps(ops);
    EXPECT_NE(ops.setState(nullptr, 9), 1);
    EXPECT_EQ(lastError().rfind("Failed to set PSEC state for PSEC1-3", 0), 0u) << lastError();
    // The failure does not undo what the earlier PSEC received.
    EXPECT_EQ(s.bus.psecStates(0), (std::vector<uint32_t>{9}));
}

// ---- the chip-based devices ----

class VsdpOps_ : public dctest::DetectRig {
  protected:
    dctest::Chip& chipOf(int type) {
        // The order matters: start from a clean state, attach the chip so that the open can detect
        // it, and drop the frames of the detection last, so that a test counts only its own
        // requests.
        startAfresh();
        dctest::Chip& c = attachChip(0, sim::vsdpChip(type, {}));
        EXPECT_EQ(open(-1, 0), 1) << lastError();
        c.chip.clearFramesReceived();
        devcoreGetVsdpOps(ops);
        return c;
    }
    DeviceRecord* vsdp() { return list(CLASS_VSDP).devices[0]; }
    DeviceHandle* vsdpHandle() { return handle(CLASS_VSDP, 0); }
    // The calibration-block requests the chip heard: block and operation.
    static std::vector<std::pair<int, int>> calRequests(dctest::Chip& c) {
        // Such a request is 15 bytes long with code 12: the block number is in byte 6, six data
        // bytes follow, and the operation is in byte 13. Operation 4 reads a block, 0 updates it
        // and 1 saves.
        std::vector<std::pair<int, int>> out;
        for (const auto& f : c.chip.framesReceived())
            if (f.bytes.size() == 15 && (f.bytes[1] & 0x0F) == 12) out.push_back({f.bytes[6], f.bytes[13]});
        return out;
    }
    VsdpOps ops{};
    tbtest::TempDir files_;
};

TEST_F(VsdpOps_, OnlyATamblinUnlocks) {
    chipOf(22);
    EXPECT_EQ(devcoreUnlockVsdp(vsdp()), 0);
    EXPECT_EQ(lastError(), "Unlocking not supported for SXL1-0");

    dctest::Chip& c = chipOf(23);
    ASSERT_EQ(devcoreUnlockVsdp(vsdp()), 1) << lastError();
    // Bit 0x40 of the state flags means unlocked.
    EXPECT_TRUE(c.chip.registers()[VSDP_REG_STATE_FLAGS] & 0x40);
    // Cleared so that the second unlock is counted alone.
    c.chip.clearFramesReceived();
    ASSERT_EQ(devcoreUnlockVsdp(vsdp()), 1);
    EXPECT_EQ(c.chip.framesReceived().size(), 1u) << "already unlocked: the status read alone";
}

TEST_F(VsdpOps_, AWrongKeyUnlocksNothing) {
    // The chip expects another key than the host's, and then the host another than the chip's.
    const DevcoreGuardCodes inForce = devcoreGuardCodes();
    std::array<uint8_t, 16> other{};
    std::memcpy(other.data(), inForce.unlockKey, other.size());
    // One flipped bit is enough to make the key a different one.
    other[0] ^= 0x80;
    for (bool hostWrong : {false, true}) {
        SCOPED_TRACE(hostWrong ? "the host's key wrong" : "the chip's key other");
        startAfresh();
        sim::StrixelConfig config = sim::vsdpChip(23, {});
        if (hostWrong) {
            // The chip keeps the key of the codes before; the host's codes change.
            std::array<uint8_t, 16> kept{};
            std::memcpy(kept.data(), inForce.unlockKey, kept.size());
            config.unlockKey = kept;
            DevcoreGuardCodes codes = inForce;
            std::memcpy(codes.unlockKey, other.data(), other.size());
            devcoreSetGuardCodes(codes);
        } else {
            config.unlockKey = other;
        }
        dctest::Chip& c = attachChip(0, config);
        // Detection succeeds in both cases; the key matters only once something has to be
        // unlocked.
        ASSERT_EQ(open(-1, 0), 1) << lastError();
        devcoreGetVsdpOps(ops);
        EXPECT_EQ(devcoreUnlockVsdp(vsdp()), 0);
        EXPECT_EQ(lastError(), std::string("Failed to unlock ") + vsdp()->name);
        EXPECT_FALSE(c.chip.registers()[VSDP_REG_STATE_FLAGS] & 0x40);
        CompassCal cal{};
        cal.bias[0] = 0.5;
        // Writing the calibration unlocks the chip first, so a failed unlock stops the call before
        // any register is written.
        EXPECT_EQ(ops.setCompassCal(vsdpHandle(), cal), 0);
        EXPECT_EQ(lastError().rfind(std::string("Error unlocking ") + vsdp()->name, 0), 0u) << lastError();
        EXPECT_EQ(c.chip.registers()[VSDP_REG_MAG_BIAS + 1], 0) << "the bias stays unwritten";
        // The codes are global and would otherwise stay changed for the tests that follow.
        devcoreResetGuardCodes();
    }
}

TEST_F(VsdpOps_, TheBootloaderIsAsked25TimesThenGivenUp) {
    dctest::Chip& c = chipOf(23);
    const std::string path = files_.path() + "/chip.vtf";
    // The file has to exist and be acceptable, or the call would fail before it reaches the
    // bootloader requests.
    std::ofstream(path, std::ios::binary) << std::string(40, 'x');
    // A silent chip still records the frames it hears, which is what the counts below rest on.
    c.chip.updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    c.chip.clearFramesReceived();
    const double before = now();
    EXPECT_EQ(ops.reprogram(vsdpHandle(), path.c_str()), 0);
    EXPECT_EQ(lastError(), std::string("Unable to set FW upgrade mode for ") + vsdp()->name);
    int setMode = 0, getMode = 0, other = 0;
    for (const auto& f : c.chip.framesReceived()) {
        // Both requests go to address 0 with code 15; the one that sets the mode is two bytes
        // longer than the one that asks for it.
        if (f.bytes[1] == 0x0F && f.bytes.size() == 7)
            ++setMode;
        else if (f.bytes[1] == 0x0F && f.bytes.size() == 5 && f.bytes[3] == VSDP_BOOT_GET_MODE)
            ++getMode;
        else
            ++other;
    }
    EXPECT_EQ(setMode, 25);
    EXPECT_EQ(getMode, 25);
    EXPECT_EQ(other, 0) << "no packet without the bootloader";
    // Each attempt: both requests' 10 ms time-outs, and little more.
    EXPECT_GE(now() - before, 25 * 0.02);
    // With the lower bound above, the 25 attempts must take from 0.5 s to just under 0.625 s,
    // which leaves 5 ms of slack for each.
    EXPECT_LT(now() - before, 25 * 0.025);
}

TEST_F(VsdpOps_, CalibrationBlocksAreReadWholeAndUpdatedInPlace) {
    dctest::Chip& c = chipOf(22);
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Bytes before = c.chip.calBlocks();
    ASSERT_EQ(ops.setNvram(vsdpHandle(), 4, 10, data), 1) << lastError();
    // Blocks hold six bytes, so bytes 4 to 13 touch blocks 0, 1 and 2. Blocks 0 and 2 are covered
    // only in part and are read first, to keep their other bytes; block 1, bytes 6 to 11, is
    // replaced whole and needs no read. A single save ends the write.
    EXPECT_EQ(calRequests(c),
              (std::vector<std::pair<int, int>>{{0, 4}, {0, 0}, {1, 0}, {2, 4}, {2, 0}, {2, 1}}));
    // The saved copy is compared, so an update without its save would fail here.
    const Bytes after = c.chip.savedCalBlocks();
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 4), Bytes(before.begin(), before.begin() + 4));
    EXPECT_EQ(Bytes(after.begin() + 4, after.begin() + 14), Bytes(data, data + 10));
    // Bytes 14 to 17 are the rest of block 2, which the write must carry over unchanged.
    EXPECT_EQ(Bytes(after.begin() + 14, after.begin() + 18), Bytes(before.begin() + 14, before.begin() + 18));

    c.chip.clearFramesReceived();
    uint8_t back[10] = {};
    ASSERT_EQ(ops.getNvram(vsdpHandle(), 4, 10, back), 1);
    EXPECT_EQ(Bytes(back, back + 10), Bytes(data, data + 10));
    // A read fetches each touched block once and neither updates nor saves.
    EXPECT_EQ(calRequests(c), (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
}

TEST_F(VsdpOps_, CalibrationBlocksEndAt1535) {
    dctest::Chip& c = chipOf(22);
    uint8_t b[2] = {};
    ASSERT_EQ(devcoreVsdpCalBlock(vsdp(), 1535, 1, b, 0), 1) << lastError();
    // 1535 / 6 is 255, the last number that fits the request's single block byte.
    EXPECT_EQ(calRequests(c), (std::vector<std::pair<int, int>>{{255, 4}}));
    struct Case {
        int start, count;
        const char* error;
    };
    // The first byte past the end, one before the start, and an empty range; the range is limited
    // by bytes, not by blocks.
    const Case cases[] = {{1536, 1, "Cal block out of range for SXL1-0"},
                          {-1, 1, "Cal block out of range for SXL1-0"},
                          {0, 0, "Illegal cal block size for SXL1-0"}};
    c.chip.clearFramesReceived();
    for (const Case& k : cases) {
        devcoreClearError();
        EXPECT_EQ(devcoreVsdpCalBlock(vsdp(), k.start, k.count, b, 0), 0);
        EXPECT_EQ(lastError(), k.error);
    }
    // Each of them is refused before anything is sent.
    EXPECT_TRUE(c.chip.framesReceived().empty());
}

TEST_F(VsdpOps_, AReadFailingMidWriteSavesNothing) {
    dctest::Chip& c = chipOf(22);
    uint8_t data[10] = {};
    // Three replies (read 0, update 0, update 1), then the chip falls silent before block 2's read.
    c.chip.updateFaults([](sim::StrixelFaults& f) { f.haltAfterBytes = 30; });
    EXPECT_NE(devcoreVsdpCalBlock(vsdp(), 4, 10, data, 1), 1);
    // Blocks 0 and 1 are updated by then, but without operation 1 those updates are not saved.
    for (const auto& r : calRequests(c)) EXPECT_NE(r.second, 1) << "no save";
    // The 8 is an offset into the caller's data: block 2 begins at byte 12, and the write began at
    // byte 4.
    EXPECT_NE(lastError().find("Failed to read cal block at 8 for SXL1-0"), std::string::npos) << lastError();
}

TEST_F(VsdpOps_, ReprogramSendsSixteenBytePacketsPaddedWithErasedFlash) {
    dctest::Chip& c = chipOf(22);
    const std::string path = files_.path() + "/chip.vtf";
    Bytes image(33);
    // The values run from 0 to 224 without repeating, so a swapped or shifted packet changes the
    // image.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 33);
    ASSERT_EQ(ops.reprogram(vsdpHandle(), path.c_str()), 1) << lastError();
    // A program packet is 21 bytes long, 16 of them image bytes.
    int packets = 0;
    for (const auto& f : c.chip.framesReceived())
        if (f.bytes.size() == 21 && f.bytes[1] == 0x0F && f.bytes[3] == VSDP_BOOT_WRITE_PROGRAM) ++packets;
    EXPECT_EQ(packets, 3);
    Bytes expected = image;
    // 33 bytes need three packets, 48 bytes in all, so the last 15 are 0xFF.
    expected.resize(48, 0xFF);
    EXPECT_EQ(c.chip.programImage(), expected);

    EXPECT_EQ(ops.reprogram(handle(CLASS_GENERICS, 0), path.c_str()), 0);
    EXPECT_EQ(lastError(), "Can't reprogam VSDP device with supplied handle");
    EXPECT_EQ(ops.reprogram(vsdpHandle(), (files_.path() + "/none.vtf").c_str()), 0);
    EXPECT_EQ(lastError(), "Can't find file " + files_.path() + "/none.vtf");

    c.chip.updateFaults([](sim::StrixelFaults& f) { f.refuseBlocks[2] = -1; });
    EXPECT_EQ(ops.reprogram(vsdpHandle(), path.c_str()), 0);
    EXPECT_EQ(lastError(), "Failed to send firmware packet 2");
    // The fault would last into the next call and stop it before it reaches the CRC check.
    c.chip.updateFaults([](sim::StrixelFaults& f) { f.refuseBlocks.clear(); });

    // The packets are all accepted this time, so the failure comes from the check that follows
    // them.
    c.chip.setCrcRight(false);
    EXPECT_EQ(ops.reprogram(vsdpHandle(), path.c_str()), 0);
    EXPECT_EQ(lastError(), "Error checking FW CRC for SXL1-0");
}

// An image larger than any chip's (a 2 GiB one costs no disk) is refused from its size: nothing of
// it is read, and the chip is not asked into its bootloader.
TEST_F(VsdpOps_, AnImageOverTheLimitIsRefusedFromItsSizeAndNothingOfItIsRead) {
    dctest::Chip& c = chipOf(22);
    tbtest::ReadWatch reads(files_.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    // The baseline for the count at the end: no refused image may add a frame.
    const size_t frames = c.chip.framesReceived().size();
    // The smallest size refused, and 2147483648, one more than a signed 32-bit integer can hold,
    // which would turn negative if the size were narrowed.
    for (const std::uintmax_t size : {std::uintmax_t{VSDP_IMAGE_MAX_BYTES} + 1, std::uintmax_t{2} << 30}) {
        SCOPED_TRACE(size);
        const std::string path = files_.path() + "/chip.vtf";
        std::ofstream(path, std::ios::binary) << "image";
        // Stretches the five bytes written above to the full size without writing the rest.
        std::filesystem::resize_file(path, size);
        EXPECT_EQ(ops.reprogram(vsdpHandle(), path.c_str()), 0);
        EXPECT_EQ(lastError(), "File " + path + " too large");
    }
    const std::set<std::string> read = reads.filesRead();
    // The message is evaluated only when the check fails, that is, when the set has a first
    // element.
    EXPECT_TRUE(read.empty()) << *read.begin();
    EXPECT_EQ(c.chip.framesReceived().size(), frames);
}

// The image file is opened as chosen, a link followed; a FIFO, in its place or behind the link,
// or a dangling link is a file that is not found, and nothing waits on it.
TEST_F(VsdpOps_, AChosenImageFileIsReadThroughALinkAndAFifoIsNeverWaitedOn) {
    dctest::Chip& c = chipOf(22);
    const std::string path = files_.path() + "/chip.vtf";
    // Exactly two packets of 16 bytes, so the chip's image carries no padding and can be compared
    // directly.
    const std::string image(32, '\x3C');
    for (tbtest::Planted kind : tbtest::kEveryPlantedForReading) {
        SCOPED_TRACE(tbtest::describe(kind));
        const tbtest::PlantedEntry planted(kind, path, image);
        // Neither 0 nor 1, so a call that did not finish cannot pass for a refusal or a success.
        int result = -1;
        EXPECT_TRUE(planted.runsWithoutWaiting([&] { result = ops.reprogram(vsdpHandle(), path.c_str()); }));
        if (tbtest::isReadThrough(kind)) {
            EXPECT_EQ(result, 1) << lastError();
            EXPECT_EQ(c.chip.programImage(), Bytes(image.begin(), image.end()));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(lastError(), "Can't find file " + path);
        }
        EXPECT_TRUE(planted.outsideUntouched());
    }
}

}  // namespace
