// Opening and closing one port record, and a line that hangs up under a wait.
#include <gtest/gtest.h>

#include <string>

#include "tests/devlib/devcore/devcorerig.h"

namespace {

using dctest::device;

// Drives the open and close calls on single port records, then a command on a line that hangs up.
// The station helper puts a simulated station behind a port and opens it; the tests read the
// outcome from the shared port record, the station's line log and the error text.
class Ports : public dctest::DevcoreRig {};

TEST_F(Ports, OpeningFillsThePortRecordAfresh) {
    StationPort* p = port(3);
    // Leftovers of an earlier use, set so that the zeros checked below prove a reset.
    p->held = 17;
    p->queued = 1;
    p->writeErrors = 2;
    station(3, DEVCORE_PORT_BLUETOOTH);
    EXPECT_STREQ(p->name, "COM4");
    EXPECT_EQ(p->index, 3);
    EXPECT_EQ(p->kind, DEVCORE_PORT_BLUETOOTH);
    EXPECT_EQ(p->open, 1);
    EXPECT_EQ(p->baud, 115200);
    // Ten bit times for each character, about 87 microseconds at this speed.
    EXPECT_DOUBLE_EQ(p->charTime, 10.0 / 115200);
    EXPECT_EQ(p->triggerEnabled, 1);
    EXPECT_EQ(p->held, 0);
    EXPECT_EQ(p->queued, 0);
    EXPECT_EQ(p->writeErrors, 0);
}

TEST_F(Ports, APortThatDoesNotOpenStaysClosed) {
    EXPECT_EQ(devcoreOpenPort(5, 115200), 0) << "nothing behind COM6";
    EXPECT_EQ(port(5)->open, 0);
    // The name is filled in even when the open fails, and counts from one: index 5 is COM6.
    EXPECT_STREQ(port(5)->name, "COM6");
    EXPECT_EQ(devcoreOpenPort(32, 115200), 0);
    EXPECT_EQ(devcoreOpenPort(-1, 115200), 0);
    station(0);
    EXPECT_EQ(devcoreOpenPort(0, 115200), 0) << "already open";
    // The refused second open also clears the mark the first one had set.
    EXPECT_EQ(port(0)->open, 0);
}

TEST_F(Ports, ClosingPowersTheStationOffOnce) {
    dctest::Station& s = station(0);
    devcoreClosePort(port(0));
    devcoreClosePort(port(0));
    int offs = 0;
    for (const auto& change : s.bus.lineLog())
        if (change.line == "DTR" && !change.on) ++offs;
    EXPECT_EQ(offs, 2) << "power off, then the close drops DTR";
    EXPECT_EQ(port(0)->open, 0);
    EXPECT_FALSE(s.bus.powered());
}

TEST_F(Ports, ALineThatHangsUpFailsTheSendOrEndsTheWaitByItsTimeOut) {
    dctest::Station& s = station(0);
    s.bus.addDevice(device(0));
    // The 2 ms delay keeps the reply from arriving before the hang-up.
    s.bus.updateFaults(0, [](sim::StationFaults& f) { f.replyDelayUs = 2000; });
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    const uint8_t read[2] = {1, 0};
    ASSERT_EQ(devcoreSendCommand(r, read, 2, 1, 0.05), 1);
    s.line->hangUp();
    uint8_t value = 0;
    EXPECT_EQ(devcoreWaitReply(r, &value), DEV_TIMEOUT);
    EXPECT_EQ(std::string(serutilLastError()), "Read failed on COM1 (Input/output error)\n");

    devcoreClearError();
    EXPECT_EQ(devcoreCommand(r, read, 2, &value, 1, 0.05), 0) << "no retry after a failed send";
    EXPECT_EQ(lastError(),
              "Error sending command to IMU1-0: Write failed on COM1 (Write failed on COM1 "
              "(Input/output error))");
}

}  // namespace
