#include <gtest/gtest.h>

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ui/fonts/font_fixture.h"

namespace {

using namespace fonttest;
using Glyph = cIKWFontRenderer::sGlyphInfo;

// A renderer that writes down what the font hands it.
class RecordingRenderer : public cIKWFontRenderer, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool Init(cIKWFont*) override { return true; }
    bool Shutdown(cIKWFont* font) override {
        forgotten.push_back(font);
        return true;
    }
    bool DrawBegin(cIKWFont*, void*, eRenderingMode mode) override {
        ++begins;
        lastMode = mode;
        return accept;
    }
    bool DrawEnd(cIKWFont*, void*, eRenderingMode) override {
        ++ends;
        return true;
    }
    bool DrawChars(cIKWFont*, void*, const Glyph* glyphs, uint32 count, eRenderingMode mode,
                   const uint32* colours, const cJNRect*) override {
        calls.emplace_back(glyphs, glyphs + count);
        palette.assign(colours, colours + (mode == kRenderPalette ? 128 : 1));
        return true;
    }

    bool accept = true;
    int begins = 0, ends = 0;
    eRenderingMode lastMode = kRenderMonochrome;
    std::vector<std::vector<Glyph>> calls;
    std::vector<uint32> palette;
    std::vector<cIKWFont*> forgotten; // fonts told to Shutdown
};

class FontDraw : public ::testing::Test {
protected:
    FontDraw() : screen(cKWBufferColorType::kColorTypeARGB8888) {
        font = MakeFont(Sans(), 16);
        font->SetRenderer(renderer);
    }
    // Where each line of the last paragraph started: the first glyph's pen position.
    std::vector<cJNPoint> LineStarts() {
        std::vector<cJNPoint> starts;
        for (const auto& call : renderer->calls)
            starts.emplace_back(call[0].dest.left - font->GetXOffset("x", 1), call[0].dest.top);
        return starts;
    }

    ScreenType screen;
    cJNAutoRefCount<RecordingRenderer> renderer{new RecordingRenderer};
    cJNAutoRefCount<cKWFont> font;
    cJNAutoRefCount<cKWBuffer> surface = MakeBuffer(9, 200, 100);
};

// A renderer keeps what it caches under the font's address: a font let go of, or moved to another
// renderer, is forgotten by its renderer, so a later font at the same address finds nothing of it.
TEST_F(FontDraw, AFontLetGoOfOrGivenAnotherRendererIsForgottenByItsRenderer) {
    auto other = MakeFont(Sans(), 12);
    other->SetRenderer(renderer);
    cIKWFont* key = other.get();
    other = nullptr;
    EXPECT_NE(std::find(renderer->forgotten.begin(), renderer->forgotten.end(), key), renderer->forgotten.end());
    renderer->forgotten.clear();
    cJNAutoRefCount<RecordingRenderer> next(new RecordingRenderer);
    font->SetRenderer(next);
    EXPECT_EQ(renderer->forgotten, (std::vector<cIKWFont*>{font.get()}));
}

TEST_F(FontDraw, ALineListsEveryVisibleGlyphAtItsPenPosition) {
    ReferenceFace face(Sans(), 16);
    cJNPoint pen(0, 0);
    ASSERT_TRUE(font->DrawTextLine(surface, 0, 0, "Ax y", 4, 0xFFFFFFFF, 0, nullptr, &pen));
    ASSERT_EQ(renderer->calls.size(), 1u);
    const auto& glyphs = renderer->calls[0];
    ASSERT_EQ(glyphs.size(), 3u + (font->GetCharData(' ')->cell.Width() > 0 ? 1u : 0u));
    int32 x = 0;
    for (const char c : std::string("Ax y")) {
        const auto* record = font->GetCharData(uint8(c));
        if (c != ' ') {
            const auto it = std::find_if(glyphs.begin(), glyphs.end(),
                                         [&](const Glyph& g) { return g.code == uint32(c); });
            ASSERT_NE(it, glyphs.end());
            EXPECT_EQ(it->dest.left, x + record->xOffset);
            EXPECT_EQ(it->dest.top, record->yOffset);
            EXPECT_EQ(it->dest.Width(), record->cell.Width());
        }
        x += face.Advance(uint8(c));
    }
    EXPECT_EQ(pen, cJNPoint(x, 0));
    EXPECT_EQ(renderer->begins, 1);
    EXPECT_EQ(renderer->ends, 1);
}

