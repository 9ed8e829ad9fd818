// Swapping radio links: two link handles exchange their receivers and slots, and each
// transmitter is moved over the air to the other receiver's channel and slot address; or a
// transmitter is detached from its link.
#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"

namespace {

constexpr int kSwapRestoreFailed = 97;

bool newerReceiver(const DeviceRecord* r) {
    return devcoreIsNewerRadio(devcoreRadioKind(r));
}

int swapFailure(const char* message) {
    devcoreSetError("%s", message);
    return 0;
}

int detach(DeviceHandle* a) {
    if (a->record == nullptr) return swapFailure("Link has no receiver");
    if (a->transmitter == nullptr) return swapFailure("Link has no transmitter");
    if (!newerReceiver(a->record)) return swapFailure("Receiver does not support operation");
    a->transmitter = nullptr;
    devcoreFillLinkInfo(a);
    return 1;
}

void setHeader(DeviceInfoHeader& h, int portSlot, int address, int stationNumber) {
    h.stationSlot = portSlot;
    h.address = address;
    h.stationNumber = stationNumber;
}

// The device behind a moved transmitter follows it: its port, slot, address and station number,
// in its own header and in those of its class areas.
void movePartner(DeviceRecord* device, StationPort* port, int portSlot, int stationNumber) {
    device->port = port;
    device->stationNumber = stationNumber;
    const int address = device->frame.address;
    for (DeviceInfoHeader* h : {&device->info, &device->imu.header, &device->urm[0].header,
                                &device->urm[1].header, &device->joystick.header})
        setHeader(*h, portSlot, address, stationNumber);
}

// Moves the transmitter to the receiver, at the slot address, on the receiver's channel. False
// when the receiver could not be tuned back to its own channel.
bool moveTransmitter(DeviceRecord* t, DeviceRecord* receiver, uint8_t slotByte, int stationNumber) {
    t->port = receiver->port;
    t->owner = receiver;
    const int receiverChannel = receiver->radio.channel;
    devcoreSetRadioChannel(receiver, t->radio.channel);
    devcoreSetRadioAddress(t, slotByte);
    devcoreSetRadioChannel(t, receiverChannel);
    const bool restored = devcoreSetRadioChannel(receiver, receiverChannel) == 1;
    if (!restored) devcoreSetError("Failed to restore channel for %s", receiver->name);
    const int portSlot = receiver->port->index - g_devcore.open.firstPort;
    t->stationNumber = stationNumber;
    setHeader(t->info, portSlot, slotByte, stationNumber);
    if (t->partner) movePartner(t->partner, receiver->port, portSlot, stationNumber);
    return restored;
}

// Clears the radio cache files that no longer fit the link's transmitter, and checks it answers.
bool verify(DeviceHandle* h) {
    DeviceRecord* t = h->transmitter;
    if (h->record == nullptr || t == nullptr) return true;
    devcoreDeleteStaleRfFiles(t->port->index, t->frame.address + 1, t->frame.linkId);
    if (devcoreConfigPing(t) == 1) return true;
    devcoreSetError("Verification failed for %s", t->name);
    return false;
}

}  // namespace

int devcoreSwapLinks(DeviceHandle* first, DeviceHandle* second) {
    devcoreClearError();
    DeviceHandle* a = first;
    DeviceHandle* b = second;
    if (b == nullptr) {
        if (!devcoreCheckHandle(a, DEVCORE_TYPE_LINK))
            return swapFailure("Can't swap links with supplied handles");
        return detach(a);
    }
    if (!devcoreCheckHandle(a, DEVCORE_TYPE_LINK) || !devcoreCheckHandle(b, DEVCORE_TYPE_LINK))
        return swapFailure("Can't swap links with supplied handles");
    if (!a->record && !b->record) return swapFailure("Neither link has a receiver");
    if (!a->transmitter && !b->transmitter) return swapFailure("Neither link has a transmitter");
    if ((!a->record && !a->transmitter) || (!b->record && !b->transmitter))
        return swapFailure("Can't swap with null link");
    if ((a->record && !newerReceiver(a->record)) || (b->record && !newerReceiver(b->record)))
        return swapFailure("Receivers do not support link swap");

    const uint8_t slotA = a->linkSlot;
    const int stationA = a->stationNumber;
    a->linkSlot = b->linkSlot;
    a->stationNumber = b->stationNumber;
    b->linkSlot = slotA;
    b->stationNumber = stationA;

    bool restored = true;
    if (a->transmitter && b->record)
        restored = moveTransmitter(a->transmitter, b->record, a->linkSlot, a->stationNumber) && restored;
    if (b->transmitter && a->record)
        restored = moveTransmitter(b->transmitter, a->record, b->linkSlot, b->stationNumber) && restored;
    DeviceRecord* receiverA = a->record;
    a->record = b->record;
    b->record = receiverA;
    devcoreFillLinkInfo(a);
    devcoreFillLinkInfo(b);
    if (!restored) return kSwapRestoreFailed;
    for (DeviceHandle* h : {a, b})
        if (!verify(h)) return kSwapRestoreFailed;
    return 1;
}
