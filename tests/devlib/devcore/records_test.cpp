// Device records, handles, class lists, the last-error text, the trace and the item maps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/devlib/devcore/devcorerig.h"

namespace {

// Tests of the device pool, the class lists and the handles into them, and of the error text,
// trace and item maps that hang on them. They work on the one global g_devcore, so a device
// counted, a flag set or an error left by one step is seen by the next; the order of the steps
// within a test matters. Records come from the pool, are entered in a class list, and are then
// reached through handles that are slots of that list.
class Records : public dctest::DevcoreRig {
  protected:
    void SetUp() override {
        DevcoreRig::SetUp();
        // The lists get their names, types and empty state here; handleFor and the checks on
        // devcoreClass() rest on it.
        devcoreInitClassLists();
    }
    // A record on port 0 in its class list with a handle of the class type.
    DeviceHandle* handleFor(DevcoreClass list, int type, int address = 0, int subUnit = 0) {
        // The record goes into the list before the handle is made, the order in which the
        // selections and handle checks below expect to find both.
        DeviceRecord* r = record(0, address, type);
        devcoreAddToClass(&devcoreClass(list), r);
        return devcoreAddHandle(&devcoreClass(list), nullptr, r, type, subUnit, 0);
    }
};

TEST_F(Records, ANewRecordHasItsDefaults) {
    // With the range 1 to 8, port index 2 is the second port: its zero-based station slot is 2 - 1
    // = 1, while the one-based number in its name is 2.
    g_devcore.open.firstPort = 1;
    g_devcore.open.lastPort = 8;
    DeviceRecord* r = devcoreAllocDevice();
    // Initialising leaves the prefix at UNK although the type is already given; the type's own
    // prefix comes only with devcoreNameDevice.
    devcoreInitDevice(r, port(2), 3, DEVCORE_TYPE_SURM, 0);
    EXPECT_STREQ(r->name, "UNK2-3");
    EXPECT_EQ(r->build, -1);
    EXPECT_EQ(r->stationNumber, -1);
    EXPECT_EQ(r->stationType, 0);
    EXPECT_EQ(r->linkState, -1);
    EXPECT_EQ(r->slots[0].state, 2);
    EXPECT_EQ(r->slots[1].state, 2);
    EXPECT_EQ(r->slots[0].map, MAP_IMU);
    EXPECT_EQ(r->slots[1].map, MAP_URM);
    EXPECT_EQ(r->pushed[0].state, READ_ARMED);
    EXPECT_EQ(r->pushed[1].state, READ_ARMED);
    EXPECT_EQ(r->activeReadState, 0);
    EXPECT_EQ(r->info.stationSlot, 1);
    EXPECT_EQ(r->info.address, 3);
    EXPECT_EQ(r->info.classType, DEVCORE_TYPE_SURM);
    EXPECT_EQ(r->info.firmwareBuild, -1);
    EXPECT_EQ(r->info.linkState, -1);
    devcoreNameDevice(r);
    EXPECT_STREQ(r->name, "SURM2-3") << "the second port of the range";

    // A port below the range counts on from the last one.
    devcoreInitDevice(r, port(0), 0, DEVCORE_TYPE_IMU, 0);
    // Index 0 lies before firstPort 1, where a plain subtraction would give -1. The slot expected
    // is 8 + 0 + 1 = 9, past those of the range.
    EXPECT_EQ(r->info.stationSlot, 9);
}

TEST_F(Records, NamePrefixesFollowTheType) {
    // Types 9 and 15 share the prefix HUB, and 0, 7 and 99 fall back to UNK. "TB41-0" is the
    // prefix TB4 followed by port 1 and address 0.
    const struct {
        int type;
        const char* name;
    } cases[] = {{1, "IMU1-0"},   {2, "URM1-0"},  {4, "SURM1-0"},  {9, "HUB1-0"},  {12, "CRN1-0"},
                 {14, "RFRX1-0"}, {15, "HUB1-0"}, {16, "RFTX1-0"}, {18, "CAM1-0"}, {19, "PSEC1-0"},
                 {20, "TDEL1-0"}, {21, "DIO1-0"}, {22, "SXL1-0"},  {23, "TB41-0"}, {0, "UNK1-0"},
                 {7, "UNK1-0"},   {99, "UNK1-0"}};
    for (const auto& c : cases) {
        // A record on the stack will do: naming needs the record and its port, not a place in the
        // pool.
        DeviceRecord r{};
        devcoreInitDevice(&r, port(0), 0, c.type, 0);
        devcoreNameDevice(&r);
        EXPECT_STREQ(r.name, c.name) << c.type;
    }
}

// The pool gives out records 0 to 158. Record 159 is already the first broadcast record, so one
// device more would overwrite it.
TEST_F(Records, The160thDeviceIsRefusedAndTheOthersKeepTheirRecords) {
    std::vector<DeviceRecord*> taken;
    for (int i = 0; i < 159; ++i) {
        DeviceRecord* r = devcoreAllocDevice();
        ASSERT_NE(r, nullptr) << i;
        // Port and address vary with i, so that a record handed out twice or overwritten shows up
        // in the second loop: i = 33 gives port 1 and address 1, i = 34 port 2 and address 2.
        devcoreInitDevice(r, port(i % 32), i % 16, DEVCORE_TYPE_IMU, 0);
        taken.push_back(r);
    }
    EXPECT_EQ(devcoreAllocDevice(), nullptr);
    EXPECT_EQ(lastError(), "Too many devices");
    for (int i = 0; i < 159; ++i) {
        EXPECT_EQ(taken[i]->frame.address, i % 16);
        EXPECT_EQ(taken[i]->port, port(i % 32));
    }
    EXPECT_EQ(&devcoreBroadcastRecord(0), &g_devcore.records[159]) << "the broadcast records follow the pool";

    // The pool works as a stack: giving back lowers the count, and the next allocation returns the
    // same address, here record 158.
    devcoreFreeLastDevice();
    EXPECT_EQ(devcoreAllocDevice(), taken.back()) << "the record given back is taken again";
    // Giving back from an empty pool must leave the count at 0; a negative count would put the
    // next allocation before the array.
    g_devcore.deviceCount = 0;
    devcoreFreeLastDevice();
    EXPECT_EQ(g_devcore.deviceCount, 0);
}

TEST_F(Records, The161stHandleOfAListIsRefused) {
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    ClassList& imus = devcoreClass(CLASS_IMUS);
    // One record may have many handles. Outside re-detection devcoreAddHandle does not look for an
    // equal handle, so the same arguments fill all 160 slots.
    for (int i = 0; i < 160; ++i) ASSERT_NE(devcoreAddHandle(&imus, nullptr, r, 1, 0, 0), nullptr) << i;
    EXPECT_EQ(devcoreAddHandle(&imus, nullptr, r, 1, 0, 0), nullptr);
    EXPECT_EQ(lastError(), "No handles available for IMUs");
    // devcoreListHandles writes one pointer for each handle in the list, so the array has to hold
    // a full list of 160.
    DeviceHandle* handles[160];
    EXPECT_EQ(devcoreListHandles(&imus, handles), 160);
    EXPECT_EQ(handles[159], &imus.handles[159]);
}

TEST_F(Records, ANewHandleHasItsDefaults) {
    DeviceHandle* h = handleFor(CLASS_URMS, DEVCORE_TYPE_SURM, 3, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->magic, 0xBABE);
    EXPECT_EQ(h->classType, DEVCORE_TYPE_SURM);
    EXPECT_EQ(h->subUnit, 2);
    EXPECT_EQ(h->status, 0);
    EXPECT_EQ(h->stationNumber, -1);
    // The record points back to the list it was entered in, here URMs, although its own type is
    // SURM and not the list's type.
    EXPECT_EQ(h->record->classList, &devcoreClass(CLASS_URMS));
}

TEST_F(Records, TheTenListsHaveTheirNamesAndTypes) {
    // The type belongs to the list and need not equal that of its members: the URM list has type 2
    // but also takes SURM handles of type 4.
    const struct {
        DevcoreClass list;
        const char* name;
        int type;
    } lists[] = {{CLASS_GENERICS, "generics", 6}, {CLASS_IMUS, "IMUs", 1},
                 {CLASS_URMS, "URMs", 2},         {CLASS_CORRIN, "corrin", 12},
                 {CLASS_HUBS, "hubs", 9},         {CLASS_JOYSTICKS, "joysticks", 5},
                 {CLASS_LINKS, "links", 17},      {CLASS_CAMERAS, "cameras", 18},
                 {CLASS_PSECS, "PSECs", 19},      {CLASS_VSDP, "VSDP IMUs", 22}};
    for (const auto& l : lists) {
        EXPECT_STREQ(devcoreClass(l.list).name, l.name);
        EXPECT_EQ(devcoreClass(l.list).classType, l.type) << l.name;
        EXPECT_EQ(devcoreClass(l.list).outputMode, -1) << l.name;
    }
}

TEST_F(Records, HandleChecks) {
    DeviceHandle* imu = handleFor(CLASS_IMUS, DEVCORE_TYPE_IMU);
    DeviceHandle* urm = handleFor(CLASS_URMS, DEVCORE_TYPE_URM, 1);
    DeviceHandle* surm = handleFor(CLASS_URMS, DEVCORE_TYPE_SURM, 2, 1);
    DeviceHandle* badMagic = handleFor(CLASS_IMUS, DEVCORE_TYPE_IMU, 3);
    badMagic->magic = 0xBAD;
    // Magic, type and record are all equal to the original's; only the address gives the copy
    // away, so comparing contents would not be enough.
    DeviceHandle copy = *imu;  // a handle that is no slot, though it looks right
    // Shifted by one int, the pointer lies within the handle array but not at the start of a slot.
    // A check of the array's bounds alone would let it pass.
    auto* inside = reinterpret_cast<DeviceHandle*>(reinterpret_cast<char*>(imu) + sizeof(int));
    // Reading through this address would most likely crash the test, so the check has to compare
    // the address with the slots before it looks at the magic.
    auto* wild = reinterpret_cast<DeviceHandle*>(uintptr_t{0x10});  // never to be read

    struct Case {
        const char* what;
        DeviceHandle* handle;
        int classType;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"a handle of its class", imu, 1, 1, ""},
        {"any class", urm, 0, 1, ""},
        {"null", nullptr, 1, 0, "Null device handle"},
        {"a forged copy", &copy, 1, 0, "Invalid device handle"},
        {"an address inside a slot", inside, 1, 0, "Invalid device handle"},
        {"a wild pointer", wild, 0, 0, "Invalid device handle"},
        {"a slot whose magic is wrong", badMagic, 1, 0, "Invalid device handle"},
        {"another class: no text of its own", imu, 2, 0, ""},
    };
    for (const Case& c : cases) {
        // Messages pile up until cleared; without this the text of one case would turn up as the
        // inner part of the next.
        devcoreClearError();
        // Class 0 accepts a handle of any class. A wrong class returns 0 without a message, which
        // leaves the wording to the caller.
        EXPECT_EQ(devcoreCheckHandle(c.handle, c.classType), c.result) << c.what;
        EXPECT_EQ(lastError(), c.text) << c.what;
    }

