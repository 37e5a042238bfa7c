// Every member of the blitter family against the channel-by-channel reference: random pixels, every
// destination, source format code, key flag and blit mode, on random span lists (empty, repeated and
// overlapping spans included), compared bit for bit. Then the fixed values the pixel rules give for
// chosen pixels, through the same dispatch the span renderers use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>

#include "blit_reference.h"
#include "blitter_members.h"
#include "softrender/blitter_set.h"
#include "softrender/span_render.h"

using namespace nKWDrawSoftRender;
using namespace nSoftRenderTest;

namespace {

constexpr uint32 kDstW = 37, kDstH = 9;

void Randomise(TestSurface& s, std::mt19937& rng) {
    for (auto& b : s.bytes)
        b = uint8(rng());
}

std::vector<uint32> RandomSpans(std::mt19937& rng) {
    std::vector<uint32> spans;
    const uint32 n = 1 + rng() % 6;
    for (uint32 i = 0; i < n; ++i) {
        const uint32 y = rng() % kDstH;
        uint32 x0 = rng() % (kDstW + 1), x1 = rng() % (kDstW + 1);
        if (x0 > x1)
            std::swap(x0, x1);
        if (rng() % 5 == 0)
            x1 = x0; // empty span
        spans.push_back(PackSpanWord(x0, y));
        spans.push_back(PackSpanWord(x1, y));
    }
    return spans;
}

// A stretch placing every sample of 0..count-1 inside 0..size-1, or false.
bool PickStretch(std::mt19937& rng, uint32 count, uint32 size, uint32& start, uint32& step) {
    static const uint32 kSteps[] = {0x10000, 0x8000, 0x20000, 0x18000, 0, 0xFFFF0000, 0xFFFF8000, 0x0C000};
    step = rng() % 3 == 0 ? uint32(int32(rng() % 0x40000) - 0x20000) : kSteps[rng() % 8];
    for (int tries = 0; tries < 200; ++tries) {
        start = rng() % (size << 16);
        bool inside = true;
        for (uint32 i = 0; i < count && inside; ++i)
            inside = ((start + i * step) >> 16) < size;
        if (inside)
            return true;
    }
    return false;
}

TEST(BlitterFamily, EveryMemberMatchesTheReference) {
    std::mt19937 rng(47);
    for (uint32 dstIndex = 0; dstIndex < 5; ++dstIndex) {
        const RefFormat& dfmt = *kRefSpanDestinations[dstIndex];
        for (uint32 code = 0; code < 7; ++code) {
            const RefFormat& sfmt = *kRefSourceByCode[code];
            for (bool key : {false, true}) {
                for (uint32 mode = 0; mode < kBltModeCount; ++mode) {
                    const tSpanBlitFn member = MemberFor(dstIndex, code, key, mode);
                    for (int trial = 0; trial < 12; ++trial) {
                        const uint32 srcW = mode >= 8 ? 1 + rng() % 6 : mode >= 4 ? 90 : kDstW;
                        const uint32 srcH = mode >= 8 ? 1 + rng() % 4 : mode >= 4 ? 30 : kDstH;
                        TestSurface src(srcW, srcH, sfmt.bytes), dst(kDstW, kDstH, dfmt.bytes);
                        Randomise(src, rng);
                        Randomise(dst, rng);
                        cBltInfo info;
                        info.srcFormat = code;
                        info.hasColorKey = key;
                        info.color = rng();
                        const uint32 mask = RefColorMask(sfmt);
                        info.colorKey = mask == 0   ? rng() % 2
                                        : rng() % 2 ? src.Get(rng() % srcW, rng() % srcH) & mask
                                                    : rng() & mask;
                        if (mode >= 8) {
                            info.startX = rng() % 4 == 0 ? rng() % 100000 : rng() % srcW;
                            info.startY = rng() % 4 == 0 ? rng() % 100000 : rng() % srcH;
                        } else if (mode >= 4) {
                            ASSERT_TRUE(PickStretch(rng, kDstW, srcW, info.startX, info.stepX));
                            ASSERT_TRUE(PickStretch(rng, kDstH, srcH, info.startY, info.stepY));
                        }
                        const std::vector<uint32> spans = RandomSpans(rng);
                        TestSurface expected = dst;
                        RefBlit(dfmt, sfmt, key, mode, spans.data(), uint32(spans.size() / 2), expected.desc,
                                src.desc, info);
                        member(spans.data(), uint32(spans.size() / 2), dst.desc, src.desc, info);
                        ASSERT_EQ(dst.bytes, expected.bytes)
                            << "destination " << dfmt.name << ", source " << sfmt.name
                            << (key ? " keyed" : "") << ", mode " << mode << ", trial " << trial << ", color "
                            << std::hex << info.color << ", key " << info.colorKey;
                    }
                }
            }
        }
    }
}

// Long spans run through the vector kernels and their scalar tails: every length up to 70 at every
// start offset of the row.
TEST(BlitterFamily, LongRunsMatchTheReferenceAtEveryLengthAndOffset) {
    std::mt19937 rng(7);
    for (uint32 dstIndex = 1; dstIndex < 5; ++dstIndex) {
        const RefFormat& dfmt = *kRefSpanDestinations[dstIndex];
        for (uint32 code = 0; code < 7; ++code) {
            const RefFormat& sfmt = *kRefSourceByCode[code];
            for (uint32 mode = 0; mode < 4; ++mode) {
                TestSurface src(80, 1, sfmt.bytes), dst(80, 1, dfmt.bytes);
                Randomise(src, rng);
                cBltInfo info;
                info.srcFormat = code;
                info.color = rng();
                for (uint32 x0 = 0; x0 < 4; ++x0) {
                    for (uint32 len = 0; len <= 70; ++len) {
                        Randomise(dst, rng);
                        TestSurface expected = dst;
                        const uint32 spans[2] = {PackSpanWord(x0, 0), PackSpanWord(x0 + len, 0)};
                        RefBlit(dfmt, sfmt, false, mode, spans, 1, expected.desc, src.desc, info);
                        MemberFor(dstIndex, code, false, mode)(spans, 1, dst.desc, src.desc, info);
                        ASSERT_EQ(dst.bytes, expected.bytes) << dfmt.name << " from " << sfmt.name << " mode "
                                                             << mode << " at " << x0 << " length " << len;
                    }
                }
            }
        }
    }
}

// Every member, keyed and unkeyed, on one span per length 0 to 17 starting at each column 0 to 8,
// so each vector kernel of 4 or 8 pixels meets every head and tail; the stretched walks with steps
// of 0, a fraction, several pixels and negative ones, their starts wrapped below zero, and the tiled
// walks with offsets far past the tile.
TEST(BlitterFamily, EveryMemberMatchesTheReferenceAtEveryKernelOffset) {
    constexpr uint32 kMaxLen = 17, kMaxStart = 8, kW = kMaxStart + kMaxLen + 1;
    static const uint32 kStretchSteps[] = {0, 1, 0x4000, 0x10000, 0x1FFFF, 0x30000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFD8000};
    std::mt19937 rng(61);
    for (uint32 dstIndex = 0; dstIndex < 5; ++dstIndex) {
        const RefFormat& dfmt = *kRefSpanDestinations[dstIndex];
        for (uint32 code = 0; code < 7; ++code) {
            const RefFormat& sfmt = *kRefSourceByCode[code];
            for (bool key : {false, true})
                for (uint32 mode = 0; mode < kBltModeCount; ++mode)
                    for (uint32 x0 = 0; x0 <= kMaxStart; ++x0) {
                        const uint32 srcW = mode >= 8 ? 1 + rng() % 7 : 128, srcH = mode >= 8 ? 1 + rng() % 5 : 64;
                        TestSurface src(srcW, srcH, sfmt.bytes), dst(kW, kMaxLen + 1, dfmt.bytes);
                        Randomise(src, rng);
                        Randomise(dst, rng);
                        // Runs of equal pixels, so keyed members meet both kinds of pixel in one kernel.
                        for (uint32 i = 0; i + 1 < srcW * srcH; i += 3)
                            src.Set((i + 1) % srcW, (i + 1) / srcW, src.Get(i % srcW, i / srcW));
                        cBltInfo info;
                        info.srcFormat = code;
                        info.hasColorKey = key;
                        info.color = rng() % 3 == 0 ? 0xFFFFFFFF : rng();
                        const uint32 mask = RefColorMask(sfmt);
                        info.colorKey = mask == 0 ? rng() % 2 : src.Get(rng() % srcW, rng() % srcH) & mask;
                        if (mode >= 8) {
                            // Offsets far past the tile, some wrapping to a small sum at the span's
                            // first pixel (the remainder is taken once a span, not once a pixel).
                            info.startX = rng() % 2 ? 0u - rng() % (x0 + 1) : 0xFFFFFF00u - rng() % 100000;
                            info.startY = rng() % 2 ? rng() % 100000 : 0xFFFFFF00u - rng() % 100000;
                        } else if (mode >= 4) {
                            // Samples of columns x0..x0+17 and rows 0..17 placed inside the source, the
                            // start wrapping below zero when the step is negative.
                            const auto place = [&](uint32 step, uint32 first, uint32 count, uint32 size) {
                                const int64_t s = int64_t(int32_t(step));
                                const int64_t lo = std::min(s * first, s * (first + count - 1));
                                const int64_t span = std::abs(s) * (count - 1);
                                const int64_t room = (int64_t(size) << 16) - span;
                                return uint32(int64_t(rng() % uint32(room)) - lo);
                            };
                            info.stepX = kStretchSteps[rng() % std::size(kStretchSteps)];
                            info.stepY = kStretchSteps[rng() % std::size(kStretchSteps)];
                            info.startX = place(info.stepX, x0, kMaxLen, srcW);
                            info.startY = place(info.stepY, 0, kMaxLen + 1, srcH);
                        }
                        std::vector<uint32> spans;
                        for (uint32 len = 0; len <= kMaxLen; ++len)
                            spans.insert(spans.end(), {PackSpanWord(x0, len), PackSpanWord(x0 + len, len)});
                        TestSurface expected = dst;
                        RefBlit(dfmt, sfmt, key, mode, spans.data(), uint32(spans.size() / 2), expected.desc,
                                src.desc, info);
                        MemberFor(dstIndex, code, key, mode)(spans.data(), uint32(spans.size() / 2), dst.desc,
                                                             src.desc, info);
                        ASSERT_EQ(dst.bytes, expected.bytes)
                            << dfmt.name << " from " << sfmt.name << (key ? " keyed" : "") << ", mode " << mode
                            << ", start " << x0 << std::hex << ", startX " << info.startX << ", stepX "
                            << info.stepX << ", startY " << info.startY << ", stepY " << info.stepY;
                    }
        }
    }
}

// One pixel through the span renderer of its destination.
struct PixelCase {
    uint32 dstIndex; // 0 A8, 1 565, 2 1555, 3 4444, 4 8888
    uint32 code;
    uint32 mode;
    bool key;
    uint32 colorKey;
    uint32 color;
    uint32 src;
    uint32 dst;
    uint32 expected;
};

uint32 RunOnePixel(const PixelCase& c) {
    const RefFormat& dfmt = *kRefSpanDestinations[c.dstIndex];
    const RefFormat& sfmt = *kRefSourceByCode[c.code];
    TestSurface src(1, 1, sfmt.bytes), dst(1, 1, dfmt.bytes);
    src.Set(0, 0, c.src);
    dst.Set(0, 0, c.dst);
    cBltInfo info;
    info.srcFormat = c.code;
    info.hasColorKey = c.key;
    info.colorKey = c.colorKey;
    info.color = c.color;
    info.stepX = info.stepY = 0x10000;
    src.desc.width = src.desc.height = 1;
    static const cKWBufferColorType::eColorType kTypes[5] = {
        cKWBufferColorType::kColorType8Bit, cKWBufferColorType::kColorTypeRGB565,
        cKWBufferColorType::kColorTypeARGB1555, cKWBufferColorType::kColorTypeARGB4444,
        cKWBufferColorType::kColorTypeARGB8888};
    std::unique_ptr<cISpanRender> render(NewSpanRenderForColorType(kTypes[c.dstIndex]));
    const uint32 spans[2] = {0, 1};
    render->RenderBlt(spans, 1, dst.desc, src.desc, info, c.mode);
    return dst.Get(0, 0);
}

TEST(BlitterFamily, ChosenPixelsComeOutAsThePixelRulesSay) {
    constexpr uint32 A8 = 0, D565 = 1, D1555 = 2, D4444 = 3, D8888 = 4;
    constexpr uint32 S4444 = 0, S1555 = 1, S555 = 2, S565 = 3, S8888 = 4, Sx888 = 5, SA8 = 6;
    const PixelCase cases[] = {
        // Copies (mode 0).
        {D8888, S565, 0, false, 0, 0, 0x07E0, 0, 0xFF00FF00},
        {D8888, S565, 0, false, 0, 0, 0xF800, 0, 0xFFFF0000},
        {D8888, S565, 0, false, 0, 0, 0x001F, 0, 0xFF0000FF},
        {D8888, S565, 0, false, 0, 0, 0x1234, 0, 0xFF1045A5},
        {D8888, S4444, 0, false, 0, 0, 0x8421, 0, 0x88442211},
        {D565, S4444, 0, false, 0, 0, 0xF0F0, 0, 0x07E0},
        {D565, S4444, 0, false, 0, 0, 0x1234, 0, 0x2188},
        {D565, Sx888, 0, false, 0, 0, 0x12345678, 0, 0x32AF},
        {D1555, S8888, 0, false, 0, 0, 0x7FFFFFFF, 0, 0x7FFF},
        {D1555, S8888, 0, false, 0, 0, 0x80000000, 0, 0x8000},
        {D1555, S4444, 0, false, 0, 0, 0x8421, 0, 0xA082},
        {A8, S1555, 0, false, 0, 0, 0x8000, 0, 0xFF},
        {A8, S1555, 0, false, 0, 0, 0x7FFF, 0x12, 0},
        {A8, S4444, 0, false, 0, 0, 0x8421, 0, 0x88},
        {A8, S565, 0, false, 0, 0, 0x1234, 0, 0xFF},
        {D565, SA8, 0, false, 0, 0, 0x80, 0, 0xFFFF},
        {D8888, SA8, 0, false, 0, 0, 0x80, 0, 0x80FFFFFF},
        {D4444, SA8, 0, false, 0, 0, 0x80, 0, 0x8FFF},
        {D8888, Sx888, 0, false, 0, 0, 0x12345678, 0, 0xFF345678},
        {D8888, S1555, 0, false, 0, 0, 0x7FFF, 0, 0x00FFFFFF},
        {D4444, S8888, 0, false, 0, 0, 0x12345678, 0, 0x1357},
        {D8888, S8888, 0, false, 0, 0, 0x12345678, 0, 0x12345678},
        // Keys: the alpha bits take no part; an A8 source is all or nothing.
        {D8888, S8888, 0, true, 0x00FF00FF, 0, 0xFFFF00FF, 0x11, 0x11},
        {D8888, S8888, 0, true, 0x00FF00FF, 0, 0x00FF00FE, 0x11, 0x00FF00FE},
        {D565, Sx888, 0, true, 0x00FF00FF, 0, 0x12FF00FF, 0x1111, 0x1111},
        {D565, Sx888, 0, true, 0x00FF00FF, 0, 0x00FF00FE, 0x1111, 0xF81F},
        {A8, SA8, 0, true, 0, 0, 0x42, 0x11, 0x11},
        {A8, SA8, 0, true, 5, 0, 0x42, 0x11, 0x42},
        // Constant alpha (mode 1).
        {D8888, S8888, 1, false, 0, 0x80000000, 0x00FFFFFF, 0xFF000000, 0xFF808080},
        {D8888, S8888, 1, false, 0, 0xFF000000, 0x00FFFFFF, 0xFF000000, 0xFFFEFEFE},
        {D8888, S8888, 1, false, 0, 0xFF000000, 0xFF000000, 0x00FFFFFF, 0xFF010101},
        {D8888, S8888, 1, false, 0, 0x00000000, 0xFFFFFFFF, 0x00123456, 0xFF123456},
        {D565, S565, 1, false, 0, 0x07000000, 0xFFFF, 0x1234, 0x1234},
        {D565, S565, 1, false, 0, 0x08000000, 0xFFFF, 0x1234, 0x1A54},
        {D565, S565, 1, false, 0, 0xFF000000, 0xFFFF, 0x0000, 0xF7BE},
        {D565, S565, 1, false, 0, 0x80000000, 0xFFFF, 0x1234, 0x8D1A},
        {D4444, S4444, 1, false, 0, 0xF0000000, 0xFFFF, 0x0000, 0xFEEE},
        {D4444, S4444, 1, false, 0, 0x0F000000, 0x1234, 0x0123, 0xF123},
        {D1555, S1555, 1, false, 0, 0x80000000, 0x7FFF, 0x0000, 0xC210},
        {D1555, S555, 1, false, 0, 0x80000000, 0x001F, 0x7C00, 0xC010},
        {D8888, S565, 1, false, 0, 0x80000000, 0xF800, 0x00000000, 0xFF800000},
        {D565, SA8, 1, false, 0, 0x80000000, 0x00, 0x0000, 0x8410},
        {D8888, SA8, 1, false, 0, 0x80000000, 0x00, 0xFF000000, 0xFF808080},
        {A8, S8888, 1, false, 0, 0x00000000, 0x00000000, 0x12, 0xFF},
        {D8888, S8888, 1, true, 0x00FF00FF, 0x80000000, 0x80FF00FF, 0x12345678, 0x12345678},
        {D8888, S8888, 1, true, 0x00FF00FF, 0x80000000, 0x80FF00FE, 0xFF000000, 0xFF80007F},
        {D565, SA8, 1, true, 1, 0x80000000, 0x00, 0x1234, 0x8D1A},
        {D565, SA8, 1, true, 0, 0x80000000, 0x00, 0x1234, 0x1234},
        // Modulate (mode 2).
        {D8888, S8888, 2, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x1, 0xFEFEFEFE},
        {D8888, S8888, 2, false, 0, 0xFFFFFFFF, 0x80402010, 0x1, 0x80402010},
        {D8888, S8888, 2, false, 0, 0xFFFFFFFF, 0xFF8181FF, 0x1, 0xFE8080FE},
        {D8888, S8888, 2, false, 0, 0x80FF8000, 0xFFFFFFFF, 0x1, 0x80FE8000},
        {D8888, S8888, 2, false, 0, 0x80808080, 0xC0C0C0C0, 0x1, 0x60606060},
        {D8888, Sx888, 2, false, 0, 0x80FFFFFF, 0x12345678, 0x1, 0x80345678},
        {D4444, S8888, 2, false, 0, 0, 0x12345678, 0xFFFF, 0},
        {D565, S4444, 2, false, 0, 0xFFFFFFFF, 0x0888, 0, 0x8430},
        {D565, S565, 2, false, 0, 0xFF808080, 0xFFFF, 0, 0x8410},
        {D565, S565, 2, false, 0, 0x00FFFFFF, 0xFFFF, 0, 0xFFFF},
        {D565, Sx888, 2, false, 0, 0x00FF8040, 0x00FFFFFF, 0, 0xFC08},
        {D1555, S1555, 2, false, 0, 0x80FFFFFF, 0xFFFF, 0, 0xFFFF},
        {D1555, S1555, 2, false, 0, 0x7FFFFFFF, 0xFFFF, 0, 0x7FFF},
        {D1555, S565, 2, false, 0, 0xFF808080, 0xFFFF, 0, 0xC210},
        {D4444, S4444, 2, false, 0, 0x88888888, 0xFFFF, 0, 0x8888},
        {D4444, S8888, 2, false, 0, 0x80FF8040, 0xFFFFFFFF, 0, 0x8F84},
        {A8, SA8, 2, false, 0, 0xC0000000, 0xC0, 0, 0x90},
        {A8, SA8, 2, false, 0, 0xFFFFFFFF, 0xFF, 0, 0xFE},
        {A8, S565, 2, false, 0, 0x80FFFFFF, 0x1234, 0, 0x80},
        {A8, S1555, 2, false, 0, 0xC0000000, 0x8000, 0, 0xBF},
        {A8, S1555, 2, false, 0, 0xC0000000, 0x7FFF, 0x55, 0},
        {D8888, SA8, 2, false, 0, 0xFF204080, 0x80, 0, 0x80204080},
        {D4444, SA8, 2, false, 0, 0xFF204080, 0x80, 0, 0x8248},
        {D8888, SA8, 2, false, 0, 0xFF204080, 0xFF, 0, 0xFE204080},
        {D565, SA8, 2, false, 0, 0xFF204080, 0x00, 0, 0x2210},
        {D565, SA8, 2, false, 0, 0xFFFFFFFF, 0x37, 0, 0xFFFF},
        {D565, S4444, 2, false, 0, 0xFFFFFFFF, 0xF0F0, 0, 0x07E0},
        {D8888, S8888, 2, true, 0x00FF00FF, 0xFFFFFFFF, 0x80FF00FF, 0x11, 0x11},
        {D8888, S8888, 2, true, 0x00FF00FF, 0xFFFFFFFF, 0x80FF00FE, 0x11, 0x80FE00FD},
        {D8888, SA8, 2, true, 1, 0xFFFFFFFF, 0x80, 0x11, 0x80FEFEFE},
        {D565, SA8, 2, true, 0, 0xFFFFFFFF, 0x80, 0x1111, 0x1111},
        // Modulate-alpha (mode 3), text glyphs among them.
        {D8888, S8888, 3, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFCFCFC},
        {D8888, S8888, 3, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFEFE},
        {D1555, S8888, 3, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x0000, 0xFBDE},
        {D4444, S8888, 3, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x0000, 0xFEEE},
        {D565, S8888, 3, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0x0000, 0xF7BE},
        {D8888, S8888, 3, false, 0, 0xFFFFFFFF, 0x00FFFFFF, 0x00123456, 0xFF123456},
        {D4444, S8888, 3, false, 0, 0x00FFFFFF, 0xFFFFFFFF, 0x0ABC, 0xFABC},
        {D1555, S8888, 3, false, 0, 0x00FFFFFF, 0xFFFFFFFF, 0x1234, 0x9234},
        {D8888, SA8, 3, false, 0, 0xFF204080, 0xFF, 0xFF000000, 0xFF20407F},
        {D8888, S4444, 3, false, 0, 0xFF000000, 0xFFFF, 0xFFFFFFFF, 0xFF020202},
        {D565, S4444, 3, false, 0, 0xFF000000, 0xFFFF, 0xFFFF, 0x0841},
        {D1555, S4444, 3, false, 0, 0xFF000000, 0xFFFF, 0xFFFF, 0x8421},
        {D8888, S4444, 3, false, 0, 0xFF000000, 0x0FFF, 0x00FFFFFF, 0xFFFFFFFF},
        {D8888, S8888, 3, true, 0x00FF00FF, 0xFFFFFFFF, 0x80FF00FF, 0x00123456, 0x00123456},
        {D8888, S8888, 3, true, 0x00FF00FF, 0xFFFFFFFF, 0x80FF00FE, 0x00123456, 0xFF881AAA},
        {A8, S8888, 3, false, 0, 0xFFFFFFFF, 0x00FFFFFF, 0x12, 0xFF},
        {A8, SA8, 3, true, 0, 0xFFFFFFFF, 0x00, 0x12, 0x12},
        {A8, SA8, 3, true, 3, 0xFFFFFFFF, 0x00, 0x12, 0xFF},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(RunOnePixel(c), c.expected)
            << std::hex << "destination " << kRefSpanDestinations[c.dstIndex]->name << ", source "
            << kRefSourceByCode[c.code]->name << ", mode " << c.mode << ", color " << c.color
            << ", source pixel " << c.src << ", destination pixel " << c.dst;
    }
}

// The columns and rows the walks read, seen through an 8888 copy of a source whose pixel is its own
// position.
std::vector<uint32> WalkedPositions(uint32 mode, const cBltInfo& walk, const std::vector<uint32>& spans,
                                    uint32 srcW = 16, uint32 srcH = 16) {
    TestSurface src(srcW, srcH, 4), dst(16, 8, 4);
    for (uint32 y = 0; y < srcH; ++y)
        for (uint32 x = 0; x < srcW; ++x)
            src.Set(x, y, y << 8 | x);
    for (uint32 y = 0; y < 8; ++y)
        for (uint32 x = 0; x < 16; ++x)
            dst.Set(x, y, 0xFFFFFFFF);
    cBltInfo info = walk;
    info.srcFormat = kSourceFormat8888;
    cBlitterSet<Format8888>::sRenderVtbl[kSourceFormat8888 * 2][mode](spans.data(), uint32(spans.size() / 2),
                                                                      dst.desc, src.desc, info);
    std::vector<uint32> out;
    for (uint32 i = 0; i < spans.size(); i += 2)
        for (uint32 w = spans[i]; w < spans[i + 1]; ++w)
            out.push_back(dst.Get(w & 0xFFFF, w >> 16));
    return out;
}

TEST(BlitterFamily, WalksVisitTheSourcePixelsTheirParametersName) {
    struct WalkCase {
        const char* what;
        uint32 mode, startX, startY, stepX, stepY, srcW, srcH;
        std::vector<uint32> spans;
        std::vector<uint32> expected; // row << 8 | column of each destination pixel, span by span
    };
    const WalkCase cases[] = {
        {"plain", 0, 0, 0, 0, 0, 16, 16, {0x00050003, 0x00050007}, {0x503, 0x504, 0x505, 0x506}},
        {"empty", 0, 0, 0, 0, 0, 16, 16, {0x00050003, 0x00050003}, {}},
        {"twice as large", 4, 0x4000, 0, 0x8000, 0x10000, 16, 16, {0, 4}, {0, 0, 1, 1}},
        {"half as large", 4, 0x10000, 0, 0x20000, 0x10000, 16, 16, {0, 3}, {1, 3, 5}},
        {"step 0", 4, 0x58000, 0, 0, 0x10000, 16, 16, {0x00020000, 0x00020003}, {0x205, 0x205, 0x205}},
        {"mirrored", 4, 0x000A8000, 0, 0xFFFF0000, 0x10000, 16, 16, {0, 3}, {10, 9, 8}},
        {"rows in any span order",
         4,
         0,
         0xC000,
         0x10000,
         0x18000,
         16,
         16,
         {0x00030000, 0x00030001, 0x00000000, 0x00000001, 0x00020000, 0x00020001, 0x00010000, 0x00010001},
         {0x500, 0x000, 0x300, 0x200}},
        {"tile 3 wide from 2", 8, 2, 0, 0, 0, 3, 2, {0, 6}, {2, 0, 1, 2, 0, 1}},
        {"tile from column 7", 8, 0, 0, 0, 0, 3, 2, {7, 9}, {1, 2}},
        {"tile rows", 8, 0, 1, 0, 0, 3, 2, {0x00030000, 0x00030001, 0x00040000, 0x00040001}, {0x000, 0x100}},
        {"1 × 1 tile", 8, 0, 0, 0, 0, 1, 1, {0x00010002, 0x00010006}, {0, 0, 0, 0}},
    };
    for (const WalkCase& c : cases) {
        cBltInfo info;
        info.startX = c.startX;
        info.startY = c.startY;
        info.stepX = c.stepX;
        info.stepY = c.stepY;
        EXPECT_EQ(WalkedPositions(c.mode, info, c.spans, c.srcW, c.srcH), c.expected) << c.what;
    }
}

// Outside the callers' contract, but drawing nothing beats dividing by zero or reading past the list.
TEST(BlitterFamily, EmptyListsAndEmptyTilesDrawNothing) {
    TestSurface src(4, 4, 4), dst(4, 4, 4);
    const std::vector<uint8> before = dst.bytes;
    src.desc.width = 0;
    cBltInfo info;
    info.srcFormat = kSourceFormat8888;
    const uint32 spans[2] = {0, 4};
    for (uint32 mode : {8u, 9u, 10u, 11u})
        cBlitterSet<Format8888>::sRenderVtbl[kSourceFormat8888 * 2][mode](spans, 1, dst.desc, src.desc, info);
    cBlitterSet<Format8888>::sRenderVtbl[kSourceFormat8888 * 2][0](spans, 0, dst.desc, src.desc, info);
    EXPECT_EQ(dst.bytes, before);
}

} // namespace
