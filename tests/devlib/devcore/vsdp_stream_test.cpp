// A Strixel-based station streaming through the VSDP start and read slots on the test clock:
// its missed-packet window counts from its start, however long after the open that comes.
#include <gtest/gtest.h>

#include <string>

#include "devlib/devcore/devcore.h"
#include "devlib/vsdp/vsdp.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

constexpr int kPingCode = 0;
constexpr double kReadEvery = 0.005;
constexpr double kStreamFor = 2.0;

class VsdpStream_ : public dctest::DetectRig {
  protected:
    DeviceRecord* vsdp() { return list(CLASS_VSDP).devices[0]; }
    DeviceHandle* vsdpHandle() { return handle(CLASS_VSDP, 0); }
    static int pings(dctest::Chip& c) {
        int n = 0;
        for (const auto& f : c.chip.framesReceived())
            if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == kPingCode) ++n;
        return n;
    }
};

TEST_F(VsdpStream_, AStreamStartedLateIsNotTakenForLost) {
    for (double startAfter : {0.1, 1.5}) {
        SCOPED_TRACE(testing::Message() << "started " << startAfter << " s after the open");
        startAfresh();
        dctest::Chip& chip = attachChip(0, sim::vsdpChip(23, {}));
        const double opened = now();
        ASSERT_EQ(open(-1, 0), 1) << lastError();
        VsdpOps ops{};
        devcoreGetVsdpOps(ops);
        VsdpConfig config{100, 0xF, 5, 0, 0};  // flags, time, acceleration and rate at 200 Hz
        ASSERT_EQ(ops.setConfig(vsdpHandle(), config), 1) << lastError();
        platform::sleepSeconds(opened + startAfter - now());

        chip.chip.clearFramesReceived();
        ASSERT_EQ(ops.start(vsdpHandle()), 1) << lastError();
        VsdpData sample{};
        VsdpData* into[1] = {&sample};
        int delivered = 0, failed = 0;
        bool recovered = false;
        const double started = now();
        while (now() < started + kStreamFor) {
            const int r = ops.read(vsdpHandle(), into);
            if (r == 0) {
                ++failed;
                ADD_FAILURE() << "read failed " << now() - started << " s after the start: " << lastError();
            }
            if (r == 1) ++delivered;
            if (vsdp()->pushed[0].state >= READ_RECOVERY_READY) recovered = true;
            platform::sleepSeconds(kReadEvery);
        }
        EXPECT_EQ(failed, 0);
        EXPECT_FALSE(recovered) << "taken out of the acquisition";
        EXPECT_EQ(pings(chip), 0) << "a streaming chip is never pinged";
        EXPECT_EQ(vsdp()->linkState, 100);
        // A packet every 5 ms: nearly every read has one.
        EXPECT_GT(delivered, 350);
    }
}

}  // namespace