    // URM operations take both URM class types; with another class the caller's text stands alone.
    for (DeviceHandle* h : {urm, surm}) EXPECT_EQ(devcoreUrmSetChannel(h, 5), 1) << devcoreLastError();
    EXPECT_EQ(devcoreUrmSetChannel(imu, 5), 0);
    EXPECT_EQ(lastError(), "Can't set channel for URM with supplied handle");
    // There is no clear between the two calls, yet nothing of the channel message appears here:
    // the operation starts with a fresh error text. The inner part comes from the handle check,
    // the outer from the operation.
    EXPECT_EQ(devcoreUrmSetWindow(&copy, 0, 0.001), 0);
    EXPECT_EQ(lastError(), "Can't set window for URM with supplied handle: Invalid device handle");

    // After close every handle given out stays readable but is refused.
    g_devcore.deviceCount = 0;
    devcoreClearError();
    // The empty pool is noticed before the handle is judged; this one still is a proper slot with
    // the right magic, and is refused all the same.
    EXPECT_EQ(devcoreCheckHandle(imu, 1), 0);
    EXPECT_EQ(lastError(), "No devices available");
    EXPECT_EQ(imu->magic, 0xBABE);
}

TEST_F(Records, ALinkHandleWithoutReceiverIsRefusedWhereARecordIsUsed) {
    // One device has to exist, or the call would stop at "No devices available" and never get to
    // the missing record.
    record(0, 0, DEVCORE_TYPE_IMU);
    // The handle is a genuine slot with a good magic, but its record is null. An operation that
    // goes on to use the record must refuse it rather than follow the pointer.
    DeviceHandle* link =
        devcoreAddHandle(&devcoreClass(CLASS_LINKS), nullptr, nullptr, DEVCORE_TYPE_LINK, 0, 2);
    uint8_t buffer[2];
    EXPECT_EQ(devcoreGetMemory(link, 0, 1, buffer), 0);
    EXPECT_EQ(lastError(), "Invalid device handle");
}

