// The table of device kinds: what each type code of register 0 makes of a device.
#include "devlib/devcore/core/kinds.h"

namespace {

// clang-format off
const DevcoreKind kKinds[] = {
    // type                    prefix  list             handle list      handle type               station
    {DEVCORE_TYPE_IMU,         "IMU",  CLASS_IMUS,      CLASS_IMUS,      DEVCORE_TYPE_IMU,         true},
    {DEVCORE_TYPE_URM,         "URM",  CLASS_URMS,      CLASS_URMS,      DEVCORE_TYPE_URM,         false},
    {DEVCORE_TYPE_SURM,        "SURM", CLASS_URMS,      CLASS_URMS,      DEVCORE_TYPE_SURM,        false},
    {DEVCORE_TYPE_HUB,         "HUB",  CLASS_HUBS,      CLASS_HUBS,      DEVCORE_TYPE_HUB,         false},
    // A Corrin tracker also joins the Corrin list; its handle is an IMU's.
    {DEVCORE_TYPE_CORRIN,      "CRN",  CLASS_IMUS,      CLASS_IMUS,      DEVCORE_TYPE_IMU,         true},
    // Receivers and transmitters join the links; their handles stand among the generics.
    {DEVCORE_TYPE_RECEIVER,    "RFRX", CLASS_LINKS,     CLASS_GENERICS,  DEVCORE_TYPE_RECEIVER,    false},
    {DEVCORE_TYPE_HUB2,        "HUB",  CLASS_HUBS,      CLASS_HUBS,      DEVCORE_TYPE_HUB,         false},
    {DEVCORE_TYPE_TRANSMITTER, "RFTX", CLASS_LINKS,     CLASS_GENERICS,  DEVCORE_TYPE_TRANSMITTER, false},
    {DEVCORE_TYPE_CAMERA,      "CAM",  CLASS_CAMERAS,   CLASS_CAMERAS,   DEVCORE_TYPE_CAMERA,      false},
    {DEVCORE_TYPE_PSEC,        "PSEC", CLASS_PSECS,     CLASS_PSECS,     DEVCORE_TYPE_PSEC,        false},
    {DEVCORE_TYPE_TDEL,        "TDEL", CLASS_GENERICS,  CLASS_GENERICS,  DEVCORE_TYPE_TDEL,        false},
    {DEVCORE_TYPE_DIO,         "DIO",  CLASS_GENERICS,  CLASS_GENERICS,  DEVCORE_TYPE_DIO,         false},
    {DEVCORE_TYPE_VSDP,        "SXL",  CLASS_VSDP,      CLASS_VSDP,      DEVCORE_TYPE_VSDP,        true},
    {DEVCORE_TYPE_TAMBLIN,     "TB4",  CLASS_VSDP,      CLASS_VSDP,      DEVCORE_TYPE_TAMBLIN,     true},
};
const DevcoreKind kUnknownKind =
    {DEVCORE_TYPE_UNKNOWN,     "UNK",  CLASS_GENERICS,  CLASS_GENERICS,  DEVCORE_TYPE_UNKNOWN,     false};
// clang-format on

}  // namespace

const DevcoreKind& devcoreKindOf(int type) {
    for (const DevcoreKind& k : kKinds)
        if (k.type == type) return k;
    return kUnknownKind;
}

const char* devcoreTypePrefix(int type) {
    return devcoreKindOf(type).prefix;
}
