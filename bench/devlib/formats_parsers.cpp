// Records per second of the calibration-image and descriptor parsers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "devlib/calfile.h"
#include "devlib/dsc.h"
#include "sim/stations/calimagebuilder.h"
#include "sim/stations/descriptorbuilder.h"

namespace {

// One image is built before the loop and parsed over and over into the same record, so building it
// stays out of the timing. Each iteration counts as one item, which makes items per second records
// per second.
void BM_ParseImuCal(benchmark::State& state) {
    setenv("VT_NOLOG", "1", 1);
    const int revision = static_cast<int>(state.range(0));
    CalImage builder(revision);
    builder.u32(12, 1234).floats(44, {1, 2, 3});
    const std::vector<uint8_t> image = builder.bytes();
    ImuCalRecord record;
    for (auto _ : state) {
        int ok = calfileParseImuCal(image.data(), image.size(), &record, 0);
        // Without these two, the compiler might drop work whose results nobody reads.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_ParseImuCal)->Arg(20)->Arg(24)->Arg(26)->Arg(28)->Arg(31);

// A tracker descriptor: an IMU section and two URM sections.
Descriptor tracker() {
    Descriptor body;
    body.stationType(12, "CORRIN    v0003").entry(1, 0).entry(2, 1).entry(2, 2);
    body.start().item16(16, {100, 200, 300}).item16(17, {9000, 0, -9000}).item16(19, {1000, 2000});
    body.item16(21, {-2875, 952})
        .item(22, {4})
        .endWithMap({529, 530, 531, 532, 533, 534, 535, 536, 537, 291});
    // Units 1 and 2 match the two type-2 entries announced at the top of the body, and each gets
    // four microphone entries before its own items.
    for (int unit = 1; unit <= 2; ++unit) {
        body.start();
        for (int mic = 0; mic < 4; ++mic) body.bytes({32, 15, mic}).u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
        body.item(34, {unit}).item16(35, {25000, 512, 0, -1500, 1500}).endWithMap({550, 551, 297});
    }
    // The body is built first because the header takes a length: five bytes more than the body
    // holds.
    Descriptor d;
    d.header(static_cast<int>(5 + body.size()));
    for (uint8_t b : body.data()) d.bytes({b});
    return d;
}

void BM_ParseDescriptor(benchmark::State& state) {
    setenv("VT_NOLOG", "1", 1);
    const Descriptor d = tracker();
    const uint8_t* begin = d.data().data();
    const uint8_t* end = begin + d.size();
    ImuInfo imu{};
    UrmInfo urm[2] = {};
    uint16_t map[DSC_MAP_MAX];
    for (auto _ : state) {
        // The parsers move this cursor forward, so each iteration must start again from the first
        // byte.
        const uint8_t* c = begin;
        int total, code, type, address, extra = 0, count = 0;
        char name[21];
        int ok = dscParseHeader(&c, end, &total) == 1 && dscParseStationType(&c, end, &code, name) == 1;
        // Walks the device entries, three for this descriptor, until a device section begins; a
        // failed entry clears ok and ends the walk.
        while (ok && !dscIsDeviceInfoStart(c, end))
            ok = dscParseDeviceEntry(&c, end, &type, &address, &extra) == 1;
        // Sections are read in the order tracker() wrote them, the IMU and then both URMs. All
        // three share map and count, since only the parsing time matters here.
        ok = ok && dscParse(&c, end, 1, DSC_DIRECT, &imu, map, &count) == 1;
        for (auto& u : urm) ok = ok && dscParse(&c, end, 2, DSC_DIRECT, &u, map, &count) == 1;
        if (!ok) state.SkipWithError(dscLastError());
        benchmark::DoNotOptimize(imu);
        benchmark::DoNotOptimize(urm);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(d.size()));
}
BENCHMARK(BM_ParseDescriptor);

}  // namespace
