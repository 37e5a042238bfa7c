// The rectangle converters: all 72 entries against the reference, the values the pixel rules give
// for chosen pixels, bottom-up rows, and rectangles moved within one surface however they overlap.
#include <gtest/gtest.h>

#include <random>

#include "blit_reference.h"
#include "softrender/rect_converters.h"

using namespace nKWDrawSoftRender;
using namespace nSoftRenderTest;

namespace {

const cKWBufferColorType kRowTypes[6] = {
    {cKWBufferColorType::kColorTypeRGB555, 16},   {cKWBufferColorType::kColorTypeRGB565, 16},
    {cKWBufferColorType::kColorTypeARGB1555, 16}, {cKWBufferColorType::kColorTypeARGB4444, 16},
    {cKWBufferColorType::kColorTypeXRGB8888, 32}, {cKWBufferColorType::kColorTypeARGB8888, 32},
};

void RefConvertRect(const RefFormat& dfmt, const RefFormat& sfmt, bool keyed, uint32 key, uint32 w, uint32 h,
                    const cKWBufferSurfaceDesc& dst, const cKWBufferSurfaceDesc& src) {
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            const uint32 s = RefLoad(
                src.colorSurfaceBits + intptr_t(src.colorSurfaceStride) * y + x * sfmt.bytes, sfmt.bytes);
            if (keyed && (s & RefColorMask(sfmt)) == key)
                continue;
            RefStore(dst.colorSurfaceBits + intptr_t(dst.colorSurfaceStride) * y + x * dfmt.bytes, dfmt.bytes,
                     RefConvert(dfmt, sfmt, s));
        }
}

TEST(RectConverters, EveryEntryMatchesTheReference) {
    std::mt19937 rng(103);
    for (uint32 d = 0; d < 6; ++d) {
        for (uint32 s = 0; s < 6; ++s) {
            for (bool keyed : {false, true}) {
                const RefFormat& dfmt = *kRefConverterRows[d];
                const RefFormat& sfmt = *kRefConverterRows[s];
                const tRectConvFn conv = keyed ? GetPixelBlitterColorKey(kRowTypes[d], kRowTypes[s])
                                               : GetPixelBlitter(kRowTypes[d], kRowTypes[s]);
                ASSERT_EQ(conv, gTexConvVector[(d * 6 + s) * 2 + (keyed ? 1 : 0)]);
                for (int trial = 0; trial < 6; ++trial) {
                    const uint32 w = 1 + rng() % 40, h = 1 + rng() % 5;
                    TestSurface src(w + 3, h + 2, sfmt.bytes), dst(w + 5, h + 1, dfmt.bytes);
                    for (auto& b : src.bytes)
                        b = uint8(rng());
                    for (auto& b : dst.bytes)
                        b = uint8(rng());
                    cBltInfo info;
                    info.colorKey = src.Get(rng() % w, rng() % h) & RefColorMask(sfmt);
                    cKWBufferSurfaceDesc sd = src.desc, dd = dst.desc;
                    sd.colorSurfaceBits = src.At(1, 1);
                    dd.colorSurfaceBits = dst.At(2, 0);
                    if (trial % 2) {
                        // Destination rows upwards from its last row.
                        dd.colorSurfaceBits = dst.At(2, h - 1);
                        dd.colorSurfaceStride = -dd.colorSurfaceStride;
                    }
                    TestSurface expected = dst;
                    cKWBufferSurfaceDesc ed = dd;
                    ed.colorSurfaceBits = expected.bytes.data() + (dd.colorSurfaceBits - dst.bytes.data());
                    RefConvertRect(dfmt, sfmt, keyed, info.colorKey, w, h, ed, sd);
                    conv(w, h, dd, sd, info);
                    ASSERT_EQ(dst.bytes, expected.bytes) << dfmt.name << " from " << sfmt.name
                                                         << (keyed ? " keyed" : "") << ", trial " << trial;
                }
            }
        }
    }
}

TEST(RectConverters, ChosenPixelsComeOutAsThePixelRulesSay) {
    struct Case {
        uint32 dstRow, srcRow;
        bool keyed;
        uint32 key, src, dst, expected;
    };
    const Case cases[] = {
        {0, 0, false, 0, 0x7FFF, 0, 0xFFFF},           {0, 0, false, 0, 0x8000, 0, 0x8000},
        {0, 0, false, 0, 0x0000, 0, 0x8000},           {0, 2, false, 0, 0x7FFF, 0, 0xFFFF},
        {4, 5, false, 0, 0x00123456, 0, 0xFF123456},   {4, 4, false, 0, 0x00123456, 0, 0xFF123456},
        {3, 2, false, 0, 0x8000, 0, 0xF000},           {3, 2, false, 0, 0x7FFF, 0, 0x0FFF},
        {4, 3, false, 0, 0x0F84, 0, 0xFFFF8844},       {5, 0, false, 0, 0x7FFF, 0, 0xFFFFFFFF},
        {2, 0, false, 0, 0x7FFF, 0, 0xFFFF},           {3, 0, false, 0, 0x0123, 0, 0xF041},
        {1, 1, true, 0xF81F, 0xF81F, 0x1111, 0x1111},  {1, 1, true, 0xF81F, 0xF81E, 0x1111, 0xF81E},
        {5, 5, true, 0, 0x00000000, 0x11, 0x11},       {5, 5, true, 0, 0xFF000000, 0x11, 0x11},
        {5, 5, true, 0, 0xFF000001, 0x11, 0xFF000001},
    };
    for (const Case& c : cases) {
        const RefFormat& dfmt = *kRefConverterRows[c.dstRow];
        const RefFormat& sfmt = *kRefConverterRows[c.srcRow];
        TestSurface src(1, 1, sfmt.bytes), dst(1, 1, dfmt.bytes);
        src.Set(0, 0, c.src);
        dst.Set(0, 0, c.dst);
        cBltInfo info;
        info.colorKey = c.key;
        gTexConvVector[(c.dstRow * 6 + c.srcRow) * 2 + (c.keyed ? 1 : 0)](1, 1, dst.desc, src.desc, info);
        EXPECT_EQ(dst.Get(0, 0), c.expected)
            << std::hex << dfmt.name << " from " << sfmt.name << " pixel " << c.src;
    }
}

