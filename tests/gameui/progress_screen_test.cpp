// The progress screen's thumbnail composite (a premultiplied picture over the background, clipped
// to both buffers) and a screen that finds none of the services it draws with.
#include "gameui/vx9_progress_screen.h"

#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "ground/auto_ref_count.h"
#include "util/text/jn_string.h"

namespace {

cJNAutoRefCount<cKWBuffer> Buffer(int32 width, int32 height, uint32 pixel) {
    cJNAutoRefCount<cKWBuffer> buffer(new cKWBuffer);
    EXPECT_TRUE(buffer->Init(uint32(width), uint32(height), MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    buffer->Fill(pixel, nullptr);
    return buffer;
}

TEST(ProgressScreen, TheThumbnailIsAddedOverWhatTheAlphaLetsThrough) {
    const struct {
        uint32 color, alpha, under, expected;
        const char* why;
    } cases[] = {
        {0xff102030, 0x00, 0xff405060, 0xff405060, "alpha 0 leaves the background"},
        {0xff102030, 0xff, 0xff405060, 0xff102030, "alpha 255 puts the picture's colour"},
        // 100 + (200 x 127 + 128) / 256 = 100 + 99 for each channel.
        {0xff646464, 0x80, 0xffc8c8c8, 0xffc7c7c7, "half: the colour plus half the background"},
        // 200 + 99 passes white: it stops there instead of wrapping to a dark 43.
        {0xffc8c8c8, 0x80, 0xffc8c8c8, 0xffffffff, "a colour brighter than its alpha saturates"},
        {0xff102030, 0xffffff00, 0xff405060, 0xff405060, "only the low 8 bits of the alpha count"},
    };
    for (const auto& c : cases) {
        auto dest = Buffer(4, 4, c.under);
        auto color = Buffer(2, 2, c.color);
        auto alpha = Buffer(2, 2, c.alpha);
        VX9AdditiveAlphaBltNoSpanList(dest, color, alpha, cJNRect(0, 0, 2, 2), cJNRect(1, 1, 3, 3));
        EXPECT_EQ(dest->GetPixel(1, 1), c.expected) << c.why;
        EXPECT_EQ(dest->GetPixel(2, 2), c.expected) << c.why;
        EXPECT_EQ(dest->GetPixel(0, 0), c.under) << "outside the destination rectangle: " << c.why;
        EXPECT_EQ(dest->GetPixel(3, 3), c.under) << "outside the destination rectangle: " << c.why;
    }
}

TEST(ProgressScreen, TheCompositeIsClippedToBothBuffers) {
    auto dest = Buffer(4, 4, 0xff000000);
    auto color = Buffer(3, 3, 0xffffffff);
    auto alpha = Buffer(3, 3, 0xff);
    color->SetPixel(2, 2, 0xff0000ff); // the picture's bottom-right corner
    // Hanging over the destination's bottom-right corner: only the picture's top-left 2 x 2 lands.
    VX9AdditiveAlphaBltNoSpanList(dest, color, alpha, cJNRect(0, 0, 3, 3), cJNRect(2, 2, 5, 5));
    EXPECT_EQ(dest->GetPixel(2, 2), 0xffffffffu);
    EXPECT_EQ(dest->GetPixel(3, 3), 0xffffffffu);
    EXPECT_EQ(dest->GetPixel(1, 1), 0xff000000u);
    // Hanging over the destination's top-left corner: the picture's bottom-right pixel lands at (0, 0).
    dest->Fill(0xff000000, nullptr);
    VX9AdditiveAlphaBltNoSpanList(dest, color, alpha, cJNRect(0, 0, 3, 3), cJNRect(-2, -2, 1, 1));
    EXPECT_EQ(dest->GetPixel(0, 0), 0xff0000ffu);
    EXPECT_EQ(dest->GetPixel(1, 0), 0xff000000u);
    // A source rectangle past the picture is cut to it; one wholly outside draws nothing.
    dest->Fill(0xff000000, nullptr);
    VX9AdditiveAlphaBltNoSpanList(dest, color, alpha, cJNRect(1, 1, 9, 9), cJNRect(0, 0, 8, 8));
    EXPECT_EQ(dest->GetPixel(1, 1), 0xff0000ffu);
    EXPECT_EQ(dest->GetPixel(2, 2), 0xff000000u);
    dest->Fill(0xff000000, nullptr);
    VX9AdditiveAlphaBltNoSpanList(dest, color, alpha, cJNRect(5, 5, 8, 8), cJNRect(0, 0, 3, 3));
    VX9AdditiveAlphaBltNoSpanList(dest, color, nullptr, cJNRect(0, 0, 3, 3), cJNRect(0, 0, 3, 3));
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            EXPECT_EQ(dest->GetPixel(x, y), 0xff000000u) << x << "," << y;
    // The two pictures come from the saved city apart: an alpha picture smaller than the colour
    // picture lets nothing through beyond its own edge.
    auto small = Buffer(1, 1, 0xff);
    VX9AdditiveAlphaBltNoSpanList(dest, color, small, cJNRect(0, 0, 3, 3), cJNRect(0, 0, 3, 3));
    EXPECT_EQ(dest->GetPixel(0, 0), 0xffffffffu);
    EXPECT_EQ(dest->GetPixel(1, 0), 0xff000000u);
    EXPECT_EQ(dest->GetPixel(2, 2), 0xff000000u);
}

TEST(ProgressScreen, WithoutItsServicesTheScreenDrawsNothingAndGoesQuietly) {
    for (bool obliteration : {false, true}) {
        cJNAutoRefCount<cVX9ProgressScreen> screen(new cVX9ProgressScreen(cJNRect(0, 0, 320, 200), obliteration));
        EXPECT_FALSE(screen->Init()) << "no fonts: it stops before the buffer";
        EXPECT_FALSE(screen->Init()) << "a second start fails as the first did, not as started";
        EXPECT_EQ(screen->Buffer(), nullptr);
        EXPECT_EQ(screen->TextBand(), cJNRect(0, 12, 320, 100));
        screen->SetCaption(0, cJNString("Loading"));
        screen->SetCaption(1, cJNString());
        EXPECT_EQ(screen->Caption(0).str(), "Loading");
        EXPECT_FALSE(screen->LoadDefaultThumbnails(0, 0)) << "no pictures without a resource manager";
        EXPECT_TRUE(screen->Shutdown());
        EXPECT_TRUE(screen->Shutdown()) << "a second shutdown does nothing";
    }
}

} // namespace
