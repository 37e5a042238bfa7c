// Text drawn at many sizes, again and again, leaves no heap blocks alive once the fonts go: every
// font's glyph cache goes with it, and a long text at one size keeps the same cache however often
// it is drawn.
#include <gtest/gtest.h>

#include <string>

#include "live_heap.h"
#include "ui/fonts/font_fixture.h"
#include "ui/fonts/kw_buffer_font_renderer.h"

namespace {

using namespace fonttest;

TEST(FontMemory, TextDrawnAtManySizesKeepsNothingOnceTheFontsGo) {
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    cJNAutoRefCount<cKWBuffer> surface = MakeBuffer(9, 400, 200);
    cJNAutoRefCount<cKWBufferFontRenderer> renderer(new cKWBufferFontRenderer);
    const std::string text = "The quick brown fox jumps over the lazy dog 0123456789 \xc3\xa9\xc3\xa8";
    const auto round = [&] {
        for (uint32 size = 6; size <= 72; size += 3)
            for (int32 antialiasing : {0, 1}) {
                cJNAutoRefCount<cKWFont> font = MakeFont(Sans(), size, antialiasing);
                ASSERT_TRUE(font);
                font->SetRenderer(renderer);
                cJNPoint pen;
                EXPECT_TRUE(font->DrawTextLine(surface, 0, 0, text.data(), uint32(text.size()), 0xFFFFFFFF, 0,
                                               nullptr, &pen));
            }
    };
    const int times = 5;
    const int64_t growth = LiveBlocksAddedBy(round, 1, times);
    if (growth >= 0)
        EXPECT_LT(growth, 10);

    // One font drawing the same text again and again: its cache is full after the first time.
    cJNAutoRefCount<cKWFont> font = MakeFont(Serif(), 24);
    ASSERT_TRUE(font);
    font->SetRenderer(renderer);
    const int64_t again = LiveBlocksAddedBy(
        [&] {
            cJNPoint pen;
            EXPECT_TRUE(
                font->DrawTextLine(surface, 0, 0, text.data(), uint32(text.size()), 0xFFFFFFFF, 0, nullptr, &pen));
        },
        1, 200);
    if (again >= 0)
        EXPECT_LT(again, 10);
}

} // namespace
