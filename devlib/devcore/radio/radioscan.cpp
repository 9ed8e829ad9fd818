// Radio device discovery: the partner of a kind-1024 receiver, the transmitters that answer on a
// channel or carry given link IDs, the devices behind them, and the link handles they take.
#include <cstring>

#include "devlib/devcore/core/core.h"
#include "devlib/devcore/detect/detect.h"
#include "devlib/devcore/radio/radio.h"
#include "devlib/devcore/transport/commands.h"
#include "devlib/devcore/transport/transport.h"
#include "devlib/gpio.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"

namespace {

constexpr int kLinkIndicatorRegister = 4;
constexpr uint8_t kPartnerInContact = 0x02;
constexpr double kBroadcastTimeout = 0.5;
constexpr double kAnswerWait = 0.5;
constexpr int kScanPasses = 2;
constexpr int kLongHeader = 5;
constexpr int kMaxLinkIds = 160;
constexpr uint32_t kPulsePins = 0x180;
constexpr int kMaxChannels = 16;

struct ChannelPlan {
    DeviceRecord* receiver = nullptr;
    int channels[kMaxChannels] = {};
    int count = 0;
    bool all = false;  // every free channel: the receiver goes back to its channel at the end
    int firstChannel = 0;
};

bool planChannels(DeviceRecord* receiver, int kind, ChannelPlan* plan) {
    if (receiver) {
        plan->receiver = receiver;
        plan->channels[0] = receiver->radio.channel;
        plan->count = 1;
    } else {
        if (!devcoreFreeChannels(kind, plan->channels, &plan->count, &plan->receiver)) return false;
        if (plan->receiver == nullptr) return false;
        plan->all = true;
    }
    plan->firstChannel = plan->receiver->radio.channel;
    return true;
}

bool tune(DeviceRecord* receiver, int channel) {
    if (devcoreSetRadioChannel(receiver, channel) == 1) return true;
    devcoreSetError("Failed to set radio channel for %s", receiver->name);
    receiver->port->status = PORT_SETUP_FAILED;
    return false;
}

// The board's scan pulse: only over all channels, on the fifth port of the range.
bool usesPulse(const ChannelPlan& plan) {
    const DevcoreOpenSettings& o = g_devcore.open;
    return plan.all && o.sdpHardware == 2 && plan.receiver->port->index == o.firstPort + 4;
}

DeviceRecord* knownTransmitter(int channel, uint16_t linkId, DeviceRecord* const* found, int count) {
    for (int i = 0; i < count; ++i)
        if (found[i]->radio.channel == channel && found[i]->frame.linkId == linkId) return found[i];
    if (g_devcore.open.redetect) return nullptr;  // the earlier records are found again in place
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (devcoreIsTransmitter(r) && r.radio.channel == channel && r.frame.linkId == linkId) return &r;
    }
    return nullptr;
}

// A transmitter record for what answered, listed in "links" with its handle in "generics".
DeviceRecord* makeTransmitter(StationPort* port, int address, int kind, uint16_t linkId, int channel) {
    DeviceRecord* t = devcoreAllocDevice();
    if (t == nullptr) return nullptr;
    devcoreInitDevice(t, port, address, DEVCORE_TYPE_TRANSMITTER, kind);
    t->frame.linkId = linkId;
    t->radio.channel = channel;
    t->inContact = 1;
    t->linkState = 100;
    if (DeviceRecord* earlier = devcoreFindDuplicate(t)) {
        *earlier = *t;
        devcoreFreeLastDevice();
        t = earlier;
    }
    return t;
}

void listTransmitter(DeviceRecord* t) {
    devcoreAddToClass(&devcoreClass(CLASS_LINKS), t);
    devcoreAddHandle(&devcoreClass(CLASS_GENERICS), nullptr, t, DEVCORE_TYPE_TRANSMITTER, 0, 0);
}

