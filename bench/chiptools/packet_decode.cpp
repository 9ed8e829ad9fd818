// Packets per second on one core through the data viewer's per-packet path: check, decode,
// conversion to physical units. The chip streams at most 1000 packets per second.

#include <benchmark/benchmark.h>

#include <vector>

#include "chiptools/viewer/PhysicalUnits.h"
#include "devlib/vsdp/packets.h"

namespace {

// Times one packet per iteration, taken in turn from 256 that are encoded before the loop, so that
// encoding stays out of the measurement.
void BM_CheckDecodeConvert(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int length = PacketLength(type);
    std::vector<std::vector<uint8_t>> packets(256, std::vector<uint8_t>(static_cast<size_t>(length)));
    for (int n = 0; n < 256; ++n) {
        SxPacketFields f;
        f.id = static_cast<uint8_t>(n);
        f.flags = static_cast<uint8_t>(n % 3 + 1);
        // Spreads the values over -2000 to 1999: n = 20 and i = 2 give 2654 - 2000 = 654.
        for (int i = 0; i < SX_CHANNELS; ++i) f.ch[i] = (n * 131 + i * 17) % 4000 - 2000;
        if (type == 6 || type == 9) f.ch[type == 6 ? 0 : 9] = 30000;
        EncodePacket(type, 0, f, packets[n].data());
    }
    SxDecodeState decode;
    SxChannels channels;
    double values[SX_CHANNELS];
    size_t n = 0;
    for (auto _ : state) {
        // The mask wraps the index because the packet count is a power of two: after packet 255, n
        // = 256 gives packet 0 again.
        const uint8_t* p = packets[n++ & 0xFF].data();
        if (CheckPacket(p, 0x05, type, length)) {
            DecodePacket(p, type, decode, channels);
            for (int i = 0; i < SX_CHANNELS; ++i) values[i] = channels.ch[i];
            ConvertToPhysicalUnits(type, values, false, 1000.0);
        }
        // Nothing else reads the results, so without this the compiler could drop the conversion.
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Thirteen runs, one per packet type: 1 to 9, then 200, 202, 203 and 204.
BENCHMARK(BM_CheckDecodeConvert)->DenseRange(1, 9)->Arg(200)->Arg(202)->Arg(203)->Arg(204);

}  // namespace