TEST_F(FontDraw, GlyphsOutsideTheClipAreLeftOutButThePenAdvancesOverThem) {
    const cJNRect clip(30, 0, 60, 40);
    cJNPoint pen(0, 0);
    font->DrawTextLine(surface, 0, 0, "WWWWWW", 6, 0, 0, &clip, &pen);
    ASSERT_EQ(renderer->calls.size(), 1u);
    for (const Glyph& g : renderer->calls[0])
        EXPECT_TRUE(g.dest.right > 30 && g.dest.left < 60);
    EXPECT_LT(renderer->calls[0].size(), 6u);
    EXPECT_EQ(pen.x, font->GetStringWidth("WWWWWW", 6));
}

// A spacing adjustment is whatever a style line or a caller gives: the pen and the glyphs' places
// stop at the ends of an int32 instead of running over them.
TEST_F(FontDraw, ExtremeSpacingHoldsThePenAtTheEndsOfItsRange) {
    const int64 lineHeight = font->GetLineHeight();
    const int64 ascent = font->GetSizeAboveBaseline();
    for (const int32 spacing : {INT32_MAX, INT32_MIN}) {
        font->SetSpacingAdjustment(spacing, spacing);
        cJNPoint pen(0, 0);
        font->DrawTextLine(surface, 0, 0, "AgA", 3, 0, 0, nullptr, &pen);
        EXPECT_EQ(pen.x, spacing) << spacing;
        EXPECT_EQ(pen.x, font->GetStringWidth("AgA", 3)) << spacing;
        EXPECT_EQ(font->GetLineHeight(), std::clamp<int64>(lineHeight + spacing, INT32_MIN, INT32_MAX));
        EXPECT_EQ(font->GetSizeAboveBaseline(), std::clamp<int64>(ascent + spacing, INT32_MIN, INT32_MAX));
        // A paragraph steps down (or up) by such a line height line after line: the first step
        // past the bottom ends it, a line height far below 0 keeps every line in the rectangle.
        renderer->calls.clear();
        font->DrawTextParagraph(surface, cJNRect(0, 10, 100, INT32_MAX), "a\nb\nc", 5, cIKWFont::kAlignLeft,
                                0, 0, nullptr, nullptr);
        EXPECT_EQ(renderer->calls.size(), spacing > 0 ? 1u : 3u) << spacing;
        // Lines as wide as that, aligned at the far left of the coordinates.
        for (const int32 alignment : {cIKWFont::kAlignCentre, cIKWFont::kAlignRight}) {
            renderer->calls.clear();
            font->DrawTextParagraph(surface, cJNRect(INT32_MIN, 0, INT32_MIN + 1, 50), "a", 1, alignment, 0,
                                    0, nullptr, nullptr);
            EXPECT_EQ(renderer->calls.size(), 1u) << spacing;
        }
        // Text areas that far from the rectangle's corner stop at the ends of the range.
        const int64 corner = spacing > 0 ? 10 : -10;
        const auto held = [](int64 v) { return int32(std::clamp<int64>(v, INT32_MIN, INT32_MAX)); };
        const int64 height = font->GetLineHeight();
        cJNRect area = cJNRect(int32(corner), int32(corner), int32(corner + 40), int32(corner + 40));
        font->CalculateTextArea("AgA", 3, area, false, false);
        EXPECT_EQ(area.right, held(corner + font->GetStringWidth("AgA", 3))) << spacing;
        EXPECT_EQ(area.bottom, held(corner + height)) << spacing;
        area = cJNRect(int32(corner), int32(corner), int32(corner + 40), int32(corner + 40));
        font->CalculateTextArea("AgA", 3, area, true, true);
        EXPECT_EQ(area.bottom, held(corner + height * font->CalculateNumberOfLines("AgA", 3, 40))) << spacing;
        area = cJNRect(int32(corner), int32(corner), int32(corner), int32(corner));
        font->CalculateTextArea("AgA", 3, area, INT32_MAX - 1, INT32_MAX, INT32_MAX);
    }
}

