// The span renderers: fills touch exactly their spans, alpha fills match the packed two-lane
// arithmetic they are defined by, gradients give the top bits of each channel, and each target
// colour type gets its renderer.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <typeinfo>

#include "blit_reference.h"
#include "softrender/span_render.h"

using namespace nKWDrawSoftRender;
using namespace nSoftRenderTest;

namespace {

struct Target {
    const char* name;
    cKWBufferColorType::eColorType type;
    uint32 bytes;
};
const Target kTargets[5] = {{"8", cKWBufferColorType::kColorType8Bit, 1},
                            {"565", cKWBufferColorType::kColorTypeRGB565, 2},
                            {"1555", cKWBufferColorType::kColorTypeARGB1555, 2},
                            {"4444", cKWBufferColorType::kColorTypeARGB4444, 2},
                            {"8888", cKWBufferColorType::kColorTypeARGB8888, 4}};

std::unique_ptr<cISpanRender> RenderFor(const Target& t) {
    return std::unique_ptr<cISpanRender>(NewSpanRenderForColorType(t.type));
}

TEST(SpanRender, EachTargetColourTypeGetsItsRenderer) {
    const std::pair<uint32, const std::type_info*> expected[] = {
        {2, &typeid(cSpanRender8)},    {4, &typeid(cSpanRender1555)}, {5, &typeid(cSpanRender565)},
        {6, &typeid(cSpanRender1555)}, {7, &typeid(cSpanRender4444)}, {8, &typeid(cSpanRender8888)},
        {9, &typeid(cSpanRender8888)}};
    for (const auto& [type, info] : expected) {
        std::unique_ptr<cISpanRender> r(NewSpanRenderForColorType(cKWBufferColorType::eColorType(type)));
        ASSERT_NE(r, nullptr) << type;
        const cISpanRender& render = *r;
        EXPECT_EQ(typeid(render), *info) << type;
    }
    for (uint32 type : {0u, 1u, 3u, 10u, 0xFFFFFFFFu})
        EXPECT_EQ(NewSpanRenderForColorType(cKWBufferColorType::eColorType(type)), nullptr) << type;
}

// Solid fills write the native word's low bytes on the spans and nothing else; an empty span writes
// nothing.
TEST(SpanRender, SolidFillsCoverExactlyTheirSpans) {
    for (const Target& t : kTargets) {
        TestSurface s(10, 4, t.bytes);
        const std::vector<uint8> before = s.bytes;
        const uint32 spans[] = {PackSpanWord(2, 1),  PackSpanWord(7, 1), PackSpanWord(0, 3),
                                PackSpanWord(10, 3), PackSpanWord(4, 2), PackSpanWord(4, 2)};
        RenderFor(t)->RenderSolid(spans, 3, s.desc, 0x12345678);
        const uint32 word = t.bytes == 4 ? 0x12345678 : t.bytes == 2 ? 0x5678 : 0x78;
        for (uint32 y = 0; y < 4; ++y)
            for (uint32 x = 0; x < 10; ++x) {
                const bool covered = (y == 1 && x >= 2 && x < 7) || y == 3;
                EXPECT_EQ(s.Get(x, y), covered ? word : 0u) << t.name << " at " << x << ", " << y;
            }
        // Padding past each row untouched.
        for (uint32 y = 0; y < 4; ++y)
            for (uint32 i = 10 * t.bytes; i < uint32(s.desc.colorSurfaceStride); ++i)
                EXPECT_EQ(s.bytes[y * s.desc.colorSurfaceStride + i],
                          before[y * s.desc.colorSurfaceStride + i]);
    }
}

// RenderAlpha as the packed lanes define it: red and blue in one word, green in another.
uint32 PackedAlpha(uint32 bytes, uint32 target, uint32 d, uint32 c, uint32 a) {
    if (target == 4) {
        const uint32 f = a + (a >> 7);
        const uint32 rb = (d & 0x00FF00FF) + ((f * ((c & 0x00FF00FF) - (d & 0x00FF00FF)) + 0x00800080) >> 8);
        const uint32 g = (d & 0xFF00) + f * (((c & 0xFF00) - (d & 0xFF00)) >> 8) + 0x80;
        return (rb & 0x00FF00FF) | (g & 0xFF00) | 0xFF000000;
    }
    if (target == 3) {
        const uint32 f = ((a >> 3) + 1) >> 1;
        const uint32 x = (((d & 0x0F0F) << 4) + f * ((c & 0x0F0F) - (d & 0x0F0F)) + 0x0808) & 0xF0F0;
        const uint32 y = (((d << 4) & 0x0F00) + f * ((c & 0x00F0) - (d & 0x00F0)) + 0x0080) & 0x0F00;
        return ((x + y) >> 4) | 0xF000;
    }
    const uint32 f = (a * 0x818180) >> 26;
    if (target == 1) {
        const uint32 x = (((d & 0xF81F) << 5) + f * ((c & 0xF81F) - (d & 0xF81F)) + 0x8010) & 0x001F03E0;
        const uint32 y = (((d << 5) & 0xFC00) + f * ((c & 0x07E0) - (d & 0x07E0)) + 0x0200) & 0xFC00;
        return ((x + y) >> 5) & 0xFFFF;
    }
    const uint32 x = (((d & 0x7C1F) << 5) + f * ((c & 0x7C1F) - (d & 0x7C1F)) + 0x4010) & 0x000F83E0;
    const uint32 y = (((d << 5) & 0x7C00) + f * ((c & 0x03E0) - (d & 0x03E0)) + 0x0200) & 0x7C00;
    return (((x + y) >> 5) | 0x8000) & 0xFFFF;
}

TEST(SpanRender, AlphaFillsMatchTheirPackedArithmeticForEveryAlpha) {
    std::mt19937 rng(102);
    for (uint32 t = 1; t < 5; ++t) {
        const uint32 bytes = kTargets[t].bytes;
        const uint32 wordMask = bytes == 4 ? 0xFFFFFFFF : 0xFFFF;
        for (uint32 a = 0; a < 256; ++a) {
            TestSurface s(64, 1, bytes), expected(64, 1, bytes);
            const uint32 c = rng() & wordMask;
            for (uint32 x = 0; x < 64; ++x) {
                const uint32 d = rng() & wordMask;
                s.Set(x, 0, d);
                expected.Set(x, 0, PackedAlpha(bytes, t, d, c, a));
            }
            const uint32 spans[] = {PackSpanWord(0, 0), PackSpanWord(64, 0)};
            RenderFor(kTargets[t])->RenderAlpha(spans, 1, s.desc, c, a << 24 | 0x123456);
            ASSERT_EQ(s.bytes, expected.bytes) << kTargets[t].name << " alpha " << a;
        }
    }
}

TEST(SpanRender, AlphaFillEnds) {
    struct Case {
        uint32 target, alpha, dst, color, expected;
    };
    const Case cases[] = {
        {1, 0, 0x1234, 0xFFFF, 0x1234},
        {2, 0, 0x1234, 0x7FFF, 0x9234},
        {3, 0, 0x0123, 0x0FFF, 0xF123},
        {4, 0, 0x00123456, 0x00FFFFFF, 0xFF123456},
        {1, 255, 0x1234, 0xABCD, 0xABCD},
        {1, 254, 0x1234, 0xABCD, 0xABCD},
        {2, 254, 0x1234, 0x2BCD, 0xABCD},
        {3, 248, 0x1234, 0x0BCD, 0xFBCD},
        {4, 255, 0x00123456, 0x00ABCDEF, 0xFFABCDEF},
        {4, 128, 0xFF000000, 0x00FFFFFF, 0xFF808080},
    };
    for (const Case& c : cases) {
        TestSurface s(1, 1, kTargets[c.target].bytes);
        s.Set(0, 0, c.dst);
        const uint32 spans[] = {0, 1};
        RenderFor(kTargets[c.target])->RenderAlpha(spans, 1, s.desc, c.color, c.alpha << 24);
        EXPECT_EQ(s.Get(0, 0), c.expected) << std::hex << kTargets[c.target].name << " alpha " << c.alpha;
    }
    // The alpha-only target fills with the native byte whatever the alpha.
    TestSurface s(3, 1, 1);
    const uint32 spans[] = {0, 3};
    RenderFor(kTargets[0])->RenderAlpha(spans, 1, s.desc, 0x1234, 0x01000000);
    EXPECT_EQ(s.Get(1, 0), 0x34u);
}

// The native word of 0xAARRGGBB channels for each target, truncated.
uint32 NativeOf(uint32 t, uint32 a, uint32 r, uint32 g, uint32 b) {
    switch (t) {
    case 0:
        return a;
    case 1:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case 2:
        return 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 3:
        return 0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    default:
        return 0xFF000000 | r << 16 | g << 8 | b;
    }
}

// With channels inside 0..255 and steps whose low bits no accumulator drops, every pixel is the top
// bits of each channel's integer part at that pixel; the alpha comes out opaque.
TEST(SpanRender, GradientsGiveTheTopBitsOfEachChannel) {
    std::mt19937 rng(1021);
    for (uint32 t = 0; t < 5; ++t) {
        for (int trial = 0; trial < 20; ++trial) {
            cGradientInfo g;
            for (int i = 0; i < 4; ++i) {
                g.deltaX[i] = (int32(rng() % 0x8000) - 0x4000) & ~15;
                g.deltaY[i] = int32(rng() % 0x80000) - 0x40000;
                g.start[i] = int32(rng() % (256 << 16));
            }
            TestSurface s(24, 6, kTargets[t].bytes), expected(24, 6, kTargets[t].bytes);
            std::vector<uint32> spans;
            for (uint32 y = 0; y < 6; ++y) {
                const uint32 x0 = rng() % 8, x1 = x0 + rng() % 16;
                spans.push_back(PackSpanWord(x0, y));
                spans.push_back(PackSpanWord(x1, y));
                bool inside = true;
                for (uint32 x = x0; x < x1; ++x) {
                    uint32 v[4];
                    for (int i = 0; i < 4; ++i) {
                        const int64 value =
                            int64(g.start[i]) + int64(g.deltaX[i]) * x + int64(g.deltaY[i]) * y;
                        inside = inside && value >= 0 && value < (256 << 16);
                        v[i] = uint32(value >> 16) & 0xFF;
                    }
                    expected.Set(x, y, NativeOf(t, v[3], v[2], v[1], v[0]));
                }
                if (!inside) { // this row leaves 0..255 somewhere: leave it out
                    spans.pop_back(), spans.pop_back();
                    for (uint32 x = x0; x < x1; ++x)
                        expected.Set(x, y, 0);
                }
            }
            if (spans.empty())
                continue;
            RenderFor(kTargets[t])->RenderGradient(spans.data(), uint32(spans.size() / 2), s.desc, g);
            ASSERT_EQ(s.bytes, expected.bytes) << kTargets[t].name << " trial " << trial;
        }
    }
}

// The gradient accumulators written out: each channel's 32-bit value at the span's first pixel,
// shifted into place and stepped by its shifted deltaX, wrapping, unclamped. Only 565 and 1555 blue
// and 4444 blue drop step bits; a 4444 or 8888 red that runs past 255 carries into the alpha field.
uint32 GradientModel(uint32 t, const cGradientInfo& g, uint32 x0, uint32 y, uint32 i) {
    uint32 v[4];
    for (int c = 0; c < 4; ++c)
        v[c] = uint32(g.start[c]) + uint32(g.deltaX[c]) * x0 + uint32(g.deltaY[c]) * y;
    const auto acc = [&](int c, int shift) { // shift > 0 left, < 0 right (arithmetic)
        const int32 dx = g.deltaX[c];
        if (shift >= 0)
            return (v[c] << shift) + i * (uint32(dx) << shift);
        return uint32(int32(v[c]) >> -shift) + i * uint32(dx >> -shift);
    };
    const uint32 exact[4] = {v[0] + i * uint32(g.deltaX[0]), v[1] + i * uint32(g.deltaX[1]),
                             v[2] + i * uint32(g.deltaX[2]), v[3] + i * uint32(g.deltaX[3])};
    switch (t) {
    case 0:
        return (exact[3] >> 16) & 0xFF;
    case 1:
        return ((acc(2, 8) & 0xF8000000) | (acc(1, 3) & 0x07E00000) | (acc(0, -3) & 0x001F0000)) >> 16;
    case 2:
        return 0x8000 | ((acc(2, 7) & 0x7C000000) | (acc(1, 2) & 0x03E00000) | (acc(0, -3) & 0x001F0000)) >> 16;
    case 3: {
        const uint32 red = ((v[2] << 4) | 0xF0000000) + i * (uint32(g.deltaX[2]) << 4);
        return ((red & 0xFF000000) | (exact[1] & 0x00F00000) | (acc(0, -4) & 0x000F0000)) >> 16;
    }
    default: {
        const uint32 red = (v[2] | 0xFF000000) + i * uint32(g.deltaX[2]);
        return (red & 0xFFFF0000) | ((exact[1] >> 8) & 0xFF00) | ((exact[0] >> 16) & 0xFF);
    }
    }
}

// Values anywhere in the 32-bit range, steps of every size and sign, spans of 0 to 17 pixels from
// every start 0 to 8 (the unrolled loops take 4 or 8 pixels at a time).
TEST(SpanRender, GradientsFollowTheirAccumulatorsAcrossThe32BitRange) {
    std::mt19937 rng(1023);
    const int32 edges[] = {0, 1, -1, 0x7FFFFFFF, int32(0x80000000), 0x00FFFFFF, 0x01000000, int32(0xFF000000), 7, -7};
    const auto pick = [&] { return rng() % 3 == 0 ? edges[rng() % std::size(edges)] : int32(rng()); };
    for (uint32 t = 0; t < 5; ++t)
        for (int trial = 0; trial < 40; ++trial) {
            cGradientInfo g;
            for (int c = 0; c < 4; ++c) {
                g.start[c] = pick();
                g.deltaX[c] = rng() % 2 ? pick() : int32(rng() % 0x40000) - 0x20000;
                g.deltaY[c] = pick();
            }
            for (uint32 x0 = 0; x0 <= 8; ++x0) {
                TestSurface s(26, 18, kTargets[t].bytes);
                for (auto& b : s.bytes)
                    b = uint8(rng());
                TestSurface expected = s;
                std::vector<uint32> spans;
                for (uint32 len = 0; len <= 17; ++len) {
                    spans.insert(spans.end(), {PackSpanWord(x0, len), PackSpanWord(x0 + len, len)});
                    for (uint32 i = 0; i < len; ++i)
                        expected.Set(x0 + i, len, GradientModel(t, g, x0, len, i));
                }
                RenderFor(kTargets[t])->RenderGradient(spans.data(), uint32(spans.size() / 2), s.desc, g);
                ASSERT_EQ(s.bytes, expected.bytes)
                    << kTargets[t].name << " trial " << trial << " from " << x0 << std::hex << " start "
                    << g.start[0] << ' ' << g.start[1] << ' ' << g.start[2] << ' ' << g.start[3] << " deltaX "
                    << g.deltaX[0] << ' ' << g.deltaX[1] << ' ' << g.deltaX[2] << ' ' << g.deltaX[3];
            }
        }
}

TEST(SpanRender, GradientEnds) {
    // A horizontal grey ramp on 8888 from x 0.
    cGradientInfo ramp;
    for (int i = 0; i < 3; ++i)
        ramp.deltaX[i] = 0x10000;
    TestSurface s(4, 1, 4);
    const uint32 spans[] = {0, 4};
    RenderFor(kTargets[4])->RenderGradient(spans, 1, s.desc, ramp);
    EXPECT_EQ(s.Get(0, 0), 0xFF000000u);
    EXPECT_EQ(s.Get(1, 0), 0xFF010101u);
    EXPECT_EQ(s.Get(3, 0), 0xFF030303u);

    // A red that runs past 255 carries into the alpha byte (the value is not clamped).
    cGradientInfo over;
    over.start[2] = 0x00FF8000;
    over.deltaX[2] = 0x10000;
    TestSurface o(2, 1, 4);
    const uint32 two[] = {0, 2};
    RenderFor(kTargets[4])->RenderGradient(two, 1, o.desc, over);
    EXPECT_EQ(o.Get(0, 0), 0xFFFF0000u);
    EXPECT_EQ(o.Get(1, 0), 0x00000000u);

    // A constant white gradient of alpha 255 over black leaves a trace of the old pixel on 8888 and
    // none on the 16-bit targets, whose factor reaches its whole.
    cGradientInfo white;
    for (int i = 0; i < 4; ++i)
        white.start[i] = 255 << 16;
    const uint32 expected[5] = {0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFEFEFE};
    for (uint32 t = 0; t < 5; ++t) {
        TestSurface b(1, 1, kTargets[t].bytes);
        const uint32 one[] = {0, 1};
        RenderFor(kTargets[t])->RenderAlphaGradient(one, 1, b.desc, white);
        EXPECT_EQ(b.Get(0, 0), expected[t]) << kTargets[t].name;
    }
}

// An alpha gradient blends each pixel's gradient colour by that pixel's gradient alpha, as an alpha
// fill of that colour would (16-bit factors from the alpha value × 132 or × 136).
TEST(SpanRender, AlphaGradientsBlendEachPixelByItsOwnAlpha) {
    std::mt19937 rng(1022);
    for (uint32 t = 1; t < 5; ++t) {
        cGradientInfo g;
        for (int i = 0; i < 4; ++i) {
            g.start[i] = int32(rng() % (128 << 16));
            g.deltaX[i] = int32(rng() % 0x10000) & ~15;
        }
        TestSurface s(32, 1, kTargets[t].bytes);
        for (uint32 x = 0; x < 32; ++x)
            s.Set(x, 0, rng());
        TestSurface expected = s;
        for (uint32 x = 0; x < 32; ++x) {
            uint32 v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = uint32(g.start[i]) + uint32(g.deltaX[i]) * x;
            const uint32 c = NativeOf(t, 0, v[2] >> 16, v[1] >> 16, v[0] >> 16);
            const uint32 f = t == 4 ? v[3] >> 16 : t == 3 ? (v[3] * 136) >> 27 : (v[3] * 132) >> 26;
            // RenderAlpha's packed arithmetic with this factor, as an alpha byte that yields it.
            uint32 d = expected.Get(x, 0);
            uint32 out = 0;
            const RefFormat& fmt = t == 1 ? kRef565 : t == 2 ? kRef1555 : t == 3 ? kRef4444 : kRef8888;
            const uint32 k = t == 4 ? 8 : t == 3 ? 4 : 5;
            for (uint32 m : {fmt.r, fmt.g, fmt.b}) {
                const uint32 dv = RefField(d, m), cv = RefField(c, m);
                out |= RefPlace(((dv << k) + f * cv - f * dv + (1u << (k - 1))) >> k, m);
            }
            expected.Set(x, 0, out | fmt.a);
        }
        const uint32 spans[] = {0, 32};
        RenderFor(kTargets[t])->RenderAlphaGradient(spans, 1, s.desc, g);
        EXPECT_EQ(s.bytes, expected.bytes) << kTargets[t].name;
    }
}

// Alphas near the top make the factor's product pass the signed 32-bit range (249 × 2^16 × 132):
// white at alpha 249 or 255 over black covers the 16-bit targets wholly, and 8888 by alpha/256.
TEST(SpanRender, AlphaGradientsNearFullAlphaCoverTheirPixels) {
    const struct {
        uint32 target;
        int32 alpha;
        uint32 expected;
    } cases[] = {{1, 249, 0xFFFF}, {1, 255, 0xFFFF}, {2, 249, 0xFFFF},     {2, 255, 0xFFFF},
                 {3, 249, 0xFFFF}, {3, 255, 0xFFFF}, {4, 249, 0xFFF8F8F8}, {4, 255, 0xFFFEFEFE}};
    for (const auto& c : cases) {
        cGradientInfo g;
        for (int i = 0; i < 3; ++i)
            g.start[i] = 255 << 16;
        g.start[3] = c.alpha << 16;
        TestSurface s(4, 1, kTargets[c.target].bytes);
        const uint32 spans[] = {0, 4};
        RenderFor(kTargets[c.target])->RenderAlphaGradient(spans, 1, s.desc, g);
        for (uint32 x = 0; x < 4; ++x)
            EXPECT_EQ(s.Get(x, 0), c.expected) << kTargets[c.target].name << " alpha " << c.alpha;
    }
}

// RGB555 and XRGB8888 targets, drawn as 1555 and 8888, get their unused top bits set by every
// renderer that makes an opaque pixel: solid fills of the target's own colours, alpha fills,
// gradients, alpha gradients, and blits of sources without alpha in every mode, onto pixels whose
// bits were clear.
TEST(SpanRender, OpaqueDrawingSetsTheTopBitsOfRgb555AndXrgbTargets) {
    const struct {
        cKWBufferColorType::eColorType type;
        uint32 bytes, top, native;
    } targets[] = {{cKWBufferColorType::kColorTypeRGB555, 2, 0x8000, 0x8000 | (3 << 10) | (20 << 5) | 9},
                   {cKWBufferColorType::kColorTypeXRGB8888, 4, 0xFF000000u, 0xFF1EA04Bu}};
    cGradientInfo g;
    for (int i = 0; i < 4; ++i) {
        g.start[i] = (40 + 50 * i) << 16;
        g.deltaX[i] = 3 << 16;
        g.deltaY[i] = 1 << 16;
    }
    const uint32 spans[] = {PackSpanWord(0, 0), PackSpanWord(8, 0), PackSpanWord(0, 1), PackSpanWord(8, 1)};
    struct Draw {
        const char* name;
        uint32 sourceCode, mode;
    };
    const Draw draws[] = {{"solid", 0, 0},
                          {"alpha", 0, 0},
                          {"gradient", 0, 0},
                          {"alpha gradient", 0, 0},
                          {"555 copy", kSourceFormat555, kBltModeCopy},
                          {"565 constant alpha", kSourceFormat565, kBltModeConstantAlpha},
                          {"x888 modulate", kSourceFormatx888, kBltModeModulate},
                          {"555 modulate alpha", kSourceFormat555, kBltModeModulateAlpha},
                          {"x888 copy", kSourceFormatx888, kBltModeCopy}};
    for (const auto& t : targets)
        for (const Draw& d : draws) {
            TestSurface s(8, 2, t.bytes);
            std::unique_ptr<cISpanRender> render(NewSpanRenderForColorType(t.type));
            const std::string name = d.name;
            if (name == "solid")
                render->RenderSolid(spans, 2, s.desc, t.native);
            else if (name == "alpha")
                render->RenderAlpha(spans, 2, s.desc, t.native, 0x801EA04B);
            else if (name == "gradient")
                render->RenderGradient(spans, 2, s.desc, g);
            else if (name == "alpha gradient")
                render->RenderAlphaGradient(spans, 2, s.desc, g);
            else {
                // A source without alpha whose stored top bits are clear.
                const RefFormat& format = *kRefSourceByCode[d.sourceCode];
                TestSurface src(8, 2, format.bytes);
                for (uint32 y = 0; y < 2; ++y)
                    for (uint32 x = 0; x < 8; ++x)
                        src.Set(x, y, (x * 0x0A31 + y * 0x1357) & (format.bytes == 2 ? 0x7FFF : 0x00FFFFFF));
                cBltInfo info;
                info.srcFormat = d.sourceCode;
                // Half weight for the blends; an opaque tint for the modulations, whose tinted
                // alpha is the pixel's (at most 254, so an x888 target is left out of them).
                if (d.mode == kBltModeModulate && t.bytes == 4)
                    continue;
                info.color = d.mode == kBltModeModulate ? 0xFFC0A060 : 0x80C0A060;
                info.stepX = info.stepY = 0x10000;
                render->RenderBlt(spans, 2, s.desc, src.desc, info, d.mode);
            }
            for (uint32 y = 0; y < 2; ++y)
                for (uint32 x = 0; x < 8; ++x)
                    EXPECT_EQ(s.Get(x, y) & t.top, t.top)
                        << d.name << " into type " << t.type << " at " << x << ", " << y;
        }
}

} // namespace
