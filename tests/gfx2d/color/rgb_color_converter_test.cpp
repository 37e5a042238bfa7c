#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx2d/color/rgb_color_converter.h"

namespace {

using Format = cJNRGBColorConverter::Format;

const Format k565(16, 0, 0xF800, 0x07E0, 0x001F);
const Format k8888(32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
const Format k888(24, 0, 0xFF0000, 0xFF00, 0xFF);
const Format k1555(16, 0x8000, 0x7C00, 0x03E0, 0x001F);
const Format k4444(16, 0xF000, 0x0F00, 0x00F0, 0x000F);

// Converts one pixel through Convert (not ConvertPixel), from its little-endian bytes.
uint32 One(const Format& dst, const Format& src, uint32 value) {
    cJNRGBColorConverter c(dst, src);
    uint8 in[4], out[4] = {};
    for (int i = 0; i < 4; ++i)
        in[i] = uint8(value >> (8 * i));
    c.Convert(out, 4, in, 4, 1, 1);
    return uint32(out[0]) | (uint32(out[1]) << 8) | (uint32(out[2]) << 16) | (uint32(out[3]) << 24);
}

TEST(RGBColorConverter, MasksGiveTheExpectedPixels) {
    struct Case {
        const Format& dst;
        const Format& src;
        uint32 in, out;
    };
    const Case cases[] = {
        {k8888, k565, 0xFFFF, 0xFFFFFFFF},  {k8888, k565, 0x0000, 0xFF000000},
        {k8888, k565, 0xF800, 0xFFFF0000},  {k8888, k565, 0x07E0, 0xFF00FF00},
        {k8888, k565, 0x8410, 0xFF848284},  {k8888, k565, 0x7BEF, 0xFF7B7D7B},
        {k565, k8888, 0xFF808080, 0x8410},  {k565, k8888, 0x12345678, 0x32AF},
        {k1555, k888, 0xFFFFFF, 0xFFFF},    {k1555, k888, 0x808080, 0xC210},
        {k1555, k888, 0x000000, 0x8000},    {k1555, k888, 0xFF0000, 0xFC00},
        {k4444, k8888, 0x80808080, 0x8888}, {k4444, k8888, 0x7F7F7F7F, 0x7777},
        {k888, k4444, 0x0F00, 0xFF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(One(c.dst, c.src, c.in), c.out) << std::hex << c.in;
}

TEST(RGBColorConverter, StridesMayRunBottomUpAndOddSizesConvertNothing) {
    cJNRGBColorConverter c(k8888, k565);
    const uint16 src[2][2] = {{0xF800, 0x07E0}, {0x001F, 0xFFFF}};
    uint32 dst[2][2] = {};
    // Source rows read bottom-up into top-down destination rows.
    c.Convert(dst, 8, &src[1][0], -4, 2, 2);
    EXPECT_EQ(dst[0][0], 0xFF0000FFu);
    EXPECT_EQ(dst[0][1], 0xFFFFFFFFu);
    EXPECT_EQ(dst[1][0], 0xFFFF0000u);
    EXPECT_EQ(dst[1][1], 0xFF00FF00u);

    const Format none(cKWBufferColorType(cKWBufferColorType::kColorType8Bit, 8));
    EXPECT_EQ(none.bitsPerPixel, 0u);
    cJNRGBColorConverter dead(k8888, none);
    uint32 untouched = 0x12345678;
    dead.Convert(&untouched, 4, src, 4, 1, 1);
    EXPECT_EQ(untouched, 0x12345678u);
}

TEST(RGBColorConverter, BufferTypesHaveTheirLayouts) {
    const Format f(cKWBufferColorType(cKWBufferColorType::kColorTypeARGB4444, 16));
    EXPECT_EQ(f.bitsPerPixel, 16u);
    EXPECT_EQ(f.alphaMask, 0xF000u);
    EXPECT_EQ(f.blueMask, 0x000Fu);
    EXPECT_EQ(Format(cKWBufferColorType(cKWBufferColorType::kColorTypeXRGB8888, 32)).alphaMask, 0u);
}

} // namespace
