// Device-info items of each device type, decoded into the device's info record.
#include "devlib/calfile.h"
#include "devlib/dsc.h"
#include "devlib/dsc_message.h"
#include "devlib/lebytes.h"

namespace {

// Pi rounded to single precision and held as a double. Full pi would shift the decoded angles by
// about 3 parts in 100 million.
constexpr double kPiSingle = 3.1415927410125732;

// Reads the payload of one item; offsets count from the item's type byte.
struct Item {
    // Points at the type byte; byte 1 is the length, so payloads start at offset 2. The accessors
    // check no bounds: a decoder must compare length with its highest offset first.
    const uint8_t* p;
    int length;
    int type() const { return p[0]; }
    // Returned as double so that the divisions by whole numbers below keep their fraction.
    double s16(int o) const { return leGetS16(p + o); }
    uint16_t u16(int o) const { return leGetU16(p + o); }
    uint32_t u32(int o) const { return leGetU32(p + o); }
    uint8_t byte(int o) const { return p[o]; }
    // Hundredths of a degree to radians.
    double angle(int o) const { return s16(o) / 100.0 / 180.0 * kPiSingle; }
    // Reads three consecutive 16-bit values, six bytes from o. With divisor 10000 a raw 1250
    // becomes 0.125.
    void scaled3(double* dst, int o, double divisor) const {
        for (int i = 0; i < 3; ++i) dst[i] = s16(o + 2 * i) / divisor;
    }
    void angles3(double* dst, int o) const {
        for (int i = 0; i < 3; ++i) dst[i] = angle(o + 2 * i);
    }
};

// An item shorter than its payload: refused with its own text.
int tooShort(const Item& item, int minimum, const char* message) {
    // Gives 1 when the item is long enough, the opposite of what the name suggests. Longer items
    // pass and their extra bytes are ignored.
    if (item.length >= minimum) return 1;
    dscFail("%s", message);
    return 0;
}

// An item type not listed gives 1, so the walk goes on; 0 makes the whole dscParse fail. Fields
// whose item is absent keep their earlier value, except the password, which dscClearInfo sets to
// 0.
int decodeImu(const Item& it, ImuInfo* r) {
    switch (it.type()) {
        case 16:
            if (!tooShort(it, 8, "IMU tip offset descriptor item too short")) return 0;
            it.scaled3(r->tipOffset, 2, 10000);
            return 1;
        case 17:
            if (!tooShort(it, 8, "IMU orien. ref. descriptor item too short")) return 0;
            it.angles3(r->orientationRef, 2);
            return 1;
        case 18:
            if (!tooShort(it, 20, "IMU acc. offset descriptor item too short")) return 0;
            // Nine values of two bytes from offset 2 end at byte 19, hence the minimum of 20.
            for (int i = 0; i < 9; ++i) r->accelOffset[i] = it.s16(2 + 2 * i) / 10000;
            return 1;
        case 19:
            if (!tooShort(it, 6, "IMU timing descriptor item too short")) return 0;
            // The raw unit is 10 nanoseconds: 1000 becomes 0.00001 seconds.
            r->tickPeriod = it.s16(2) / 100000000;
            r->readPeriodUnit = it.s16(4) / 100000000;
            return 1;
        case 20: {
            if (!tooShort(it, 26, "IMU password descriptor item too short")) return 0;
            // Bytes 2 to 17 are the 16-byte TEA key and 18 to 25 the enciphered block, hence the
            // minimum of 26. The block is copied because it is deciphered in place and the item is
            // read-only. The password is the first four deciphered bytes.
            uint8_t block[8];
            for (int i = 0; i < 8; ++i) block[i] = it.byte(18 + i);
            teaDecipher(block, it.p + 2);
            r->password = static_cast<int>(leGetU32(block));
            return 1;
        }
        case 21:
            if (!tooShort(it, 6, "IMU temp descriptor item too short")) return 0;
            r->temperatureOffset = it.s16(2) / 10;
            r->temperatureScale = it.s16(4) / 100000;
            return 1;
        case 22:
            if (!tooShort(it, 3, "IMU sample count descriptor item too short")) return 0;
            r->sampleCount = it.byte(2);
            return 1;
    }
    return 1;
}

// The microphone item must be complete, but short items of types 33 to 36 are passed over without
// an error.
int decodeUrm(const Item& it, UrmInfo* r, int attachment) {
    switch (it.type()) {
        case 32: {
            if (!tooShort(it, 15, "URM mic descriptor item too short")) return 0;
            int m = it.byte(2);
            if (m >= DSC_URM_MICROPHONES) return 1;  // no such microphone: nothing to keep
            UrmMicrophone& mic = r->microphone[m];
            mic.present = 1;
            it.scaled3(mic.position, 3, 10000);
            // Full scale 32767 stands for 1.0 in a direction component.
            it.scaled3(mic.direction, 9, 32767);
            // Byte 15 is optional; without it extra keeps its earlier value, since dscClearInfo
            // resets just the present flag of a microphone.
            if (it.length >= 16) mic.extra = it.byte(15);
            return 1;
        }
        case 33:
            if (it.length >= 3) r->valueA = it.byte(2);
            return 1;
        case 34:
            if (it.length >= 3) r->subUnit = it.byte(2);
            return 1;
        case 35:
        case 36:
            // 35 holds the timing of a direct device, 36 that of a radio-linked one.
            if (it.length < 12 || (it.type() == 35) != (attachment == DSC_DIRECT)) return 1;
            r->timing[0] = it.s16(2) * 100;
            for (int i = 0; i < 4; ++i) r->timing[1 + i] = it.s16(4 + 2 * i) / 10000000;
            return 1;
    }
    return 1;
}

int decodeJoystick(const Item& it, JoystickInfo* r) {
    switch (it.type()) {
        case 48:
            if (!tooShort(it, 4, "Joystick inputs descriptor item too short")) return 0;
            r->inputWord = it.u16(2);
            return 1;
        case 49:
            if (!tooShort(it, 4, "Joystick aux descriptor item too short")) return 0;
            r->auxWord = it.byte(2);
            r->auxLength = it.byte(3);
            return 1;
        case 50:
            if (!tooShort(it, 4, "Joystick axis cal descriptor item too short")) return 0;
            // Tenths: a byte of 15 gives a gain of 1.5. dscClearInfo leaves gain and dead band
            // alone, so without this item the caller's values stay.
            r->axisGain = it.byte(2) / 10.0;
            r->axisDeadBand = it.byte(3);
            return 1;
    }
    return 1;
}

int decodeCamera(const Item& it, CameraInfo* r) {
    switch (it.type()) {
        case 80:
            if (!tooShort(it, 6, "Camera pixels descriptor item too short")) return 0;
            r->pixels1 = leGetS16(it.p + 2);
            r->pixels2 = leGetS16(it.p + 4);
            return 1;
        case 81:
            if (!tooShort(it, 8, "Camera tip offset descriptor item too short")) return 0;
            it.scaled3(r->tipOffset, 2, 10000);
            return 1;
        case 82:
            if (!tooShort(it, 8, "Camera orien. ref. descriptor item too short")) return 0;
            it.angles3(r->orientationRef, 2);
            return 1;
    }
    return 1;
}

// The attribute set and normal vector in force for the elements that follow in one section.
struct PsecState {
    bool haveAttributes = false, haveNormal = false;
    uint16_t code = 0, value16 = 0;
    double attribute1 = 0, attribute2 = 0, attributeByte = 0;
    double normal[3] = {};
};
// Carries items 96 and 97 over to later calls of decodePsec. Per thread, so sections parsed at the
// same time on different threads do not mix their attributes.
thread_local PsecState t_psec;

// Items 96 and 97 set the state and item 98 adds an element with a copy of it. The sequence 96,
// 97, 98, 98, 97, 98 gives three elements with the same attributes, the third with the newer
// normal. Order within the section therefore matters.
int decodePsec(const Item& it, PsecInfo* r) {
    const char* shortText = "PSEC descriptor item too short";
    switch (it.type()) {
        case 96:
            if (!tooShort(it, 9, shortText)) return 0;
            t_psec.code = it.u16(2);
            t_psec.attribute1 = it.byte(4) / 1000.0;
            t_psec.attribute2 = it.byte(5) / 10000.0;
            t_psec.value16 = it.u16(6);
            t_psec.attributeByte = it.byte(8);
            t_psec.haveAttributes = true;
            return 1;
        case 97:
            if (!tooShort(it, 8, shortText)) return 0;
            it.scaled3(t_psec.normal, 2, 32767);
            t_psec.haveNormal = true;
            return 1;
        case 98: {
            if (!tooShort(it, 14, shortText)) return 0;
            if (!t_psec.haveAttributes || !t_psec.haveNormal) {
                dscFail("PSEC attributes and normals required for element");
                return 0;
            }
            // Checked before the index is used. A 33rd element is dropped and the section still
            // parses, so elementCount stays at 32.
            if (r->elementCount < 0 || r->elementCount >= DSC_PSEC_ELEMENTS) return 1;  // no room: dropped
            PsecElement& e = r->element[r->elementCount++];
            // Code 401 is stored as 20060; other codes pass unchanged.
            e.code = t_psec.code == 401 ? 20060 : t_psec.code;
            e.attribute1 = t_psec.attribute1;
            e.attribute2 = t_psec.attribute2;
            e.attributeValue16 = t_psec.value16;
            e.attributeByte = t_psec.attributeByte;
            e.itemValue16 = it.u16(2);
            e.itemValue32 = it.u32(4);
            it.scaled3(e.position, 8, 10000);
            for (int i = 0; i < 3; ++i) e.normal[i] = t_psec.normal[i];
            return 1;
        }
        case 99:
            if (it.length >= 3) r->duplex = it.byte(2);
            return 1;
        case 100:
            if (!tooShort(it, 6, shortText)) return 0;
            r->valueB = static_cast<int>(it.u32(2));
            return 1;
        case 101:
            if (!tooShort(it, 3, shortText)) return 0;
            r->polarity = it.byte(2);
            return 1;
    }
    return 1;
}

// Items 130, 131 and 132 fill valueA, valueC and valueB, in that order. Tip offset and orientation
// items must be complete, while the short forms of the others are ignored.
int decodeVsdp(const Item& it, VsdpInfo* r) {
    switch (it.type()) {
        case 128:
            if (!tooShort(it, 8, "Strixel tip offset descriptor item too short")) return 0;
            it.scaled3(r->tipOffset, 2, 10000);
            return 1;
        case 129:
            if (!tooShort(it, 8, "Strixel orien. ref. descriptor item too short")) return 0;
            it.angles3(r->orientationRef, 2);
            return 1;
        case 130:
            if (it.length >= 3) r->valueA = it.byte(2);
            return 1;
        case 131:
            if (it.length >= 3) r->valueC = it.byte(2);
            return 1;
        case 132:
            if (it.length >= 6) r->valueB = static_cast<int>(it.u32(2));
            return 1;
        case 133:
        case 134:
        case 135:
        case 136:
            // Types 133 to 136 map to indexes 0 to 3, exactly the size of bytes; another case
            // label here would need a larger array.
            if (it.length >= 3) r->bytes[it.type() - 133] = it.byte(2);
            return 1;
    }
    return 1;
}

}  // namespace