TEST_F(FontDraw, ParagraphsAlignEachLineInTheirRectangle) {
    const char text[] = "Tax rates\nrise";
    const int32 lh = font->GetLineHeight();
    const int32 first = font->GetStringWidth("Tax rates", 9);
    const int32 second = font->GetStringWidth("rise", 4);
    font->DrawTextParagraph(surface, cJNRect(10, 5, 110, 95), text, 14, cIKWFont::kAlignCentre, 0, 0, nullptr,
                            nullptr);
    ASSERT_EQ(renderer->calls.size(), 2u);
    // The line feed is not drawn, and the next line starts one line lower.
    for (const Glyph& g : renderer->calls[0])
        EXPECT_NE(g.code, uint32('\n'));
    EXPECT_EQ(renderer->calls[0].back().code, uint32('s'));
    const auto* t = font->GetCharData('T');
    const auto* r = font->GetCharData('r');
    EXPECT_EQ(renderer->calls[0][0].dest.left - t->xOffset, 10 + 50 - first / 2);
    EXPECT_EQ(renderer->calls[1][0].dest.left - r->xOffset, 10 + 50 - second / 2);
    EXPECT_EQ(renderer->calls[1][0].dest.top - r->yOffset, 5 + lh);
    renderer->calls.clear();
    font->DrawTextParagraph(surface, cJNRect(10, 5, 110, 95), text, 14, cIKWFont::kAlignRight, 0, 0, nullptr,
                            nullptr);
    EXPECT_EQ(renderer->calls[1][0].dest.left - r->xOffset, 110 - second);
    // Lines below the rectangle are not drawn.
    renderer->calls.clear();
    font->DrawTextParagraph(surface, cJNRect(10, 5, 110, 6), text, 14, cIKWFont::kAlignLeft, 0, 0, nullptr,
                            nullptr);
    EXPECT_EQ(renderer->calls.size(), 1u);
}

TEST_F(FontDraw, APenCarriesParagraphsOnAndAZeroWidthRectangleLeavesItAlone) {
    const char text[] = "one\ntwo\nsix";
    const int32 lh = font->GetLineHeight();
    cJNPoint pen(40, 5);
    font->DrawTextParagraph(surface, cJNRect(10, 5, 110, 95), text, 11, 3, 0, 0, nullptr, &pen);
    ASSERT_EQ(renderer->calls.size(), 3u);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(renderer->calls[line][0].dest.left - font->GetCharData(uint8(text[line * 4]))->xOffset, 40);
    EXPECT_EQ(pen, cJNPoint(40 + font->GetStringWidth("six", 3), 5 + 2 * lh));
    renderer->calls.clear();
    pen = cJNPoint(40, 5);
    font->DrawTextParagraph(surface, cJNRect(10, 5, 110, 95), text, 11, cIKWFont::kAlignLeft, 0, 0, nullptr,
                            &pen);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(renderer->calls[line][0].dest.left - font->GetCharData(uint8(text[line * 4]))->xOffset, 10);
    renderer->calls.clear();
    pen = cJNPoint(40, 5);
    EXPECT_TRUE(font->DrawTextParagraph(surface, cJNRect(10, 5, 10, 95), text, 11, 0, 0, 0, nullptr, &pen));
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(pen, cJNPoint(40, 5));
}

TEST_F(FontDraw, TextIsDrawnAsItIsGiven) {
    font->DrawTextParagraph(surface, cJNRect(0, 2, 200, 95), "2003 Brevond", 12, 0, 0, 0, nullptr, nullptr);
    ASSERT_EQ(renderer->calls.size(), 1u);
    std::string drawn;
    for (const Glyph& g : renderer->calls[0])
        drawn += char(g.code);
    EXPECT_EQ(drawn.substr(0, 4), "2003");
    EXPECT_EQ(renderer->calls[0][0].dest.top - font->GetCharData('2')->yOffset, 2);
}