// One pass over the answers to a broadcast ping, frame by frame from the port's buffer.
void readAnswers(DeviceRecord* receiver, DeviceRecord** found, int* count, int capacity) {
    StationPort& port = *receiver->port;
    DeviceRecord& broadcast = devcoreBroadcastRecord(port.index);
    const int kind = devcoreRadioKind(receiver);
    for (;;) {
        if (port.held < kLongHeader) {
            int got = 0;
            // A port that cannot be read ends the pass: nothing more would come off it.
            if (!serutilRead(port.index, port.rx + port.held, kLongHeader - port.held, &got)) return;
            port.held += got;
            if (port.held < kLongHeader) return;
        }
        const uint8_t echo = port.rx[kLongHeader - 1];
        broadcast.expectedEcho = static_cast<uint8_t>(echo & 0xF0);
        broadcast.expectedLength = 0;
        broadcast.replyPending = 1;
        const int result = devcoreReceiveReply(&broadcast, nullptr);
        if (result == 0) continue;  // one byte dropped
        if (result != 1) return;
        const int address = echo >> 4;
        // A transmitter sits at an even address of 2..14; anything else is no transmitter.
        if (address < 2 || address > 14 || (address & 1)) continue;
        const uint16_t linkId = broadcast.frame.lastLinkId;
        if (knownTransmitter(receiver->radio.channel, linkId, found, *count) || *count >= capacity) continue;
        DeviceRecord* t = makeTransmitter(&port, address, kind, linkId, receiver->radio.channel);
        if (t == nullptr) return;
        listTransmitter(t);
        found[(*count)++] = t;
    }
}

// The cache file of the device behind a transmitter that answered, unless one already says as
// much (it may hold what an earlier run learned of the device, which this one has not). Only
// the embedded board writes radio cache files; elsewhere they are read and deleted.
void cacheTransmitter(const DeviceRecord* t) {
    if (!g_devcore.open.boardMode) return;
    DeviceRecord place;
    devcoreInitDevice(&place, t->port, t->frame.address + 1, DEVCORE_TYPE_UNKNOWN, t->frame.linkKind);
    place.frame.linkId = t->frame.linkId;
    place.build = 0;
    uint8_t cached[DEVCORE_RF_RECORD_SIZE];
    if (devcoreReadRfRecord(devcoreRfIniName(&place), cached) &&
        (cached[0] | (cached[1] << 8)) == t->frame.linkId)
        return;
    devcoreWriteRfRecord(&place);
}

// Set-up of a transmitter the scan found: its link handle (with the receiver given), or one of
// its own; the device behind it when it took a prepared handle.
void adoptTransmitter(DeviceRecord* t, DeviceRecord* receiver, int radioVersion) {
    DeviceHandle* h = receiver ? devcoreClaimLinkHandle(t, receiver) : nullptr;
    devcoreSetupTransmitter(t, radioVersion);
    if (h)
        devcoreProbeBehindTransmitter(t);
    else
        devcoreAddHandle(&devcoreClass(CLASS_LINKS), t, nullptr, DEVCORE_TYPE_LINK, 0, 0);
}

void restoreChannel(const ChannelPlan& plan) {
    if (plan.all) tune(plan.receiver, plan.firstChannel);
}

}  // namespace

int devcoreProbePartner(DeviceRecord* receiver) {
    int wake = 0;
    DeviceRecord* partner = devcoreProbeAddress(receiver->port, 0, DEVCORE_RADIO_1024, 0, &wake);
    if (partner == nullptr) return 1;
    partner->owner = receiver;
    receiver->partner = partner;
    if (!partner->inContact) return 1;
    receiver->radio.linkIndicator |= kPartnerInContact;
    if (devcoreSetMemoryBlock(receiver, kLinkIndicatorRegister, 1, &receiver->radio.linkIndicator) != 1) {
        devcoreSetError("Failed to set link status indicator for %s", receiver->name);
        receiver->port->status = PORT_SETUP_FAILED;
        return 0;
    }
    if (g_devcore.open.boardMode) devcoreWriteRfRecord(partner);
    return 1;
}