TEST_F(Records, TheLastErrorComposesTheOuterAndTheFirstInnerMessage) {
    const std::string long250(250, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> messages;
        std::string text;
    };
    // Two messages are kept, the first and the latest. The text holds 199 characters: "outer: "
    // takes 7 of them, which leaves 192 for the x's.
    const Case cases[] = {
        {"nothing since the clear", {}, ""},
        {"one message", {"Invalid device handle"}, "Invalid device handle"},
        {"two: the second, then the first",
         {"Invalid device handle", "Can't get IMU info with supplied handle"},
         "Can't get IMU info with supplied handle: Invalid device handle"},
        {"a third replaces the outer", {"inner", "outer", "third"}, "third: inner"},
        {"a long message is cut", {long250}, std::string(199, 'x')},
        {"the composed text is cut too", {long250, "outer"}, "outer: " + std::string(192, 'x')},
    };
    for (const Case& c : cases) {
        devcoreClearError();
        // The message goes through "%s" so that a percent sign in it would not be taken as a
        // format.
        for (const std::string& m : c.messages) devcoreSetError("%s", m.c_str());
        EXPECT_EQ(lastError(), c.text) << c.what;
        EXPECT_EQ(lastError(), c.text) << c.what << ", asked again";
    }
    // Once asked, the composed text is the context of the next message.
    devcoreClearError();
    devcoreSetError("first");
    devcoreSetError("second");
    // Called for its side effect: reading folds both messages into "second: first". The next
    // message then goes to the end instead of the front, unlike an outer message set before any
    // reading.
    lastError();
    devcoreSetError("later");
    EXPECT_EQ(lastError(), "second: first: later");
}

