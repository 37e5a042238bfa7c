// Memory fills against the standard library, and English float text against the C library.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "util/text/jn_memset.h"
#include "util/text/jn_number_text.h"

static void BM_Memset16(benchmark::State& state) {
    std::vector<uint16> buf(static_cast<size_t>(state.range(0)) + 1);
    for (auto _ : state) {
        memset16(buf.data() + 1, 0x1234, static_cast<uint32>(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Memset16)->Arg(16)->Arg(640)->Arg(65536);

static void BM_FillN16(benchmark::State& state) {
    std::vector<uint16> buf(static_cast<size_t>(state.range(0)) + 1);
    for (auto _ : state) {
        std::fill_n(buf.data() + 1, state.range(0), uint16(0x1234));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_FillN16)->Arg(16)->Arg(640)->Arg(65536);

static void BM_Memset32(benchmark::State& state) {
    std::vector<uint32> buf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        memset32(buf.data(), 0x12345678, static_cast<uint32>(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_Memset32)->Arg(16)->Arg(640)->Arg(65536);

static void BM_FtoaEnglish(benchmark::State& state) {
    char text[64];
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JNFtoaEnglishA(v, text, sizeof text, 24));
        v += 0.001;
    }
}
BENCHMARK(BM_FtoaEnglish);

static void BM_SnprintfFixed(benchmark::State& state) {
    char text[64];
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.24f", v));
        v += 0.001;
    }
}
BENCHMARK(BM_SnprintfFixed);

static void BM_StrtodEnglish(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(JNAtofEnglishA("  -1234.56789e-3"));
}
BENCHMARK(BM_StrtodEnglish);

static void BM_Strtod(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod("  -1234.56789e-3", nullptr));
}
BENCHMARK(BM_Strtod);
