// CRC-32 of stored blocks against zlib's crc32 (a different polynomial order, the same work), at
// the sizes the game checks: small class records, a typical record, a whole sim grid; and the
// entries of a saved city's class record, a few dozen bytes each, checked one at a time and eight
// at a time. Also the CRC-24 that turns names into ids. Throughput is in input bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "util/data/jn_crc.h"

namespace {

// Random bytes, enough for the largest size.
const uint8* Input() {
    static const std::vector<uint8> bytes = [] {
        std::vector<uint8> b(512 * 1024);
        std::mt19937 rng(99);
        for (auto& x : b)
            x = uint8(rng());
        return b;
    }();
    return bytes.data();
}

void BM_CRC32(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    const uint8* data = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(nJNHash::CRC32(data, uint32(size)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_ZlibCRC32(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    const uint8* data = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, data, uInt(size)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// Entries of `length` bytes back to back (range 0), as a class record holds them: each checked on
// its own, or eight at a time with CRC32Each.
void BM_CRC32EntriesOneByOne(benchmark::State& state) {
    const auto length = uint32(state.range(0));
    const uint32 entries = 512 * 1024 / length;
    const uint8* data = Input();
    for (auto _ : state)
        for (uint32 i = 0; i < entries; ++i)
            benchmark::DoNotOptimize(nJNHash::CRC32(data + i * length, length));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entries) * length);
}

void BM_CRC32EntriesEightAtOnce(benchmark::State& state) {
    const auto length = uint32(state.range(0));
    const uint32 entries = 512 * 1024 / length / 8 * 8;
    const uint8* data = Input();
    for (auto _ : state) {
        for (uint32 i = 0; i < entries; i += 8) {
            const uint8* blocks[8];
            uint32 lengths[8];
            uint32 crcs[8];
            for (uint32 k = 0; k < 8; ++k) {
                blocks[k] = data + (i + k) * length;
                lengths[k] = length;
            }
            nJNHash::CRC32Each(blocks, lengths, crcs, 8);
            benchmark::DoNotOptimize(crcs);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(entries) * length);
}

void BM_CRC24Names(benchmark::State& state) {
    const char* const names[] = {"Terrain_Grid", "residential_low_density_1x1", "PowerPlant.Coal",
                                 "UI/Budget", "occupant_group_landmark"};
    size_t bytes = 0;
    for (const char* n : names)
        bytes += std::strlen(n);
    for (auto _ : state)
        for (const char* n : names)
            benchmark::DoNotOptimize(nJNHash::CRC24(n, true));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

BENCHMARK(BM_CRC32)->Arg(64)->Arg(4096)->Arg(512 * 1024);
BENCHMARK(BM_ZlibCRC32)->Arg(64)->Arg(4096)->Arg(512 * 1024);
BENCHMARK(BM_CRC32EntriesOneByOne)->Arg(38)->Arg(100)->Arg(1000);
BENCHMARK(BM_CRC32EntriesEightAtOnce)->Arg(38)->Arg(100)->Arg(1000);
BENCHMARK(BM_CRC24Names);