TEST_F(FontDraw, ARendererThatRefusesToBeginDrawsNothing) {
    renderer->accept = false;
    EXPECT_FALSE(font->DrawTextLine(surface, 0, 0, "abc", 3, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(
        font->DrawTextParagraph(surface, cJNRect(0, 0, 100, 100), "abc", 3, 0, 0, 0, nullptr, nullptr));
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(renderer->ends, 0);
    // Inside a lock the renderer refused, drawing calls fail too.
    font->LockSurfaceForFontUse(surface);
    EXPECT_FALSE(font->DrawTextLine(surface, 0, 0, "abc", 3, 0, 0, nullptr, nullptr));
    font->UnlockSurfaceForFontUse(surface);
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_EQ(renderer->ends, 0);
}

TEST_F(FontDraw, ALockBeginsTheRendererOnceForManyCalls) {
    font->LockSurfaceForFontUse(surface);
    font->LockSurfaceForFontUse(surface);
    font->DrawTextLine(surface, 0, 0, "a", 1, 0, 0, nullptr, nullptr);
    font->DrawTextParagraph(surface, cJNRect(0, 0, 100, 100), "b", 1, 0, 0, 0, nullptr, nullptr);
    font->UnlockSurfaceForFontUse(surface);
    EXPECT_EQ(renderer->begins, 1);
    EXPECT_EQ(renderer->ends, 0);
    font->UnlockSurfaceForFontUse(surface);
    EXPECT_EQ(renderer->ends, 1);
    EXPECT_EQ(renderer->calls.size(), 2u);
    font->UnlockSurfaceForFontUse(surface); // one too many: nothing happens
    EXPECT_EQ(renderer->ends, 1);
}

TEST_F(FontDraw, PaletteModeBlendsFromTheBackgroundInSixteenLevels) {
    font->SetAntialiasing(2);
    font->DrawTextLine(surface, 0, 0, "a", 1, 0xFFFFFFFF, cIKWFont::kNoBackground, nullptr, nullptr);
    EXPECT_EQ(renderer->lastMode, cIKWFontRenderer::kRenderPalette);
    ASSERT_EQ(renderer->palette.size(), 128u);
    EXPECT_EQ(renderer->palette[0], 0xFF000000u); // no background under white: black
    EXPECT_EQ(renderer->palette[8], 0xFF000000u); // levels 0 and 1 are both the background
    EXPECT_EQ(renderer->palette[127], 0xFFFFFFFFu);
    for (uint32 level = 1; level < 15; ++level) {
        const uint32 v = (level - 1) * 255 / 16;
        EXPECT_EQ(renderer->palette[level * 8], 0xFF000000u | v * 0x010101u) << level;
        EXPECT_EQ(renderer->palette[level * 8 + 7], renderer->palette[level * 8]);
    }
    // Black text blends from white, whether the screen's black is 0 or carries an alpha.
    for (const uint32 black : {0xFF000000u, 0u}) {
        font->DrawTextLine(surface, 0, 0, "a", 1, black, cIKWFont::kNoBackground, nullptr, nullptr);
        EXPECT_EQ(renderer->palette[0], 0xFFFFFFFFu) << std::hex << black;
        EXPECT_EQ(renderer->palette[127], black);
    }
}

// Black letters on white in the palette mode without a background colour keep their soft edges on
// both screen formats: the pixels a glyph only partly covers take the greys between.
TEST(FontDrawPixels, BlackPaletteTextWithoutBackgroundBlendsFromWhite) {
    for (const auto type : {cKWBufferColorType::kColorTypeARGB8888, cKWBufferColorType::kColorTypeRGB565}) {
        ScreenType screen(type);
        auto font = MakeFont(Sans(), 16, cIKWFont::kAntialiasPalette);
        auto buffer = MakeBuffer(type, 40, 24);
        buffer->Fill(buffer->ConvertRGBValueToNative(255, 255, 255), nullptr);
        const uint32 black = buffer->ConvertRGBValueToNative(0, 0, 0);
        ASSERT_TRUE(font->DrawTextLine(buffer, 2, 2, "ag", 2, black, cIKWFont::kNoBackground, nullptr, nullptr));
        uint32 inks = 0, greys = 0;
        for (uint32 pixel : PictureOf(buffer).pixels) {
            inks += pixel == 0xFF000000u;
            greys += pixel != 0xFF000000u && pixel != 0xFFFFFFFFu;
        }
        EXPECT_GT(inks, 0u) << type;
        EXPECT_GT(greys, inks / 4) << type;
    }
}

TEST_F(FontDraw, AFifthColourPairDropsTheLeastRecentlyUsedPalette) {
    for (uint32 c : {1u, 2u, 3u, 4u})
        font->SetCurrentPalette(0xFF000000u | c, 0xFF000000u);
    EXPECT_EQ(font->GetPaletteCount(), 4u);
    font->SetCurrentPalette(0xFF000001u, 0xFF000000u); // used again: now the most recent
    font->SetCurrentPalette(0xFF000005u, 0xFF000000u); // drops pair 2
    EXPECT_EQ(font->GetPaletteCount(), 4u);
    const uint32* five = font->GetCurrentPalette();
    font->SetCurrentPalette(0xFF000001u, 0xFF000000u);
    EXPECT_NE(font->GetCurrentPalette(), five); // pair 1 was kept, not made again
    font->SetCurrentPalette(0xFF000005u, 0xFF000000u);
    EXPECT_EQ(font->GetCurrentPalette(), five);
}

TEST(FontDrawPixels, MonochromeTextLandsOnFreeTypesPixels) {
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    auto font = MakeFont(Sans(), 18, 1);
    auto buffer = MakeBuffer(9, 40, 30, 0xFF000000);
    ASSERT_TRUE(font->DrawTextLine(buffer, 3, 2, "g", 1, 0xFFFFFFFF, 0, nullptr, nullptr));
    FT_Face face = font->GetFace();
    ASSERT_EQ(FT_Load_Char(face, 'g', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int32 left = 3 + face->glyph->bitmap_left;
    const int32 top = 2 + font->GetAscent() - face->glyph->bitmap_top;
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x) {
            bool on = false;
            if (x >= left && y >= top && x < left + int32(bitmap.width) && y < top + int32(bitmap.rows)) {
                const uint8 byte = bitmap.buffer[(y - top) * bitmap.pitch + (x - left) / 8];
                on = (byte & (0x80 >> ((x - left) % 8))) != 0;
            }
            ASSERT_EQ(buffer->GetPixel(x, y), on ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
}

} // namespace

namespace {

using namespace fonttest;

// Texts a player's city names and a game's data can hold, each a paragraph in a box narrower than
// it: accents written as combining marks (one, two and three on a letter), tabs, line feeds and a
// carriage return before one, a right-to-left word (drawn in the order it is stored), bytes that are
// not UTF-8, characters the face lacks (drawn as its blank), an invisible zero-width space, and one
// word longer than its box (broken where it reaches the edge). Black on white through the buffer
// renderer, with soft edges.
TEST(FontDrawPixels, OddTextsInNarrowBoxes) {
    ScreenType screen(cKWBufferColorType::kColorTypeARGB8888);
    auto font = MakeFont(Sans(), 12, cIKWFont::kAntialiasBlend);
    auto buffer = MakeBuffer(9, 240, 300, 0xFFFFFFFF);
    const std::string texts[] = {
        "Zoe\xCC\x88 cafe\xCC\x81 n\xCC\x83 a\xCC\x8A\xCC\x81\xCC\xA3",
        "tab\tthen\t\ttwo",
        "one\ntwo\r\nthree",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 ab",
        "bad \xFF\xC3 here \xE2\x82",
        "lacks \xE4\xB8\xAD\xE6\x96\x87| zero\xE2\x80\x8Bwidth",
        "Supercalifragilisticexpialidocious",
    };
    // The right edge of the boxes in grey.
    for (int32 y = 0; y < 300; ++y)
        buffer->SetPixel(124, y, 0xFFC0C0C0);
    int32 top = 2;
    for (const std::string& t : texts) {
        const uint32 n = uint32(t.size());
        const cJNRect box(4, top, 124, top + 80);
        ASSERT_TRUE(font->DrawTextParagraph(buffer, box, t.data(), n, cIKWFont::kAlignLeft, 0xFF000000,
                                            cIKWFont::kNoBackground, nullptr, nullptr));
        top += font->GetLineHeight() * int32(font->CalculateNumberOfLines(t.data(), n, 120)) + 6;
    }
    EXPECT_EQ(CompareWithExpected(PictureOf(buffer), "odd_texts.png"), "");
}

} // namespace