TEST_F(Records, EveryMessageGoesToTheLibraryLogAndWithTheFlagsToTheTrace) {
    devcoreSetError("Too many devices");
    // The library log gets the message with no trace flag set; serial.log depends on the flags and
    // so stays empty.
    EXPECT_NE(work_.read("vtcore.log").find("Too many devices"), std::string::npos);
    EXPECT_EQ(work_.read("serial.log"), "") << "off at start";

    devcoreSetTraceFlags(DEVCORE_TRACE_FILE);
    EXPECT_EQ(devcoreTraceFlags(), DEVCORE_TRACE_FILE);
    devcoreSetError("No devices available");
    devcoreTrace("XYZ ", "%d-%s", 7, "b");
    // The file is closed before it is read, so that buffered lines are in it. The result tells
    // whether a trace was open: 1 the first time, 0 the second.
    EXPECT_EQ(devcoreCloseTrace(), 1);
    EXPECT_EQ(devcoreCloseTrace(), 0);
    // An error is traced under the tag SERERR, other lines under the caller's tag, whose trailing
    // space is part of it. Both times are equal because the test's clock has not moved.
    EXPECT_EQ(work_.read("serial.log"), "SERERR 00001.000000 No devices available\nXYZ 00001.000000 7-b\n");

    // serial.log that cannot be made: the flag goes.
    std::filesystem::remove(work_.file("serial.log"));
    // A directory of the same name makes opening the file for writing fail.
    std::filesystem::create_directory(work_.file("serial.log"));
    devcoreSetTraceFlags(DEVCORE_TRACE_FILE);
    testing::internal::CaptureStdout();
    devcoreTrace("A ", "b");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open log file\n");
    // Dropping the flag keeps later trace lines from trying the open again and printing the
    // failure each time.
    EXPECT_EQ(devcoreTraceFlags(), 0u);

    devcoreSetTraceFlags(DEVCORE_TRACE_STDOUT);
    testing::internal::CaptureStdout();
    devcoreTrace("P ", "q");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "P 00001.000000 q\n");
}

