// The software renderer's pixel loops on a 1024 × 768 picture: same-format copies against memcpy,
// 565 ⇄ 8888 conversions and the constant-alpha blend against a channel-by-channel scalar loop
// written from the pixel rules, and the text path (4444 glyphs, modulate-alpha onto 8888).
// Items are pixels.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "softrender/blitter_set.h"
#include "softrender/rect_converters.h"

using namespace nKWDrawSoftRender;

namespace {

constexpr uint32 kW = 1024, kH = 768;

struct Picture {
    std::vector<uint8> bytes;
    cKWBufferSurfaceDesc desc;
    Picture(uint32 bpp, uint32 seed) : bytes(size_t(kW) * kH * bpp) {
        std::mt19937 rng(seed);
        for (auto& b : bytes)
            b = uint8(rng());
        desc.colorSurfaceBits = bytes.data();
        desc.colorSurfaceStride = int32(kW * bpp);
        desc.width = kW;
        desc.height = kH;
        desc.bytesPerPixel = bpp;
        benchmark::DoNotOptimize(bytes.data());
    }
};

std::vector<uint32> WholeRows() {
    std::vector<uint32> spans;
    for (uint32 y = 0; y < kH; ++y) {
        spans.push_back(PackSpanWord(0, y));
        spans.push_back(PackSpanWord(kW, y));
    }
    return spans;
}

void Pixels(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

// Each row copied with memcpy: the floor for a same-format copy.
template <uint32 tBytes> void TimeRowMemcpy(benchmark::State& state) {
    Picture src(tBytes, 1), dst(tBytes, 2);
    for (auto _ : state) {
        for (uint32 y = 0; y < kH; ++y)
            std::memcpy(dst.bytes.data() + y * kW * tBytes, src.bytes.data() + y * kW * tBytes, kW * tBytes);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}

// The whole picture through the rectangle converter from one colour type to another.
void TimeRectConversion(benchmark::State& state, const cKWBufferColorType& to,
                        const cKWBufferColorType& from) {
    Picture src(from.bitsPerPixel / 8, 1), dst(to.bitsPerPixel / 8, 2);
    const tRectConvFn conv = GetPixelBlitter(to, from);
    for (auto _ : state) {
        conv(kW, kH, dst.desc, src.desc, cBltInfo());
        benchmark::ClobberMemory();
    }
    Pixels(state);
}

// The whole picture, row by row, through the span blitter a draw in `tMode` onto `tDst` chooses.
template <class tDst, uint32 tMode>
void TimeSpanBlit(benchmark::State& state, uint32 srcBytes, uint32 dstBytes, const cBltInfo& info) {
    Picture src(srcBytes, 1), dst(dstBytes, 2);
    const std::vector<uint32> spans = WholeRows();
    for (auto _ : state) {
        BlitterFor<tDst>(info, tMode)(spans.data(), kH, dst.desc, src.desc, info);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}

const cKWBufferColorType kType8888(cKWBufferColorType::kColorTypeARGB8888, 32),
    kType565(cKWBufferColorType::kColorTypeRGB565, 16);

// The parameters of a blit from `format`, tinted or blended by `color` where the mode reads it.
cBltInfo SourceInfo(uint32 format, uint32 color = 0) {
    cBltInfo info;
    info.srcFormat = format;
    info.color = color;
    return info;
}

void BM_Memcpy8888(benchmark::State& state) {
    TimeRowMemcpy<4>(state);
}
BENCHMARK(BM_Memcpy8888);

void BM_RectCopy8888(benchmark::State& state) {
    TimeRectConversion(state, kType8888, kType8888);
}
BENCHMARK(BM_RectCopy8888);

void BM_SpanCopy8888(benchmark::State& state) {
    TimeSpanBlit<Format8888, kBltModeCopy>(state, 4, 4, SourceInfo(kSourceFormat8888));
}
BENCHMARK(BM_SpanCopy8888);

void BM_Memcpy565(benchmark::State& state) {
    TimeRowMemcpy<2>(state);
}
BENCHMARK(BM_Memcpy565);

void BM_RectCopy565(benchmark::State& state) {
    TimeRectConversion(state, kType565, kType565);
}
BENCHMARK(BM_RectCopy565);

// The scalar reference: one pixel at a time, channel by channel, formats as run-time records (as
// the tests' oracle), widening by replication.
struct ScalarFormat {
    uint32 a, r, g, b;
};
uint32 ScalarMove(uint32 s, uint32 from, uint32 to) {
    if (!to)
        return 0;
    if (!from)
        return to;
    const uint32 ws = uint32(std::popcount(from)), wd = uint32(std::popcount(to));
    uint32 v = (s & from) >> std::countr_zero(from);
    if (wd < ws)
        v >>= ws - wd;
    else if (wd > ws)
        v = (v << (wd - ws)) | (v >> (2 * ws - wd));
    return v << std::countr_zero(to);
}
uint32 ScalarConvert(const ScalarFormat& d, const ScalarFormat& s, uint32 v) {
    return ScalarMove(v, s.a, d.a) | ScalarMove(v, s.r, d.r) | ScalarMove(v, s.g, d.g) |
           ScalarMove(v, s.b, d.b);
}
const ScalarFormat k565{0, 0xF800, 0x07E0, 0x001F}, k8888{0xFF000000, 0xFF0000, 0xFF00, 0xFF};

void BM_Convert565To8888(benchmark::State& state) {
    TimeRectConversion(state, kType8888, kType565);
}
BENCHMARK(BM_Convert565To8888);

void BM_Convert565To8888Scalar(benchmark::State& state) {
    Picture src(2, 1), dst(4, 2);
    const ScalarFormat* to = &k8888;
    const ScalarFormat* from = &k565;
    benchmark::DoNotOptimize(to);
    benchmark::DoNotOptimize(from);
    for (auto _ : state) {
        const auto* s = reinterpret_cast<const uint16*>(src.bytes.data());
        auto* d = reinterpret_cast<uint32*>(dst.bytes.data());
#pragma clang loop vectorize(disable) interleave(disable)
        for (uint32 i = 0; i < kW * kH; ++i)
            d[i] = ScalarConvert(*to, *from, s[i]);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_Convert565To8888Scalar);

void BM_Convert8888To565(benchmark::State& state) {
    TimeRectConversion(state, kType565, kType8888);
}
BENCHMARK(BM_Convert8888To565);

void BM_Convert8888To565Scalar(benchmark::State& state) {
    Picture src(4, 1), dst(2, 2);
    const ScalarFormat* to = &k565;
    const ScalarFormat* from = &k8888;
    benchmark::DoNotOptimize(to);
    benchmark::DoNotOptimize(from);
    for (auto _ : state) {
        const auto* s = reinterpret_cast<const uint32*>(src.bytes.data());
        auto* d = reinterpret_cast<uint16*>(dst.bytes.data());
#pragma clang loop vectorize(disable) interleave(disable)
        for (uint32 i = 0; i < kW * kH; ++i)
            d[i] = uint16(ScalarConvert(*to, *from, s[i]));
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_Convert8888To565Scalar);

void BM_SpanConstantAlpha8888(benchmark::State& state) {
    TimeSpanBlit<Format8888, kBltModeConstantAlpha>(state, 4, 4, SourceInfo(kSourceFormat8888, 0x80FFFFFF));
}
BENCHMARK(BM_SpanConstantAlpha8888);

void BM_ConstantAlpha8888Scalar(benchmark::State& state) {
    Picture src(4, 1), dst(4, 2);
    uint32 a = 0x80;
    benchmark::DoNotOptimize(a);
    for (auto _ : state) {
        const auto* s = reinterpret_cast<const uint32*>(src.bytes.data());
        auto* d = reinterpret_cast<uint32*>(dst.bytes.data());
#pragma clang loop vectorize(disable) interleave(disable)
        for (uint32 i = 0; i < kW * kH; ++i) {
            const uint32 sv = s[i], dv = d[i];
            uint32 out = 0xFF000000;
            for (uint32 shift : {0u, 8u, 16u}) {
                const uint32 dc = (dv >> shift) & 0xFF, sc = (sv >> shift) & 0xFF;
                out |= (((256 - a) * dc + a * sc + 128) >> 8) << shift;
            }
            d[i] = out;
        }
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_ConstantAlpha8888Scalar);

void BM_SpanConstantAlpha565(benchmark::State& state) {
    TimeSpanBlit<Format565, kBltModeConstantAlpha>(state, 2, 2, SourceInfo(kSourceFormat565, 0x80FFFFFF));
}
BENCHMARK(BM_SpanConstantAlpha565);

// Text: white 4444 glyph pixels tinted black and blended by their coverage onto 8888.
void BM_SpanText4444To8888(benchmark::State& state) {
    TimeSpanBlit<Format8888, kBltModeModulateAlpha>(state, 2, 4, SourceInfo(kSourceFormat4444, 0xFF000000));
}
BENCHMARK(BM_SpanText4444To8888);

void BM_SpanStretch8888(benchmark::State& state) {
    cBltInfo info = SourceInfo(kSourceFormat8888);
    info.stepX = info.stepY = 0x8000;
    info.startX = info.startY = 0x4000;
    TimeSpanBlit<Format8888, kBltModeStretch>(state, 4, 4, info);
}
BENCHMARK(BM_SpanStretch8888);

} // namespace
