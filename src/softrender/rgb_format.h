// The pixel formats of the software renderer and the one set of rules by which a pixel of one
// format becomes a pixel of another, tinted by a colour, or blended over a destination pixel.
//
// A format is a compile-time description (four channel masks over a native word of 1, 2 or 4
// bytes), so every blitter member is a fixed sequence of shifts and masks with no test of the
// format. Channels widen by replicating their top bits and narrow by truncation; a channel the
// source lacks reads as all ones (no alpha = opaque, no colour = white). Two destination formats
// carry bits of their own: a 555 word is always written with its top bit set and an x888 word with
// 0xFF in its top byte (only the rectangle converters write those formats).
#pragma once

#include <bit>
#include <type_traits>

#include "ground/types.h"

namespace nKWDrawSoftRender {

template <uint32 Bytes> struct tPixelWord;
template <> struct tPixelWord<1> { using type = uint8; };
template <> struct tPixelWord<2> { using type = uint16; };
template <> struct tPixelWord<4> { using type = uint32; };

// AMask..BMask apply to the pixel read as one native word of Bytes bytes. Bits is the nominal
// channel width as declared (informative only: the widths come from the masks). Fill is OR-ed into
// every word written in this format.
template <uint32 AMask, uint32 RMask, uint32 GMask, uint32 BMask, uint32 Bytes, uint32 Bits, uint32 Fill = 0>
struct RGBFormat {
    using Pixel = typename tPixelWord<Bytes>::type;
    static constexpr uint32 kAMask = AMask, kRMask = RMask, kGMask = GMask, kBMask = BMask;
    static constexpr uint32 kBytes = Bytes;
    static constexpr uint32 kBits = Bits;
    static constexpr uint32 kFill = Fill;
    // The bits the colour key compares.
    static constexpr uint32 kColorMask = RMask | GMask | BMask;
    static constexpr bool kHasAlpha = AMask != 0;
    static constexpr bool kHasColor = kColorMask != 0;
};

using FormatA8 = RGBFormat<0xFF, 0, 0, 0, 1, 0>;
using Format565 = RGBFormat<0, 0xF800, 0x07E0, 0x001F, 2, 5>;
using Format555 = RGBFormat<0, 0x7C00, 0x03E0, 0x001F, 2, 5, 0x8000>;
using Format1555 = RGBFormat<0x8000, 0x7C00, 0x03E0, 0x001F, 2, 5>;
using Format4444 = RGBFormat<0xF000, 0x0F00, 0x00F0, 0x000F, 2, 4>;
using Format444 = RGBFormat<0, 0x0F00, 0x00F0, 0x000F, 2, 4>;
using Formatx888 = RGBFormat<0, 0xFF0000, 0x00FF00, 0x0000FF, 4, 8, 0xFF000000>;
using Format8888 = RGBFormat<0xFF000000, 0xFF0000, 0x00FF00, 0x0000FF, 4, 8>;
using FormatNull = RGBFormat<0, 0, 0, 0, 1, 0>;

namespace nFormatDetail {

constexpr uint32 Shift(uint32 mask) {
    return mask ? uint32(std::countr_zero(mask)) : 0;
}
constexpr uint32 Width(uint32 mask) {
    return uint32(std::popcount(mask));
}

// Brings the channel of mask SrcMask in s to the field of mask DstMask: widening replicates the top
// bits, narrowing truncates, an absent source channel gives all ones.
template <uint32 DstMask, uint32 SrcMask> constexpr uint32 MoveChannel(uint32 s) {
    if constexpr (DstMask == 0) {
        return 0;
    } else if constexpr (SrcMask == 0) {
        return DstMask;
    } else {
        constexpr uint32 ws = Width(SrcMask), wd = Width(DstMask);
        constexpr uint32 ss = Shift(SrcMask), sd = Shift(DstMask);
        if constexpr (ws == wd) {
            if constexpr (sd >= ss)
                return (s & SrcMask) << (sd - ss);
            else
                return (s & SrcMask) >> (ss - sd);
        } else if constexpr (wd < ws) {
            // Keep the top wd bits of the source field, then place them.
            constexpr uint32 top = SrcMask & ~((1u << (ss + ws - wd)) - 1);
            constexpr uint32 from = ss + ws - wd;
            if constexpr (sd >= from)
                return (s & top) << (sd - from);
            else
                return (s & top) >> (from - sd);
        } else {
            uint32 v = (s & SrcMask) >> ss;
            uint32 r = v << (wd - ws);
            for (uint32 filled = ws; filled < wd; filled *= 2)
                r |= r >> filled;
            return r << sd;
        }
    }
}

} // namespace nFormatDetail

// A pixel of Src converted to Dst (the copy rule of every blitter and converter).
template <class Dst, class Src> constexpr typename Dst::Pixel Convert(uint32 s) {
    using namespace nFormatDetail;
    if constexpr (std::is_same_v<Dst, Src> && Dst::kFill == 0) {
        return typename Dst::Pixel(s);
    } else {
        const uint32 v = MoveChannel<Dst::kAMask, Src::kAMask>(s) | MoveChannel<Dst::kRMask, Src::kRMask>(s) |
                         MoveChannel<Dst::kGMask, Src::kGMask>(s) | MoveChannel<Dst::kBMask, Src::kBMask>(s);
        return typename Dst::Pixel(v | Dst::kFill);
    }
}

// The bits of the opacity a destination blends with: 8 for 8888, 5 for 565 and 1555 (565's 6-bit
// green included), 4 for 4444. The A8 destination does not blend.
template <class Dst> constexpr uint32 BlendBits() {
    if constexpr (std::is_same_v<Dst, Format8888>)
        return 8;
    else if constexpr (std::is_same_v<Dst, Format4444>)
        return 4;
    else
        return 5;
}

// s (0xAARRGGBB) times the bytes of color (0xAARRGGBB), channel by channel, each product rounded as
// (s × c + 128) >> 8: two channels per multiplication.
inline uint32 Tint(uint32 s, uint32 color) {
    const uint32 ca = color >> 24, cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    const uint32 rb = (((s & 0xFF) * cb + (s & 0x00FF0000) * cr + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32 ag = (((s >> 8) & 0xFF) * cg + ((s >> 8) & 0x00FF0000) * ca + 0x00800080) & 0xFF00FF00;
    return rb + ag;
}

// n's colour blended over d at the weight a of BlendBits<Dst>() bits, each channel rounded to
// nearest ((2^k − a) × d + a × n + 2^(k−1)) >> k, red and blue in one word and green in another;
// the alpha field comes out all ones.
template <class Dst> inline typename Dst::Pixel BlendOpaque(uint32 d, uint32 n, uint32 a) {
    if constexpr (std::is_same_v<Dst, Format8888>) {
        const uint32 x =
            (((d & 0x00FF00FF) << 8) + a * ((n & 0x00FF00FF) - (d & 0x00FF00FF)) + 0x00800080) & 0xFF00FF00;
        const uint32 y =
            (((d << 8) & 0x00FF0000) + a * ((n & 0x0000FF00) - (d & 0x0000FF00)) + 0x8000) & 0x00FF0000;
        return ((x + y) >> 8) | 0xFF000000;
    } else if constexpr (std::is_same_v<Dst, Format565>) {
        const uint32 x = (((d & 0xF81F) << 5) + a * ((n & 0xF81F) - (d & 0xF81F)) + 0x8010) & 0x001F03E0;
        const uint32 y = (((d << 5) & 0xFC00) + a * ((n & 0x07E0) - (d & 0x07E0)) + 0x0200) & 0xFC00;
        return uint16((x + y) >> 5);
    } else if constexpr (std::is_same_v<Dst, Format1555>) {
        const uint32 x = (((d & 0x7C1F) << 5) + a * ((n & 0x7C1F) - (d & 0x7C1F)) + 0x4010) & 0x000F83E0;
        const uint32 y = (((d << 5) & 0x7C00) + a * ((n & 0x03E0) - (d & 0x03E0)) + 0x0200) & 0x7C00;
        return uint16(((x + y) >> 5) | 0x8000);
    } else {
        static_assert(std::is_same_v<Dst, Format4444>, "no blend for this destination");
        const uint32 x = (((d & 0x0F0F) << 4) + a * ((n & 0x0F0F) - (d & 0x0F0F)) + 0x0808) & 0xF0F0;
        const uint32 y = (((d << 4) & 0x0F00) + a * ((n & 0x00F0) - (d & 0x00F0)) + 0x0080) & 0x0F00;
        return uint16(((x + y) >> 4) | 0xF000);
    }
}

} // namespace nKWDrawSoftRender