TEST_F(Records, SelectionsTakeTheOneGivenOrTheWholeList) {
    ClassList& urms = devcoreClass(CLASS_URMS);
    DeviceSelection devices;
    // A null record asks for the whole list; while that is empty the selection fails with a
    // message instead of succeeding with nothing in it.
    EXPECT_EQ(devcoreSelectDevices(nullptr, &urms, &devices), 0);
    EXPECT_EQ(lastError(), "No devices available");
    HandleSelection handles;
    EXPECT_EQ(devcoreSelectHandles(nullptr, &urms, &handles), 0);

    DeviceHandle* a = handleFor(CLASS_URMS, DEVCORE_TYPE_URM, 0);
    DeviceHandle* b = handleFor(CLASS_URMS, DEVCORE_TYPE_URM, 1);
    ASSERT_EQ(devcoreSelectDevices(nullptr, &urms, &devices), 1);
    EXPECT_EQ(std::vector<DeviceRecord*>(devices.begin(), devices.end()),
              (std::vector<DeviceRecord*>{a->record, b->record}));
    // With a record given, the selection holds just that one, though the list has two.
    ASSERT_EQ(devcoreSelectDevices(b->record, &urms, &devices), 1);
    EXPECT_EQ(std::vector<DeviceRecord*>(devices.begin(), devices.end()),
              std::vector<DeviceRecord*>{b->record});
    const DeviceSelection copy = devices;  // a copy still points at its own record
    EXPECT_EQ(*copy.begin(), b->record);
    ASSERT_EQ(devcoreSelectHandles(nullptr, &urms, &handles), 1);
    EXPECT_EQ(handles.count, 2);
    EXPECT_EQ(handles.at(1), b);
}

TEST_F(Records, RedetectionFindsRecordsEntriesAndHandlesAgain) {
    ClassList& imus = devcoreClass(CLASS_IMUS);
    DeviceRecord* first = record(0, 2, DEVCORE_TYPE_IMU);
    devcoreAddToClass(&imus, first);
    DeviceHandle* h = devcoreAddHandle(&imus, nullptr, first, 1, 0, 0);
    // Same port, address and type as the first record, but a record of its own in the pool: that
    // is what a second detection run produces before duplicates are looked up.
    DeviceRecord* again = record(0, 2, DEVCORE_TYPE_IMU);
    EXPECT_EQ(devcoreFindDuplicate(again), nullptr) << "only while re-detecting";

    g_devcore.open.redetect = 1;
    EXPECT_EQ(devcoreFindDuplicate(again), first);
    // The search stops before the record asked about. Otherwise the old and the new record would
    // each name the other as the duplicate.
    EXPECT_EQ(devcoreFindDuplicate(first), nullptr) << "only earlier records";
    DeviceRecord* elsewhere = record(1, 2, DEVCORE_TYPE_IMU);
    EXPECT_EQ(devcoreFindDuplicate(elsewhere), nullptr);
    // While re-detecting, entering a record or adding a handle a second time changes no count and
    // returns the existing handle, so handles the application already holds stay good.
    devcoreAddToClass(&imus, first);
    EXPECT_EQ(imus.deviceCount, 1);
    EXPECT_EQ(devcoreAddHandle(&imus, nullptr, first, 1, 0, 0), h);
    EXPECT_EQ(imus.handleCount, 1);

    // Linked records match only linked records with the same link ID.
    DeviceRecord* tx = record(0, 4, DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048, 0x77);
    DeviceRecord* txAgain = record(0, 4, DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048, 0x77);
    DeviceRecord* txOther = record(0, 4, DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048, 0x78);
    // A decoy: an earlier IMU at the same port and address as the linked ones below, but wired
    // directly. Without the check for a link it would be found for imuLinked.
    DeviceRecord* direct = record(0, 5, DEVCORE_TYPE_IMU);
    DeviceRecord* imuLinked = record(0, 5, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048, 0x77);
    DeviceRecord* imuLinkedAgain = record(0, 5, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048, 0x77);
    DeviceRecord* imuOtherLink = record(0, 5, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048, 0x78);
    EXPECT_EQ(devcoreFindDuplicate(txAgain), tx);
    EXPECT_EQ(devcoreFindDuplicate(txOther), nullptr);
    EXPECT_EQ(devcoreFindDuplicate(imuLinked), nullptr) << "not the direct IMU at its address";
    EXPECT_EQ(devcoreFindDuplicate(imuLinkedAgain), imuLinked);
    EXPECT_EQ(devcoreFindDuplicate(imuOtherLink), nullptr);
    (void)direct;
}

