// The resampler at the ends of its sizes: a single pixel spread over the longest strip, the longest
// strips brought down to one pixel, in both directions, keeping the picture's colour.
#include <gtest/gtest.h>

#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "ui/controls/views/bicubic_resampler.h"

namespace {

cJNAutoRefCount<cIKWBuffer> StripPicture(uint32 w, uint32 h, uint32 colour) {
    cJNAutoRefCount<cIKWBuffer> b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    b->Fill(colour, nullptr);
    return b;
}

TEST(BicubicExtremes, OnePixelToStripsAndStripsToOnePixel) {
    struct Case {
        uint32 sw, sh, dw, dh;
    };
    const Case cases[] = {
        {1, 1, 1, 1}, {1, 1, 16384, 1}, {1, 1, 1, 16384}, {1, 1, 300, 200},
        {16384, 1, 1, 1}, {1, 16384, 1, 1}, {16384, 1, 3, 2}, {2, 16384, 1, 7}, {16384, 3, 16384, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh));
        const cJNAutoRefCount<cIKWBuffer> source = StripPicture(c.sw, c.sh, 0xff3080c0u);
        const cJNAutoRefCount<cIKWBuffer> dest = StripPicture(c.dw, c.dh, 0);
        ASSERT_TRUE(nKWResample::Resample(dest, source));
        for (uint32 y = 0; y < c.dh; y += 1 + c.dh / 50)
            for (uint32 x = 0; x < c.dw; x += 1 + c.dw / 50)
                ASSERT_EQ(dest->GetPixel(int32(x), int32(y)), 0xff3080c0u) << x << "," << y;
    }
}

} // namespace