int devcoreScanTransmitters(DeviceRecord* receiver, DeviceRecord** found, int* count, int capacity) {
    *count = 0;
    StationPort& port = *receiver->port;
    DeviceRecord& broadcast = devcoreBroadcastRecord(port.index);
    DevcoreSwitches& sw = g_devcore.switches;
    for (int pass = 0; pass < kScanPasses; ++pass) {
        const uint8_t ping[1] = {DEVCORE_CMD_PING};
        if (devcoreSendCommand(&broadcast, ping, 1, 0, kBroadcastTimeout) != 1) {
            port.status = PORT_LINE_FAILED;
            return 0;
        }
        timeutilSleep(kAnswerWait);
        port.queued = 1;
        sw.report = 0;
        readAnswers(receiver, found, count, capacity);
        port.queued = 0;
        port.replyPending = 0;
        broadcast.replyPending = 0;
        sw.report = 1;
    }
    return 1;
}

DeviceRecord* devcoreAddTransmitter(StationPort* port, int channel, uint16_t linkId, int wake,
                                    int radioKind) {
    DeviceRecord* t = devcoreAllocDevice();
    if (t == nullptr) return nullptr;
    devcoreInitDevice(t, port, 0, DEVCORE_TYPE_TRANSMITTER, radioKind);
    t->frame.linkId = linkId;
    t->radio.channel = channel;
    t->inContact = 1;
    if (wake) devcoreWakeTransmitter(t, 0);
    bool answered = false;
    for (int address = 2; address <= 14 && !answered; address += 2) {
        t->frame.address = static_cast<uint8_t>(address);
        answered = devcoreConfigPing(t) == 1;
    }
    if (!answered) {
        devcoreFreeLastDevice();
        return nullptr;
    }
    t->linkState = 100;
    devcoreNameTransmitter(t);
    if (DeviceRecord* earlier = devcoreFindDuplicate(t)) {
        *earlier = *t;
        devcoreFreeLastDevice();
        t = earlier;
    }
    listTransmitter(t);
    return t;
}

DeviceRecord* devcoreProbeBehindTransmitter(DeviceRecord* transmitter) {
    int wake = 0;
    DeviceRecord* device = devcoreProbeAddress(transmitter->port, transmitter->frame.address + 1,
                                               transmitter->frame.linkKind, transmitter->frame.linkId, &wake);
    if (device == nullptr) return nullptr;
    transmitter->partner = device;
    device->owner = transmitter;
    return device;
}

DeviceHandle* devcoreClaimLinkHandle(DeviceRecord* transmitter, DeviceRecord* receiver) {
    ClassList& links = devcoreClass(CLASS_LINKS);
    for (int i = 0; i < links.handleCount; ++i) {
        DeviceHandle& h = links.handles[i];
        if (h.record != receiver || h.linkSlot != transmitter->frame.address) continue;
        if (h.transmitter != nullptr && h.transmitter != transmitter) return nullptr;
        h.transmitter = transmitter;
        transmitter->stationNumber = h.stationNumber;
        transmitter->owner = receiver;
        return &h;
    }
    return nullptr;
}

int devcoreFreeChannels(int radioKind, int* channels, int* count, DeviceRecord** firstReceiver) {
    *count = 0;
    if (firstReceiver) *firstReceiver = nullptr;
    int first = 0, last = 0;
    if (!devcoreChannelRange(radioKind, &first, &last)) {
        devcoreSetError("Illegal radio type specified");
        return 0;
    }
    bool used[kMaxChannels] = {};
    for (int i = 0; i < g_devcore.deviceCount; ++i) {
        DeviceRecord& r = g_devcore.records[i];
        if (!devcoreIsReceiver(r) || devcoreRadioKind(&r) != radioKind) continue;
        if (firstReceiver && *firstReceiver == nullptr) *firstReceiver = &r;
        if (r.radio.channel >= 0 && r.radio.channel < kMaxChannels) used[r.radio.channel] = true;
    }
    for (int c = first; c <= last; ++c)
        if (!used[c]) channels[(*count)++] = c;
    return 1;
}