TEST_F(Records, RadioKindsReceiversAndTheHubsDelayTimer) {
    DeviceRecord* rx = record(0, 0, DEVCORE_TYPE_RECEIVER);
    for (const auto& [version, kind] :
         std::vector<std::pair<int, int>>{{15, 1024}, {31, 1024}, {128, 2048}, {144, 4096}, {0, 0}}) {
        // A receiver's kind is derived from its version: 15 and 31 both give 1024, 128 gives 2048,
        // 144 gives 4096, and 0 gives no kind.
        rx->radio.version = version;
        EXPECT_EQ(devcoreRadioKind(rx), kind) << version;
    }
    DeviceRecord* tx = record(0, 2, DEVCORE_TYPE_TRANSMITTER, DEVCORE_RADIO_2048);
    DeviceRecord* remote = record(0, 3, DEVCORE_TYPE_IMU, DEVCORE_RADIO_2048);
    DeviceRecord* partner = record(0, 1, DEVCORE_TYPE_IMU, DEVCORE_RADIO_1024);
    // Owners form a chain up to the receiver: the remote IMU reaches it in two steps through the
    // transmitter, the partner in one.
    tx->owner = rx;
    remote->owner = tx;
    partner->owner = rx;
    // The loop left the receiver's version at 0, so the 2048 cannot come from there; it comes from
    // the kind noted further down the chain.
    EXPECT_EQ(devcoreRadioKind(remote), DEVCORE_RADIO_2048);
    EXPECT_EQ(devcoreRadioReceiver(remote), rx);
    EXPECT_EQ(devcoreRadioReceiver(partner), rx);
    EXPECT_EQ(devcoreRadioReceiver(rx), nullptr);
    // With the chain cut at the transmitter there is no receiver to name, and the answer is null,
    // not the last record reached.
    tx->owner = nullptr;
    EXPECT_EQ(devcoreRadioReceiver(remote), nullptr);

    DeviceRecord* hub = record(0, 0, DEVCORE_TYPE_HUB2);
    DeviceRecord* tdel = record(0, 5, DEVCORE_TYPE_TDEL);
    DeviceRecord* tdelElsewhere = record(1, 5, DEVCORE_TYPE_TDEL);
    // The record exists in the pool but is not yet in a class list; the search goes through the
    // generics and so finds nothing.
    EXPECT_EQ(devcoreFindHubTdel(hub), nullptr);
    // The one on the other port is entered first, so a search that ignored the port would return
    // it.
    devcoreAddToClass(&devcoreClass(CLASS_GENERICS), tdelElsewhere);
    devcoreAddToClass(&devcoreClass(CLASS_GENERICS), tdel);
    EXPECT_EQ(devcoreFindHubTdel(hub), tdel);
    hub->frame.type = DEVCORE_TYPE_HUB;
    EXPECT_EQ(devcoreFindHubTdel(hub), nullptr);
}

