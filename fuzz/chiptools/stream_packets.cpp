// Stream packets from the line: whatever the bytes, the check never reads past the run it is
// given, the decode and conversion stay in bounds, and no NaN comes out of the conversion.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chiptools/viewer/FBitCollector.h"
#include "chiptools/viewer/PhysicalUnits.h"
#include "devlib/vsdp/packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int type = data[0];
    const bool raw = data[1] & 1;
    const uint8_t* bytes = data + 2;
    const size_t n = size - 2;
    const std::vector<uint8_t> run(bytes, bytes + n);  // exactly n bytes, so overreads are caught
    const uint8_t header = n > 0 ? run[0] : 0;
    static SxDecodeState state;
    static SxFBitState fbits;
    static uint8_t view[256];
    static int processed = 0;
    const int length = PacketLength(type);
    for (int l : {length, static_cast<int>(n), 2, 1025}) {
        if (l > static_cast<int>(n)) continue;
        if (!CheckPacket(run.data(), header, type, l) || l != length) continue;
        SxChannels channels;
        DecodePacket(run.data(), type, state, channels);
        CollectFBit(run.data(), type, processed++, fbits, view);
        double values[SX_CHANNELS];
        for (int i = 0; i < SX_CHANNELS; ++i) values[i] = channels.ch[i];
        ConvertToPhysicalUnits(type, values, raw, 1000.0 / (1 + (data[1] >> 1)));
        for (double v : values)
            if (std::isnan(v)) std::abort();
    }
    return 0;
}