// Resets the fields listed here and leaves the rest of the record as the caller had it. The casts
// are unchecked, so info must be the record of deviceType. Types without a case keep their record
// untouched.
void dscClearInfo(int deviceType, void* info) {
    switch (deviceType) {
        case 1:
            static_cast<ImuInfo*>(info)->password = 0;
            break;
        case 2:
        case 4: {
            auto* r = static_cast<UrmInfo*>(info);
            for (auto& mic : r->microphone) mic.present = 0;
            r->subUnit = 0;
            break;
        }
        case 5: {
            auto* r = static_cast<JoystickInfo*>(info);
            r->inputWord = r->auxWord = r->auxLength = 0;
            break;
        }
        case 19: {
            auto* r = static_cast<PsecInfo*>(info);
            r->elementCount = r->duplex = r->polarity = 0;
            // Marks that no item 100 was seen, as 0 could be a decoded value.
            r->valueB = -1;
            break;
        }
    }
    // Done for all device types, so an element needs attributes and a normal from its own section.
    t_psec = PsecState{};
}

// Picks the decoder by device type, since the item numbers have meaning within one type. The
// caller must have checked that length bytes are readable at item. A device type without a case
// accepts its items unread.
int dscDecodeItem(const uint8_t* item, int length, int deviceType, int attachment, void* info) {
    Item it{item, length};
    switch (deviceType) {
        case 1:
            return decodeImu(it, static_cast<ImuInfo*>(info));
        case 2:
        case 4:
            return decodeUrm(it, static_cast<UrmInfo*>(info), attachment);
        case 5:
            return decodeJoystick(it, static_cast<JoystickInfo*>(info));
        case 16:
            // Battery figures: checked, not kept.
            if (it.type() == 112) return tooShort(it, 6, "RFTX battery descriptor item too short");
            return 1;
        case 18:
            return decodeCamera(it, static_cast<CameraInfo*>(info));
        case 19:
            return decodePsec(it, static_cast<PsecInfo*>(info));
        case 22:
        case 23:
            return decodeVsdp(it, static_cast<VsdpInfo*>(info));
    }
    return 1;
}