TEST_F(Records, ReplyItemSetsBothWays) {
    struct ToMask {
        std::vector<uint16_t> ids;
        int result;
        uint8_t mask;
        const char* text;
    };
    // One mask bit may stand for several items: 529 and 530 share 0x01. In the second case 542
    // gives 0x40, and 531 and 537 give 0x12 between them, together 0x52. Items 291 and 301 are
    // known but have no bit, so they leave the mask at 0.
    const ToMask toMask[] = {
        {{529, 530}, 1, 0x01, ""},
        {{531, 537, 542}, 1, 0x52, ""},
        {{291, 301}, 1, 0x00, ""},
        {{529, 600}, 0, 0, "Reply item 0x258 unknown for IMU"},
    };
    for (const ToMask& c : toMask) {
        devcoreClearError();
        uint8_t mask = 0;
        EXPECT_EQ(devcoreReplyItemsToMask(c.ids.data(), static_cast<int>(c.ids.size()), &mask), c.result);
        // The mask is compared only after success; on failure the test asks nothing of its value.
        if (c.result) {
            EXPECT_EQ(mask, c.mask);
        }
        EXPECT_EQ(lastError(), c.text);
    }
    struct ToItems {
        uint8_t mask;
        std::vector<uint16_t> ids;
    };
    // The way back gives every item of a bit, in ascending order, so 0x7F yields 11. Items without
    // a bit, such as 291, cannot come back from a mask.
    const ToItems toItems[] = {
        {0x00, {}},
        {0x41, {529, 530, 542}},
        {0x0C, {532, 533, 534, 535, 536}},
        {0x7F, {529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 542}},
    };
    for (const ToItems& c : toItems) {
        uint16_t ids[DEVCORE_MAP_ITEMS];
        // Starting at -1 shows that the count is written even for mask 0, where no item is.
        int count = -1;
        ASSERT_EQ(devcoreMaskToReplyItems(c.mask, ids, &count), 1);
        EXPECT_EQ(std::vector<uint16_t>(ids, ids + count), c.ids) << int(c.mask);
    }
}

TEST_F(Records, TheImuMapTakesTheEnabledAndTheAlwaysPresentItems) {
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_IMU);
    // Items 531 and 542 are requested but their bits are off in 0x21, so they drop out. Items 291
    // and 539 stay whatever the mask says.
    const uint16_t requested[] = {529, 530, 531, 538, 542, 291, 539};
    r->requestedItemCount = 7;
    std::memcpy(r->requestedItems, requested, sizeof requested);
    r->acq.channelSelect = 0x21;  // 529, 530 and the temperature word 538
    ASSERT_EQ(devcoreSetupImuMap(r), 1) << lastError();
    const DataItemMap& m = r->imuMap;
    ASSERT_EQ(m.count, 5);
    const uint16_t ids[] = {529, 530, 538, 291, 539};
    // Offsets add up the sizes of the items before: three words end at 6, the single byte of 291
    // moves 539 to 7, and its two bytes make the total 9.
    const uint16_t offsets[] = {0, 2, 4, 6, 7};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.entries[i].id, ids[i]);
        EXPECT_EQ(m.entries[i].offset, offsets[i]);
    }
    EXPECT_EQ(m.totalBytes, 9);

    // Packed without padding, low byte first: 0x34, 0x12 is read as 0x1234, and the last word
    // starts at the odd offset 7.
    const uint8_t reply[9] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x0A, 0x07, 0x22, 0x11};
    // All bits are set beforehand, so a copy that wrote only the low byte would leave 0xFF07
    // instead of 0x0007.
    r->joystickBytes.buttons = 0xFFFF;
    ASSERT_EQ(devcoreCopyReplyItems(r, m, reply, 9), 1);
    EXPECT_EQ(r->imuSample.sensor[0], 0x1234);
    EXPECT_EQ(r->imuSample.sensor[1], 0x5678);
    EXPECT_EQ(r->temperatureWord, 0x0ABC);
    EXPECT_EQ(r->joystickBytes.buttons, 0x0007) << "a one-byte item fills its word";
    EXPECT_EQ(r->imuSample.extra[0], 0x1122);

    // With the flag set the bytes of each word are taken the other way round: 0x34, 0x12 becomes
    // 0x3412.
    r->imuMap.reverseBytes = 1;
    ASSERT_EQ(devcoreCopyReplyItems(r, r->imuMap, reply, 9), 1);
    EXPECT_EQ(r->imuSample.sensor[0], 0x3412);
    EXPECT_EQ(r->imuSample.extra[0], 0x2211);
}