TEST(RectConverters, ColourTypesWithoutConvertersUseRowZero) {
    const cKWBufferColorType eight(cKWBufferColorType::kColorType8Bit, 8),
        odd(cKWBufferColorType::eColorType(12), 16);
    EXPECT_EQ(GetPixelBlitter(eight, odd), gTexConvVector[0]);
    EXPECT_EQ(GetPixelBlitterColorKey(kRowTypes[5], eight), gTexConvVector[(5 * 6 + 0) * 2 + 1]);
}

// A rectangle moved within one surface reads as if the source had been read whole first, for every
// direction of overlap, keyed or not.
TEST(RectConverters, MovesWithinOneSurfaceNeverReadWhatTheyWrote) {
    std::mt19937 rng(18);
    const uint32 w = 9, h = 6, sw = 20, sh = 14;
    for (uint32 typeIndex : {1u, 5u}) {
        const RefFormat& fmt = *kRefConverterRows[typeIndex];
        for (bool keyed : {false, true}) {
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -4; dx <= 4; ++dx) {
                    TestSurface surface(sw, sh, fmt.bytes);
                    surface.desc.colorType = kRowTypes[typeIndex].type;
                    for (uint32 y = 0; y < sh; ++y)
                        for (uint32 x = 0; x < sw; ++x)
                            surface.Set(x, y, rng() % 3 == 0 ? 0xF81F : rng());
                    const uint32 sx = 5, sy = 4, tx = uint32(int(sx) + dx), ty = uint32(int(sy) + dy);
                    cBltInfo info;
                    info.colorKey = 0xF81F & RefColorMask(fmt);
                    // Expected: convert from a copy of the source rectangle taken before anything moved.
                    TestSurface expected = surface;
                    TestSurface snapshot = surface;
                    cKWBufferSurfaceDesc from = snapshot.desc, to = expected.desc;
                    from.colorSurfaceBits = snapshot.At(sx, sy);
                    to.colorSurfaceBits = expected.At(tx, ty);
                    RefConvertRect(fmt, fmt, keyed, info.colorKey, w, h, to, from);

                    const cKWBufferColorType type = kRowTypes[typeIndex];
                    BltRectWithin(keyed ? GetPixelBlitterColorKey(type, type) : GetPixelBlitter(type, type),
                                  w, h, surface.desc, sx, sy, tx, ty, info);
                    ASSERT_EQ(surface.bytes, expected.bytes)
                        << fmt.name << (keyed ? " keyed" : "") << " moved by " << dx << ", " << dy;
                }
            }
        }
    }
}

// Rows of the whole surface width with no padding after them: the rectangle's rows follow one
// another, and moving them up, down (overlapping or not) or onto themselves gives the same pixels.
TEST(RectConverters, FullWidthMovesOfRowsWithoutPaddingNeverReadWhatTheyWrote) {
    std::mt19937 rng(29);
    const uint32 w = 7, h = 5, sh = 18, sy = 6;
    for (uint32 typeIndex : {1u, 4u, 5u}) {
        const RefFormat& fmt = *kRefConverterRows[typeIndex];
        for (bool keyed : {false, true}) {
            for (int dy = -6; dy <= 6; ++dy) {
                TestSurface surface(w, sh, fmt.bytes, 0);
                surface.desc.colorType = kRowTypes[typeIndex].type;
                for (uint32 y = 0; y < sh; ++y)
                    for (uint32 x = 0; x < w; ++x)
                        surface.Set(x, y, rng() % 3 == 0 ? 0xF81F : rng());
                const uint32 ty = uint32(int(sy) + dy);
                cBltInfo info;
                info.colorKey = 0xF81F & RefColorMask(fmt);
                TestSurface expected = surface;
                TestSurface snapshot = surface;
                cKWBufferSurfaceDesc from = snapshot.desc, to = expected.desc;
                from.colorSurfaceBits = snapshot.At(0, sy);
                to.colorSurfaceBits = expected.At(0, ty);
                RefConvertRect(fmt, fmt, keyed, info.colorKey, w, h, to, from);

                const cKWBufferColorType type = kRowTypes[typeIndex];
                BltRectWithin(keyed ? GetPixelBlitterColorKey(type, type) : GetPixelBlitter(type, type), w, h,
                              surface.desc, 0, sy, 0, ty, info);
                ASSERT_EQ(surface.bytes, expected.bytes)
                    << fmt.name << (keyed ? " keyed" : "") << " moved by " << dy;
            }
        }
    }
}

} // namespace