int devcoreScanChannels(DeviceRecord* receiver, int radioKind, int wake) {
    ChannelPlan plan;
    if (!planChannels(receiver, radioKind, &plan)) return 0;
    DeviceRecord* r = plan.receiver;
    const bool pulse = usesPulse(plan);
    DeviceRecord* found[DEVCORE_CLASS_CAPACITY];
    int count = 0;
    for (int i = 0; i < plan.count; ++i) {
        if (pulse) gpioSetOutputs(kPulsePins, (i & 1) ? 0 : kPulsePins);
        if (!tune(r, plan.channels[i])) continue;
        if (wake) devcoreWakeBroadcast(r->port->index);
        int n = 0;
        devcoreScanTransmitters(r, found + count, &n, DEVCORE_CLASS_CAPACITY - count);
        count += n;
    }
    if (pulse) gpioSetOutputs(kPulsePins, 0);

    if (receiver) {
        bool slotFound[8] = {};
        for (int i = 0; i < count; ++i) {
            cacheTransmitter(found[i]);
            slotFound[(found[i]->frame.address / 2) & 7] = true;
        }
        const int portSlot = receiver->port->index - g_devcore.open.firstPort;
        for (int address = 3; address <= 9 && count < DEVCORE_CLASS_CAPACITY; address += 2) {
            if (slotFound[address / 2]) continue;
            DeviceRecord* t = devcoreTransmitterFromFile(devcoreRfName(portSlot, address, "ini"), radioKind);
            if (t == nullptr) continue;
            t->radio.channel = receiver->radio.channel;
            found[count++] = t;
        }
    }
    // After a scan of every channel the receiver listens on the last one: each transmitter is
    // set up with the receiver on its own channel (no change when it is there already).
    for (int i = 0; i < count; ++i) {
        tune(r, found[i]->radio.channel);
        adoptTransmitter(found[i], receiver, r->radio.version);
    }
    restoreChannel(plan);
    return 1;
}

int devcoreFindLinks(DeviceRecord* receiver, const uint16_t* linkIds, int radioKind, int wake) {
    if (linkIds == nullptr) return 1;
    int idCount = 0;
    while (idCount < kMaxLinkIds && linkIds[idCount] != 0) ++idCount;
    if (idCount == 0) return 1;
    ChannelPlan plan;
    if (!planChannels(receiver, radioKind, &plan)) return 0;
    DeviceRecord* r = plan.receiver;

    bool found[kMaxLinkIds] = {};
    for (int k = 0; k < idCount; ++k)
        for (int i = 0; i < g_devcore.deviceCount && !found[k]; ++i) {
            const DeviceRecord& t = g_devcore.records[i];
            found[k] = devcoreIsTransmitter(t) && devcoreIsRadioDevice(t) && t.frame.linkId == linkIds[k];
        }
    // One sweep over the channels: an ID that stays silent on all of them is not there.
    for (int i = 0; i < plan.count; ++i) {
        if (!tune(r, plan.channels[i])) continue;
        for (int k = 0; k < idCount; ++k) {
            if (found[k]) continue;
            DeviceRecord* t = devcoreAddTransmitter(r->port, plan.channels[i], linkIds[k], wake, radioKind);
            if (receiver) {
                if (t)
                    cacheTransmitter(t);
                else
                    t = devcoreFindCachedTransmitter(r->port->index, radioKind, linkIds[k]);
            }
            if (t == nullptr) continue;
            found[k] = true;
            adoptTransmitter(t, receiver, r->radio.version);
        }
    }
    restoreChannel(plan);
    return 1;
}