TEST_F(Records, MapsOfTheOtherClassesAndTheirFailures) {
    DeviceRecord* r = record(0, 0, DEVCORE_TYPE_CAMERA);
    const uint16_t camera[] = {609, 866, 867, 612, 613};
    ASSERT_EQ(devcoreSetupMap(r, MAP_CAMERA, camera, 5), 1);
    EXPECT_EQ(r->cameraMap.totalBytes, 12);
    // The item sizes are 2, 3, 3, 2 and 2, in all 12. The three-byte values also come low byte
    // first, so 0x03, 0x02, 0x01 is 0x010203.
    const uint8_t reply[12] = {0x01, 0x00, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0xE8, 0x03, 0x10, 0x27};
    // With -1 in place, a top byte left untouched would show as 0xFF010203.
    for (int& v : r->cameraReply) v = -1;
    ASSERT_EQ(devcoreCopyReplyItems(r, r->cameraMap, reply, 12), 1);
    EXPECT_EQ(r->cameraReply[0], 1);
    EXPECT_EQ(r->cameraReply[1], 0x010203) << "three bytes into an int, the rest cleared";
    EXPECT_EQ(r->cameraReply[2], 0x040506);
    EXPECT_EQ(r->cameraReply[3], 1000);
    EXPECT_EQ(r->cameraReply[4], 10000);

    const uint16_t link[] = {337, 338};
    // The map to set up follows from the argument, not from the record's type, so the camera
    // record can take link and URM maps too.
    ASSERT_EQ(devcoreSetupMap(r, MAP_LINK, link, 2), 1);
    const uint16_t urm[] = {550, 551, 297, 291};
    ASSERT_EQ(devcoreSetupMap(r, MAP_URM, urm, 4), 1);
    EXPECT_EQ(r->urmMap.totalBytes, 6);

    // Each map kind has its own set of items: 550 is known to the URM map, 529 only to others. One
    // unknown item fails the whole setup.
    const uint16_t unknown[] = {550, 529};
    devcoreClearError();
    EXPECT_EQ(devcoreSetupMap(r, MAP_URM, unknown, 2), 0);
    EXPECT_EQ(lastError(), "Failed to set up map info for CAM1-0: Map ID 529 not found");
    // The URM map set up before is gone as well; a failed setup leaves an empty map, not the old
    // one or the part that was understood.
    EXPECT_EQ(r->urmMap.count, 0);
    // The limit counts entries, not different items: the same one-byte item repeated 51 times is
    // one too many, 50 times is accepted.
    std::vector<uint16_t> many(51, 291);
    devcoreClearError();
    EXPECT_EQ(devcoreSetupMap(r, MAP_IMU, many.data(), 51), 0);
    EXPECT_EQ(lastError(), "Failed to set up map info for CAM1-0: Too many map items for CAM1-0");
    devcoreClearError();
    EXPECT_EQ(devcoreSetupMap(r, MAP_IMU, many.data(), 50), 1) << "50 fit";

    devcoreClearError();
    // The map emptied by the failed setup above is refused here, though the reply itself has bytes
    // enough.
    EXPECT_EQ(devcoreCopyReplyItems(r, r->urmMap, reply, 12), 0);
    EXPECT_EQ(lastError(), "No data reply map for CAM1-0");
}

}  // namespace
