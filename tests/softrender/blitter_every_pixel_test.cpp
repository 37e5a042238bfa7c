// Every 16-bit and 8-bit source value, and many 32-bit ones, through the copy, constant-alpha,
// modulated and modulated-alpha members of every span destination and through every rectangle
// converter, in rows long enough for the members' wide loops, against the pixel rules written out
// channel by channel: widen to 8 bits by replication and cut to the destination's widths, tint as
// (s x c + 128) >> 8, blend by (d x 2^k + a x (s - d) + 2^(k - 1)) >> k.
#include <gtest/gtest.h>

#include <random>

#include "blit_reference.h"
#include "softrender/blitter_set.h"
#include "softrender/rect_converters.h"

using namespace nKWDrawSoftRender;

namespace blitevery {

struct Layout {
    const char* name;
    uint32 bytes;
    // Widths and positions of alpha, red, green, blue; width 0 when the channel is absent.
    uint32 aw, as, rw, rs, gw, gs, bw, bs;
};

constexpr Layout k4444{"4444", 2, 4, 12, 4, 8, 4, 4, 4, 0};
constexpr Layout k1555{"1555", 2, 1, 15, 5, 10, 5, 5, 5, 0};
constexpr Layout k555{"555", 2, 0, 0, 5, 10, 5, 5, 5, 0};
constexpr Layout k565{"565", 2, 0, 0, 5, 11, 6, 5, 5, 0};
constexpr Layout k8888{"8888", 4, 8, 24, 8, 16, 8, 8, 8, 0};
constexpr Layout kx888{"x888", 4, 0, 0, 8, 16, 8, 8, 8, 0};
constexpr Layout kA8{"A8", 1, 8, 0, 0, 0, 0, 0, 0, 0};

// In source format code order.
const Layout* const kSources[7] = {&k4444, &k1555, &k555, &k565, &k8888, &kx888, &kA8};

struct Argb8 {
    uint32 a, r, g, b;
};

uint32 Widen(uint32 v, uint32 width) {
    if (width == 0)
        return 255;
    uint32 out = 0;
    for (int32 shift = 8 - int32(width); shift > -int32(width); shift -= int32(width))
        out |= shift >= 0 ? v << shift : v >> -shift;
    return out & 0xFF;
}

Argb8 Read(const Layout& l, uint32 word) {
    const auto field = [word](uint32 w, uint32 s) { return w == 0 ? 0 : (word >> s) & ((1u << w) - 1); };
    if (&l == &kA8)
        return {word & 0xFF, 255, 255, 255};
    return {Widen(field(l.aw, l.as), l.aw), Widen(field(l.rw, l.rs), l.rw), Widen(field(l.gw, l.gs), l.gw),
            Widen(field(l.bw, l.bs), l.bw)};
}

uint32 Write(const Layout& l, const Argb8& p) {
    const auto place = [](uint32 v8, uint32 w, uint32 s) { return w == 0 ? 0 : (v8 >> (8 - w)) << s; };
    if (&l == &kA8)
        return p.a;
    return place(p.a, l.aw, l.as) | place(p.r, l.rw, l.rs) | place(p.g, l.gw, l.gs) | place(p.b, l.bw, l.bs);
}

uint32 ColourMask(const Layout& l) {
    if (&l == &kA8)
        return 0;
    return (((1u << l.rw) - 1) << l.rs) | (((1u << l.gw) - 1) << l.gs) | (((1u << l.bw) - 1) << l.bs);
}

uint32 AllOnesAlpha(const Layout& l) {
    return l.aw == 0 ? 0 : ((1u << l.aw) - 1) << l.as;
}

// The blend precision of a span destination.
uint32 Precision(const Layout& d) {
    return d.rw == 8 ? 8 : d.rw == 4 ? 4 : 5;
}

// A colour channel of the destination blended toward n (both in the destination's field width).
uint32 Blend(uint32 d, uint32 n, uint32 a, uint32 k) {
    return uint32((int32(d << k) + int32(a) * (int32(n) - int32(d)) + int32(1u << (k - 1))) >> k);
}

uint32 Field(uint32 word, uint32 w, uint32 s) {
    return (word >> s) & ((1u << w) - 1);
}

// What the member of `mode` (0 to 3) makes of source word s over destination word d.
uint32 Expected(const Layout& dst, const Layout& src, uint32 mode, uint32 s, uint32 d, uint32 colour) {
    const Argb8 S = Read(src, s);
    if (mode == 0)
        return &dst == &src ? s : Write(dst, S);
    const Argb8 c{colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    const Argb8 T{(S.a * c.a + 128) >> 8, (S.r * c.r + 128) >> 8, (S.g * c.g + 128) >> 8, (S.b * c.b + 128) >> 8};
    if (mode == 2)
        return Write(dst, T);
    if (&dst == &kA8)
        return 0xFF;
    const uint32 k = Precision(dst);
    const uint32 a = mode == 1 ? c.a >> (8 - k) : T.a >> (8 - k);
    const uint32 n = Write(dst, mode == 1 ? S : T);
    uint32 out = AllOnesAlpha(dst);
    for (const auto& [w, sh] : {std::pair{dst.rw, dst.rs}, std::pair{dst.gw, dst.gs}, std::pair{dst.bw, dst.bs}})
        out |= Blend(Field(d, w, sh), Field(n, w, sh), a, k) << sh;
    return out;
}

tSpanBlitFn MemberFor(const Layout& dst, uint32 code, bool key, uint32 mode) {
    const uint32 entry = code * 2 + (key ? 1 : 0);
    if (&dst == &kA8)
        return cBlitterSet<FormatA8>::sRenderVtbl[entry][mode];
    if (&dst == &k565)
        return cBlitterSet<Format565>::sRenderVtbl[entry][mode];
    if (&dst == &k1555)
        return cBlitterSet<Format1555>::sRenderVtbl[entry][mode];
    if (&dst == &k4444)
        return cBlitterSet<Format4444>::sRenderVtbl[entry][mode];
    return cBlitterSet<Format8888>::sRenderVtbl[entry][mode];
}

// The source values to try: every one of a 8- or 16-bit format, a spread of 32-bit ones.
std::vector<uint32> SourceValues(const Layout& src) {
    std::vector<uint32> values;
    if (src.bytes < 4) {
        for (uint32 v = 0; v < (1u << (8 * src.bytes)); ++v)
            values.push_back(v);
    } else {
        std::mt19937 rng(5);
        for (uint32 i = 0; i < 16384; ++i)
            values.push_back(i < 256 ? i * 0x01010101u : uint32(rng()));
    }
    return values;
}

constexpr uint32 kRow = 256;

TEST(BlitterEveryPixel, SpanMembersFollowThePixelRulesForEverySourceValue) {
    const Layout* const destinations[5] = {&kA8, &k565, &k1555, &k4444, &k8888};
    const uint32 colours[] = {0xFFFFFFFF, 0x3FC01080};
    std::mt19937 rng(9);
    for (const Layout* dst : destinations)
        for (uint32 code = 0; code < 7; ++code) {
            const Layout& src = *kSources[code];
            const std::vector<uint32> values = SourceValues(src);
            const uint32 rows = uint32((values.size() + kRow - 1) / kRow);
            nSoftRenderTest::TestSurface source(kRow, rows, src.bytes);
            for (size_t i = 0; i < values.size(); ++i)
                source.Set(uint32(i % kRow), uint32(i / kRow), values[i]);
            std::vector<uint32> spans;
            for (uint32 y = 0; y < rows; ++y)
                spans.insert(spans.end(), {PackSpanWord(0, y), PackSpanWord(kRow, y)});
            for (uint32 mode = 0; mode < 4; ++mode)
                for (const bool key : {false, true})
                    for (uint32 colour : colours) {
                        // The key test is the same in every mode: once with each colour is enough.
                        if ((mode == 0 && colour != colours[0]) || (mode > 0 && key != (colour == colours[1])))
                            continue;
                        nSoftRenderTest::TestSurface target(kRow, rows, dst->bytes);
                        for (auto& b : target.bytes)
                            b = uint8(rng());
                        nSoftRenderTest::TestSurface before = target;
                        cBltInfo info;
                        info.srcFormat = code;
                        info.hasColorKey = key;
                        info.color = colour;
                        info.colorKey = values[rng() % values.size()] & ColourMask(src);
                        MemberFor(*dst, code, key, mode)(spans.data(), rows, target.desc, source.desc, info);
                        std::string difference;
                        for (size_t i = 0; i < values.size() && difference.empty(); ++i) {
                            const uint32 x = uint32(i % kRow), y = uint32(i / kRow);
                            const uint32 d = before.Get(x, y);
                            const bool skipped = key && (values[i] & ColourMask(src)) == info.colorKey;
                            const uint32 want = skipped ? d : Expected(*dst, src, mode, values[i], d, colour);
                            if (target.Get(x, y) != want) {
                                char text[160];
                                std::snprintf(text, sizeof text, "source %08X over %08X gives %08X, not %08X", values[i],
                                              d, target.Get(x, y), want);
                                difference = text;
                            }
                        }
                        ASSERT_EQ(difference, "") << dst->name << " from " << src.name << (key ? " keyed" : "")
                                                  << ", mode " << mode << ", colour " << std::hex << colour;
                    }
        }
}

TEST(BlitterEveryPixel, RectangleConvertersFollowThePixelRulesForEverySourceValue) {
    const Layout* const rows[6] = {&k555, &k565, &k1555, &k4444, &kx888, &k8888};
    std::mt19937 rng(13);
    for (uint32 d = 0; d < 6; ++d)
        for (uint32 s = 0; s < 6; ++s) {
            const Layout& dst = *rows[d];
            const Layout& src = *rows[s];
            const std::vector<uint32> values = SourceValues(src);
            const uint32 height = uint32(values.size() / kRow);
            nSoftRenderTest::TestSurface source(kRow, height, src.bytes);
            for (size_t i = 0; i < values.size(); ++i)
                source.Set(uint32(i % kRow), uint32(i / kRow), values[i]);
            for (const bool key : {false, true}) {
                nSoftRenderTest::TestSurface target(kRow, height, dst.bytes);
                for (auto& b : target.bytes)
                    b = uint8(rng());
                nSoftRenderTest::TestSurface before = target;
                cBltInfo info;
                info.colorKey = values[rng() % values.size()] & ColourMask(src);
                gTexConvVector[(d * 6 + s) * 2 + (key ? 1 : 0)](kRow, height, target.desc, source.desc, info);
                // Destinations without alpha get their unused top bits set.
                const uint32 top = &dst == &k555 ? 0x8000 : &dst == &kx888 ? 0xFF000000 : 0;
                std::string difference;
                for (size_t i = 0; i < values.size() && difference.empty(); ++i) {
                    const uint32 x = uint32(i % kRow), y = uint32(i / kRow);
                    const bool skipped = key && (values[i] & ColourMask(src)) == info.colorKey;
                    const uint32 want =
                        skipped ? before.Get(x, y) : (&dst == &src && top == 0 ? values[i] : Write(dst, Read(src, values[i])) | top);
                    if (target.Get(x, y) != want) {
                        char text[160];
                        std::snprintf(text, sizeof text, "source %08X gives %08X, not %08X", values[i], target.Get(x, y),
                                      want);
                        difference = text;
                    }
                }
                ASSERT_EQ(difference, "") << dst.name << " from " << src.name << (key ? " keyed" : "");
            }
        }
}

} // namespace blitevery
