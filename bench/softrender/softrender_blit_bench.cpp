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

void BM_Memcpy8888(benchmark::State& state) {
    Picture src(4, 1), dst(4, 2);
    for (auto _ : state) {
        for (uint32 y = 0; y < kH; ++y)
            std::memcpy(dst.bytes.data() + y * kW * 4, src.bytes.data() + y * kW * 4, kW * 4);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_Memcpy8888);

void BM_RectCopy8888(benchmark::State& state) {
    Picture src(4, 1), dst(4, 2);
    const cKWBufferColorType t(cKWBufferColorType::kColorTypeARGB8888, 32);
    const tRectConvFn conv = GetPixelBlitter(t, t);
    for (auto _ : state) {
        conv(kW, kH, dst.desc, src.desc, cBltInfo());
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_RectCopy8888);

void BM_SpanCopy8888(benchmark::State& state) {
    Picture src(4, 1), dst(4, 2);
    const std::vector<uint32> spans = WholeRows();
    cBltInfo info;
    info.srcFormat = kSourceFormat8888;
    for (auto _ : state) {
        BlitterFor<Format8888>(info, kBltModeCopy)(spans.data(), kH, dst.desc, src.desc, info);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_SpanCopy8888);

void BM_Memcpy565(benchmark::State& state) {
    Picture src(2, 1), dst(2, 2);
    for (auto _ : state) {
        for (uint32 y = 0; y < kH; ++y)
            std::memcpy(dst.bytes.data() + y * kW * 2, src.bytes.data() + y * kW * 2, kW * 2);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_Memcpy565);

void BM_RectCopy565(benchmark::State& state) {
    Picture src(2, 1), dst(2, 2);
    const cKWBufferColorType t(cKWBufferColorType::kColorTypeRGB565, 16);
    const tRectConvFn conv = GetPixelBlitter(t, t);
    for (auto _ : state) {
        conv(kW, kH, dst.desc, src.desc, cBltInfo());
        benchmark::ClobberMemory();
    }
    Pixels(state);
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
    Picture src(2, 1), dst(4, 2);
    const cKWBufferColorType d(cKWBufferColorType::kColorTypeARGB8888, 32),
        s(cKWBufferColorType::kColorTypeRGB565, 16);
    const tRectConvFn conv = GetPixelBlitter(d, s);
    for (auto _ : state) {
        conv(kW, kH, dst.desc, src.desc, cBltInfo());
        benchmark::ClobberMemory();
    }
    Pixels(state);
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
    Picture src(4, 1), dst(2, 2);
    const cKWBufferColorType d(cKWBufferColorType::kColorTypeRGB565, 16),
        s(cKWBufferColorType::kColorTypeARGB8888, 32);
    const tRectConvFn conv = GetPixelBlitter(d, s);
    for (auto _ : state) {
        conv(kW, kH, dst.desc, src.desc, cBltInfo());
        benchmark::ClobberMemory();
    }
    Pixels(state);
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
    Picture src(4, 1), dst(4, 2);
    const std::vector<uint32> spans = WholeRows();
    cBltInfo info;
    info.srcFormat = kSourceFormat8888;
    info.color = 0x80FFFFFF;
    for (auto _ : state) {
        BlitterFor<Format8888>(info, kBltModeConstantAlpha)(spans.data(), kH, dst.desc, src.desc, info);
        benchmark::ClobberMemory();
    }
    Pixels(state);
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
    Picture src(2, 1), dst(2, 2);
    const std::vector<uint32> spans = WholeRows();
    cBltInfo info;
    info.srcFormat = kSourceFormat565;
    info.color = 0x80FFFFFF;
    for (auto _ : state) {
        BlitterFor<Format565>(info, kBltModeConstantAlpha)(spans.data(), kH, dst.desc, src.desc, info);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_SpanConstantAlpha565);

// Text: white 4444 glyph pixels tinted black and blended by their coverage onto 8888.
void BM_SpanText4444To8888(benchmark::State& state) {
    Picture src(2, 1), dst(4, 2);
    const std::vector<uint32> spans = WholeRows();
    cBltInfo info;
    info.srcFormat = kSourceFormat4444;
    info.color = 0xFF000000;
    for (auto _ : state) {
        BlitterFor<Format8888>(info, kBltModeModulateAlpha)(spans.data(), kH, dst.desc, src.desc, info);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_SpanText4444To8888);

void BM_SpanStretch8888(benchmark::State& state) {
    Picture src(4, 1), dst(4, 2);
    const std::vector<uint32> spans = WholeRows();
    cBltInfo info;
    info.srcFormat = kSourceFormat8888;
    info.stepX = info.stepY = 0x8000;
    info.startX = info.startY = 0x4000;
    for (auto _ : state) {
        BlitterFor<Format8888>(info, kBltModeStretch)(spans.data(), kH, dst.desc, src.desc, info);
        benchmark::ClobberMemory();
    }
    Pixels(state);
}
BENCHMARK(BM_SpanStretch8888);

} // namespace
