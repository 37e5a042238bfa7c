// The blitters at the ends of their ranges, against a second reference built from the packed
// words the pixel rules give for each destination (two channels per multiplication), where the
// reference of blit_reference.h works channel by channel: alpha 0 and 255, tint factors 0 and 255,
// pixels of all zeros and all ones, spans of one pixel in every corner of the surface and spans
// that fill a row from its first to its last pixel, for every destination, source, key and mode.
// Both references must agree with each other and with every member, bit for bit, and nothing
// outside the spans (the row padding included) may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "blit_reference.h"
#include "blitter_members.h"
#include "softrender/blitter_set.h"

using namespace nKWDrawSoftRender;
using namespace nSoftRenderTest;

// A namespace of its own: the test programs build as one unit.
namespace blitter_extremes {

constexpr uint32 kW = 5, kH = 4;

// ---- The packed forms ----

// The four bytes of the source, widened to 8 bits each, times the bytes of `color`, rounded.
uint32 PackedTint(uint32 s, uint32 color) {
    const uint32 a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    const uint32 rb = (((s & 0xFF) * b + (s & 0x00FF0000) * r + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32 ag = (((s >> 8) & 0xFF) * g + ((s >> 8) & 0x00FF0000) * a + 0x00800080) & 0xFF00FF00;
    return rb + ag;
}

// A tinted 8888 word narrowed to the destination, the alpha field included.
uint32 PackedNarrow(const RefFormat& dst, uint32 t) {
    if (&dst == &kRef8888)
        return t;
    if (&dst == &kRef4444)
        return ((t >> 4) & 0xF) + ((t >> 8) & 0xF0) + ((t >> 12) & 0xF00) + ((t >> 16) & 0xF000);
    if (&dst == &kRef1555)
        return ((t >> 3) & 0x1F) + ((t >> 6) & 0x3E0) + ((t >> 9) & 0x7C00) + ((t >> 16) & 0x8000);
    if (&dst == &kRef565)
        return ((((t << 3) & 0x7E000) + (t & 0x00F800F8) * 33) >> 8) & 0xFFFF;
    return t >> 24; // A8
}

// D blended towards the colour of N at weight a (of 2^k), red and blue in one word and green in
// another, the alpha field set.
uint32 PackedBlend(const RefFormat& dst, uint32 d, uint32 n, uint32 a) {
    if (&dst == &kRef8888) {
        const uint32 x = (((d & 0x00FF00FF) << 8) + a * ((n & 0x00FF00FF) - (d & 0x00FF00FF)) + 0x00800080) & 0xFF00FF00;
        const uint32 y = (((d << 8) & 0x00FF0000) + a * ((n & 0xFF00) - (d & 0xFF00)) + 0x8000) & 0x00FF0000;
        return ((x + y) >> 8) | 0xFF000000;
    }
    if (&dst == &kRef565) {
        const uint32 x = (((d & 0xF81F) << 5) + a * ((n & 0xF81F) - (d & 0xF81F)) + 0x8010) & 0x001F03E0;
        const uint32 y = (((d << 5) & 0xFC00) + a * ((n & 0x07E0) - (d & 0x07E0)) + 0x0200) & 0xFC00;
        return ((x + y) >> 5) & 0xFFFF;
    }
    if (&dst == &kRef1555) {
        const uint32 x = (((d & 0x7C1F) << 5) + a * ((n & 0x7C1F) - (d & 0x7C1F)) + 0x4010) & 0x000F83E0;
        const uint32 y = (((d << 5) & 0x7C00) + a * ((n & 0x03E0) - (d & 0x03E0)) + 0x0200) & 0x7C00;
        return ((x + y) >> 5) | 0x8000;
    }
    // 4444
    const uint32 x = (((d & 0x0F0F) << 4) + a * ((n & 0x0F0F) - (d & 0x0F0F)) + 0x0808) & 0xF0F0;
    const uint32 y = (((d << 4) & 0x0F00) + a * ((n & 0x00F0) - (d & 0x00F0)) + 0x0080) & 0x0F00;
    return ((x + y) >> 4) | 0xF000;
}

uint32 BlendBits(const RefFormat& dst) {
    return &dst == &kRef8888 ? 8 : &dst == &kRef4444 ? 4 : 5;
}

// The new destination word for one visited pixel, or false when the key skips it.
bool PackedStep(const RefFormat& dst, const RefFormat& src, uint32 step, bool keyed, const cBltInfo& info,
                uint32 s, uint32& d) {
    if (keyed && (s & RefColorMask(src)) == info.colorKey)
        return false;
    const bool a8 = &dst == &kRefA8;
    const uint32 wide = RefConvert(kRef8888, src, s);
    switch (step) {
    case 0: // copy
        d = RefConvert(dst, src, s);
        return true;
    case 1: // constant alpha
        d = a8 ? 0xFF : PackedBlend(dst, d, RefConvert(dst, src, s), info.color >> (32 - BlendBits(dst)));
        return true;
    case 2: // modulate
        d = PackedNarrow(dst, PackedTint(wide, info.color));
        return true;
    default: { // modulate with alpha
        if (a8) {
            d = 0xFF;
            return true;
        }
        const uint32 t = PackedTint(wide, info.color);
        d = PackedBlend(dst, d, PackedNarrow(dst, t), t >> (32 - BlendBits(dst)));
        return true;
    }
    }
}

// Pixels at the ends of every field: nothing, everything, alpha alone, colour alone, and the
// halves either side of each field's top bit.
const uint32 kPixels[] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0x80808080, 0x7F7F7F7F,
                          0x0000FFFF, 0xFFFF0000, 0x8000, 0x7FFF, 0xF000, 0x0FFF, 0x12345678};
const uint32 kColors[] = {0x00000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFF000000, 0x80FFFFFF,
                          0xFF808080, 0x7F7F7F7F, 0x08FF00FF, 0x07FFFFFF, 0x0FFFFFFF};

uint32 Masked(const RefFormat& f, uint32 v) {
    return f.bytes == 4 ? v : v & ((1u << (8 * f.bytes)) - 1);
}

TEST(BlitterExtremes, EveryMemberAtTheEndsOfItsRangesAndTheEdgesOfTheSurface) {
    // One-pixel spans in the four corners, a whole first-to-last row and a row without its ends.
    const uint32 spans[] = {PackSpanWord(0, 0),      PackSpanWord(1, 0),      PackSpanWord(kW - 1, 0),
                            PackSpanWord(kW, 0),     PackSpanWord(0, kH - 1), PackSpanWord(1, kH - 1),
                            PackSpanWord(kW - 1, kH - 1), PackSpanWord(kW, kH - 1), PackSpanWord(0, 1),
                            PackSpanWord(kW, 1),     PackSpanWord(1, 2),      PackSpanWord(kW - 1, 2)};
    const uint32 count = uint32(std::size(spans) / 2);
    for (uint32 dstIndex = 0; dstIndex < 5; ++dstIndex) {
        const RefFormat& dfmt = *kRefSpanDestinations[dstIndex];
        for (uint32 code = 0; code < 7; ++code) {
            const RefFormat& sfmt = *kRefSourceByCode[code];
            for (uint32 fill = 0; fill < std::size(kPixels); ++fill) {
                TestSurface src(kW, kH, sfmt.bytes), dst(kW, kH, dfmt.bytes);
                // Every pixel value on both surfaces, shifted against each other per fill; the
                // padding past each row holds a pattern that must survive.
                std::fill(dst.bytes.begin(), dst.bytes.end(), uint8(0xA5));
                for (uint32 y = 0; y < kH; ++y)
                    for (uint32 x = 0; x < kW; ++x) {
                        const uint32 i = y * kW + x;
                        src.Set(x, y, Masked(sfmt, kPixels[(i + fill) % std::size(kPixels)]));
                        dst.Set(x, y, Masked(dfmt, kPixels[(i * 7 + fill) % std::size(kPixels)]));
                    }
                for (const bool key : {false, true}) {
                    for (const uint32 color : kColors) {
                        cBltInfo info;
                        info.srcFormat = code;
                        info.hasColorKey = key;
                        info.color = color;
                        info.colorKey = src.Get((fill + 1) % kW, 0) & RefColorMask(sfmt);
                        for (uint32 mode = 0; mode < kBltModeCount; ++mode) {
                            // The stretched walk at one source pixel per pixel, sampled at its
                            // centre, and the tiled walk over a tile of the whole surface: each
                            // visits the pixel the plain walk does.
                            info.startX = info.startY = mode >= 8 ? 0 : 0x8000;
                            info.stepX = info.stepY = 0x10000;
                            TestSurface expected = dst;
                            for (uint32 n = 0; n < count; ++n) {
                                const uint32 y = spans[2 * n] >> 16;
                                for (uint32 x = spans[2 * n] & 0xFFFF; x < (spans[2 * n + 1] & 0xFFFF); ++x) {
                                    uint32 d = expected.Get(x, y);
                                    if (PackedStep(dfmt, sfmt, mode & 3, key, info, src.Get(x, y), d))
                                        expected.Set(x, y, Masked(dfmt, d));
                                }
                            }
                            TestSurface channelByChannel = dst;
                            RefBlit(dfmt, sfmt, key, mode, spans, count, channelByChannel.desc, src.desc, info);
                            ASSERT_EQ(channelByChannel.bytes, expected.bytes)
                                << "the two references differ: " << dfmt.name << " from " << sfmt.name
                                << (key ? " keyed" : "") << ", mode " << mode << std::hex << ", color " << color;
                            TestSurface got = dst;
                            MemberFor(dstIndex, code, key, mode)(spans, count, got.desc, src.desc, info);
                            ASSERT_EQ(got.bytes, expected.bytes)
                                << dfmt.name << " from " << sfmt.name << (key ? " keyed" : "") << ", mode " << mode
                                << ", fill " << fill << std::hex << ", color " << color << ", key " << info.colorKey;
                        }
                    }
                }
            }
        }
    }
}

} // namespace blitter_extremes
