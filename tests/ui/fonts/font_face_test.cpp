#include <gtest/gtest.h>

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ui/fonts/font_fixture.h"

namespace {

using namespace fonttest;

TEST(FontFace, MetricsComeFromTheFaceBoxAtEverySize) {
    for (uint32 size : {10u, 16u, 31u}) {
        auto font = MakeFont(Sans(), size);
        ASSERT_TRUE(font->IsInitialized());
        cJNString name;
        font->GetName(name);
        EXPECT_EQ(name.str(), "DejaVu Sans");
        EXPECT_EQ(font->GetType(), cIKWFont::kPitchProportional);
        FT_Face face = font->GetFace();
        const FT_Long top = FT_MulFix(face->bbox.yMax, face->size->metrics.y_scale);
        const FT_Long bottom = FT_MulFix(face->bbox.yMin, face->size->metrics.y_scale);
        EXPECT_EQ(font->GetAscent(), top / 64) << size;
        EXPECT_EQ(font->GetCellHeight(), uint32((top - bottom) / 64 - 1)) << size;
        EXPECT_EQ(font->GetLineHeight(), int32(font->GetCellHeight()));
        font->SetSpacingAdjustment(1, 3);
        EXPECT_EQ(font->GetLineHeight(), int32(font->GetCellHeight()) + 3);
        EXPECT_EQ(font->GetSizeAboveBaseline(), font->GetAscent() + 3);
        EXPECT_EQ(font->GetSizeBelowBaseline(), int32(font->GetCellHeight()) - font->GetAscent());
    }
    EXPECT_EQ(MakeFont(Mono(), 12)->GetType(), cIKWFont::kPitchFixed);
    EXPECT_EQ(MakeFont(DejaVu("DejaVuSans-Bold.ttf"), 12)->GetStyle(), cIKWFont::kStyleBold);
}

TEST(FontFace, AFontThatCannotOpenStaysUninitialisedAndMeasuresNothing) {
    for (const std::string& path :
         {std::string("/nonexistent/font.ttf"), std::string("/etc/hostname"), std::string()}) {
        auto font = MakeFont(path, 12);
        EXPECT_FALSE(font->IsInitialized()) << path;
        EXPECT_EQ(font->GetStringWidth("abc", 3), 0);
        EXPECT_EQ(font->CalculateWordsToFitInWidth("abc def", 7, 100, nullptr, cIKWFont::kWrapNothing), 0u);
        EXPECT_FALSE(font->DrawTextLine(nullptr, 0, 0, "abc", 3, 0, 0, nullptr, nullptr));
    }
}

TEST(FontFace, TheSizeIsFixedOnceAGlyphIsCachedUntilTheScaleEmptiesTheCaches) {
    auto font = MakeFont(Sans(), 12);
    EXPECT_TRUE(font->SetSize(14));
    EXPECT_EQ(font->GetSize(), 14u);
    EXPECT_FALSE(font->SetSize(0));
    font->GetStringWidth("x", 1);
    EXPECT_FALSE(font->SetSize(16));
    EXPECT_EQ(font->GetSize(), 14u);
    EXPECT_TRUE(font->SetScaling(1.0f, 1.0f)); // unchanged: the caches stay
    EXPECT_FALSE(font->SetSize(16));
    EXPECT_TRUE(font->SetScaling(2.0f, 1.0f));
    EXPECT_TRUE(font->SetSize(16));
    EXPECT_EQ(font->GetSize(), 16u);
    EXPECT_TRUE(font->SetSize(5000));
    EXPECT_EQ(font->GetSize(), cKWFont::kMaxSize);
}

TEST(FontFace, SettingsAreClampedAndModeZeroIsIgnored) {
    auto font = MakeFont(Sans(), 12, 3);
    EXPECT_FALSE(font->SetAntialiasing(0));
    EXPECT_EQ(font->GetAntialiasing(), 3);
    font->SetAntialiasingGammaCorrection(50.0f);
    EXPECT_EQ(font->GetAntialiasingGammaCorrection(), 10.0f);
    font->SetAntialiasingSharpness(-3.0f);
    EXPECT_EQ(font->GetAntialiasingSharpness(), -1.0f);
    EXPECT_FALSE(font->SetAntialiasingSharpness(std::numeric_limits<float>::quiet_NaN()));
    float x = 0, y = 0;
    font->SetScaling(0.0f, 5000.0f);
    font->GetScaling(x, y);
    EXPECT_EQ(x, 0.01f);
    EXPECT_EQ(y, 1000.0f);
    font->SetAdvanceScaling(20.0f, 3.0f);
    font->GetAdvanceScaling(x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_TRUE(font->SetStyle(cIKWFont::kStyleBold | cIKWFont::kStyleUnderline, true));
    EXPECT_EQ(font->GetStyle(), cIKWFont::kStyleUnderline); // bold belongs to the face file
}

TEST(FontFace, TheAntialiasingTableFollowsGammaAndSharpness) {
    auto font = MakeFont(Sans(), 12, 3);
    const std::vector<uint8>& table = font->GetAntialiasingTable();
    ASSERT_EQ(table.size(), 256u); // the default gamma 1.25
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[128], 107);
    EXPECT_EQ(table[255], 255);
    font->SetAntialiasingGammaCorrection(1.0f);
    EXPECT_TRUE(font->GetAntialiasingTable().empty());
    font->SetAntialiasingSharpness(-1.0f);
    ASSERT_EQ(font->GetAntialiasingTable().size(), 256u);
    for (uint32 i = 0; i < 256; ++i)
        EXPECT_EQ(font->GetAntialiasingTable()[i], 127) << i;
    font->SetAntialiasingSharpness(0.5f);
    EXPECT_LT(font->GetAntialiasingTable()[64], 64); // steeper around the middle
    EXPECT_GT(font->GetAntialiasingTable()[192], 192);
}

TEST(FontFace, AntialiasingEntriesPastTheCoverageRangeSaturate) {
    // Gamma and a steep curve can push a coverage past the ends of the curve: such an entry is
    // full or empty coverage, never the low bits of a number outside 0 to 255.
    auto font = MakeFont(Sans(), 12, 3);
    struct Case {
        float gamma, sharpness;
        uint32 coverage;
        uint8 entry;
    };
    for (const Case& c : {Case{1.25f, 1.0f, 128, 0}, Case{1.25f, 1.0f, 137, 0}, Case{0.5f, 1.0f, 100, 255},
                          Case{0.5f, 1.0f, 127, 255}, Case{1.25f, 1.0f, 255, 255}, Case{1.25f, 1.0f, 0, 0}}) {
        font->SetAntialiasingGammaCorrection(c.gamma);
        font->SetAntialiasingSharpness(c.sharpness);
        ASSERT_EQ(font->GetAntialiasingTable().size(), 256u);
        EXPECT_EQ(font->GetAntialiasingTable()[c.coverage], c.entry)
            << "gamma " << c.gamma << ", sharpness " << c.sharpness << ", coverage " << c.coverage;
    }
}

TEST(FontFace, GlyphImagesAreFreeTypesAfterTheTable) {
    auto font = MakeFont(Sans(), 20, 3);
    font->SetAntialiasingGammaCorrection(1.0f);
    const cKWFont::CachedBitmapDataDetail* g = font->GetCharData('g');
    ASSERT_NE(g, nullptr);
    FT_Face face = font->GetFace();
    ASSERT_EQ(FT_Load_Char(face, 'g', FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    ASSERT_EQ(uint32(g->cell.Width()), bitmap.width);
    ASSERT_EQ(uint32(g->cell.Height()), bitmap.rows);
    EXPECT_EQ(g->xOffset, face->glyph->bitmap_left);
    EXPECT_EQ(g->yOffset, font->GetAscent() - face->glyph->bitmap_top);
    EXPECT_EQ(g->advance, face->glyph->advance.x >> 6);
    cKWFont::CachedBitmapData* cache = font->GetAppropriateCachedBitmapData();
    for (uint32 y = 0; y < bitmap.rows; ++y)
        for (uint32 x = 0; x < bitmap.width; ++x)
            ASSERT_EQ(cache->Data()[y * cache->stride + g->cell.left + x],
                      bitmap.buffer[y * bitmap.pitch + x]);
}

TEST(FontFace, EachAntialiasingModeKeepsItsOwnCache) {
    auto font = MakeFont(Sans(), 14, 1);
    font->GetStringWidth("ab", 2);
    cKWFont::CachedBitmapData* mono = font->GetAppropriateCachedBitmapData();
    EXPECT_EQ(mono->glyphs.size(), 2u);
    font->SetAntialiasing(3);
    cKWFont::CachedBitmapData* smooth = font->GetAppropriateCachedBitmapData();
    EXPECT_NE(smooth, mono);
    EXPECT_TRUE(smooth->glyphs.empty());
    font->GetStringWidth("c", 1);
    font->SetAntialiasing(1);
    EXPECT_EQ(font->GetAppropriateCachedBitmapData()->glyphs.size(), 2u);
    // Monochrome images hold only 0 and 255.
    const auto* a = font->GetCharData('a');
    for (int32 y = 0; y < a->cell.Height(); ++y)
        for (int32 x = a->cell.left; x < a->cell.right; ++x) {
            const uint8 c = mono->Data()[y * mono->stride + x];
            EXPECT_TRUE(c == 0 || c == 255);
        }
}

TEST(FontFace, MissingCharactersBorrowTheSpaceAndTooLargeGlyphsBecomeHollowSquares) {
    auto font = MakeFont(Sans(), 16);
    // U+4E00 is not in DejaVu Sans: it is drawn with the space's glyph and advance.
    EXPECT_EQ(FT_Get_Char_Index(font->GetFace(), 0x4E00), 0u);
    const auto* missing = font->GetCharData(0x4E00);
    const auto* space = font->GetCharData(' ');
    EXPECT_EQ(missing->advance, space->advance);
    EXPECT_EQ(missing->cell.Width(), space->cell.Width());
    EXPECT_EQ(missing->yOffset, space->yOffset);
    // Zero-width characters never advance.
    EXPECT_EQ(font->GetCharData(0x200B)->advance, 0);
    EXPECT_EQ(font->GetCharData(0xFEFF)->advance, 0);
    // A transform that would make a glyph image of gigabytes: a hollow square of half a cell.
    auto huge = MakeFont(Sans(), 100);
    huge->SetScaling(100.0f, 1.0f);
    const auto* w = huge->GetCharData('W');
    const int32 half = int32(huge->GetCellHeight() / 2);
    ASSERT_EQ(w->cell.Width(), half);
    ASSERT_EQ(w->cell.Height(), half);
    EXPECT_EQ(w->advance, half);
    cKWFont::CachedBitmapData* cache = huge->GetAppropriateCachedBitmapData();
    EXPECT_EQ(cache->Data()[0 * cache->stride + w->cell.left + 5], 255);        // top edge
    EXPECT_EQ(cache->Data()[5 * cache->stride + w->cell.left + 5], 0);          // inside
    EXPECT_EQ(cache->Data()[5 * cache->stride + w->cell.left + half - 1], 255); // right edge
}

TEST(FontFace, AStripPastItsGrowthBudgetStillGrowsAFewTimesAndKeepsItsGlyphs) {
    // A large font and a text of many different letters: once the strip held its growth budget it
    // grew by one glyph at a time, copying the whole strip for every new glyph (a minute and a half
    // for 1500 letters at 300 pixels).
    auto font = MakeFont(Sans(), 200);
    cKWFont::CachedBitmapData* cache = font->GetAppropriateCachedBitmapData();
    const auto* first = font->GetCharData('A');
    ASSERT_GT(first->cell.Width(), 0);
    const cJNRect firstCell = first->cell;
    std::vector<uint8> firstImage;
    for (int32 y = firstCell.top; y < firstCell.bottom; ++y)
        for (int32 x = firstCell.left; x < firstCell.right; ++x)
            firstImage.push_back(cache->Data()[size_t(y) * cache->stride + size_t(x)]);
    const auto bytes = [&] { return uint64(cache->width) * (uint64(cache->height) + 4); };
    uint32 growthsPastBudget = 0, loadedPastBudget = 0, width = cache->width;
    for (uint32 code = 0x21; code < 0x3000 && bytes() < 2 * cKWFont::kStripGrowthBudget; ++code) {
        const bool past = bytes() > cKWFont::kStripGrowthBudget;
        ASSERT_NE(font->GetCharData(code), nullptr);
        if (past && cache->width != width)
            ++growthsPastBudget;
        if (past)
            ++loadedPastBudget;
        width = cache->width;
    }
    ASSERT_GE(bytes(), 2 * cKWFont::kStripGrowthBudget) << "the face has too few glyphs for this check";
    EXPECT_GT(loadedPastBudget, 100u);
    EXPECT_LE(growthsPastBudget, 8u) << loadedPastBudget << " glyphs loaded past the budget";
    // Every growth kept what was cached.
    size_t i = 0;
    for (int32 y = firstCell.top; y < firstCell.bottom; ++y)
        for (int32 x = firstCell.left; x < firstCell.right; ++x, ++i)
            ASSERT_EQ(cache->Data()[size_t(y) * cache->stride + size_t(x)], firstImage[i]) << x << "," << y;
}

TEST(FontFace, UnderlinedGlyphsCoverTheirAdvanceAndBearingWithTheLineBelowTheBaseline) {
    auto plain = MakeFont(Sans(), 20, 1);
    const auto* bare = plain->GetCharData('i');
    ASSERT_LT(bare->cell.Width(), bare->advance); // 'i' is narrower than its advance
    ASSERT_GT(bare->xOffset, 0);
    auto font = MakeFont(Sans(), 20, 1, cIKWFont::kStyleUnderline);
    const auto* i = font->GetCharData('i');
    EXPECT_EQ(i->cell.Width(), i->advance + bare->xOffset); // the line starts at the pen
    EXPECT_EQ(i->xOffset, 0);
    // The glyph's image sits at its bearing inside the wider cell.
    cKWFont::CachedBitmapData* plainCache = plain->GetAppropriateCachedBitmapData();
    cKWFont::CachedBitmapData* lined = font->GetAppropriateCachedBitmapData();
    for (int32 y = 0; y < bare->cell.Height(); ++y)
        for (int32 x = 0; x < bare->cell.Width(); ++x)
            ASSERT_EQ(lined->Data()[y * lined->stride + i->cell.left + bare->xOffset + x],
                      plainCache->Data()[y * plainCache->stride + bare->cell.left + x]);
    const uint32 t = cKWFont::GetUnderlineThickness(20);
    EXPECT_EQ(t, 2u);
    const int32 first = font->GetAscent() - i->yOffset + int32(t);
    cKWFont::CachedBitmapData* cache = font->GetAppropriateCachedBitmapData();
    for (int32 row = first; row < first + int32(t); ++row)
        for (int32 x = i->cell.left; x < i->cell.right; ++x)
            ASSERT_EQ(cache->Data()[row * cache->stride + x], 255) << row << "," << x;
    // A space has no image but gets its line too.
    const auto* blank = font->GetCharData(' ');
    EXPECT_GE(blank->cell.Width(), blank->advance);
    EXPECT_EQ(blank->cell.bottom, font->GetAscent() - blank->yOffset + 2 * int32(t));
    // Thicknesses by size.
    EXPECT_EQ(cKWFont::GetUnderlineThickness(15), 1u);
    EXPECT_EQ(cKWFont::GetUnderlineThickness(36), 4u);
    EXPECT_EQ(cKWFont::GetStrikeoutThickness(23), 1u);
    EXPECT_EQ(cKWFont::GetStrikeoutThickness(71), 3u);
}

TEST(FontFace, TurningTheLinesOnOrOffAfterDrawingRedrawsEveryGlyphWithThem) {
    // The lines are part of the cached images: a glyph cached before the change kept its old form,
    // so a word measured before underlining was drawn half underlined.
    auto plain = MakeFont(Sans(), 20, 1);
    const cKWFont::CachedBitmapDataDetail bare = *plain->GetCharData('i');
    auto lined = MakeFont(Sans(), 20, 1, cIKWFont::kStyleUnderline);
    const cKWFont::CachedBitmapDataDetail underlined = *lined->GetCharData('i');
    ASSERT_NE(bare.cell.Width(), underlined.cell.Width());

    auto font = MakeFont(Sans(), 20, 1);
    const std::string text = "ii";
    auto buffer = MakeBuffer(9, 60, 40);
    ASSERT_TRUE(font->DrawTextLine(buffer, 0, 0, text.data(), 2, 0xFFFFFFFF, 0, nullptr, nullptr));
    EXPECT_EQ(font->GetCharData('i')->cell.Width(), bare.cell.Width());
    ASSERT_TRUE(font->SetStyle(cIKWFont::kStyleUnderline, true));
    EXPECT_EQ(font->GetCharData('i')->cell.Width(), underlined.cell.Width());
    EXPECT_EQ(font->GetCharData('i')->cell.Height(), underlined.cell.Height());
    ASSERT_TRUE(font->SetStyle(cIKWFont::kStyleUnderline, false));
    EXPECT_EQ(font->GetCharData('i')->cell.Width(), bare.cell.Width());
    EXPECT_EQ(font->GetCharData('i')->xOffset, bare.xOffset);
    // Strike-out alone is a change of the images too; shadow is not.
    font->GetCharData('i');
    ASSERT_TRUE(font->SetStyle(cIKWFont::kStyleStrikeout, true));
    EXPECT_EQ(font->GetCharData('i')->cell.Width(), underlined.cell.Width());
    const uint32 held = uint32(font->GetAppropriateCachedBitmapData()->glyphs.size());
    ASSERT_TRUE(font->SetStyle(cIKWFont::kStyleShadow, true));
    EXPECT_EQ(font->GetAppropriateCachedBitmapData()->glyphs.size(), held);
}

TEST(FontFace, CodePagesAndEncodingsAreAnsweredFromTheFace) {
    auto font = MakeFont(Sans(), 12);
    EXPECT_TRUE(font->IsCodePageAvailable(8));
    EXPECT_TRUE(font->IsCodePageAvailable(1251));  // Cyrillic
    EXPECT_TRUE(font->IsCodePageAvailable(1253));  // Greek
    EXPECT_FALSE(font->IsCodePageAvailable(932));  // no kana
    EXPECT_TRUE(font->IsCodePageAvailable(12345)); // no test characters
    EXPECT_TRUE(font->IsCharEncodingAvailable(2));
    EXPECT_FALSE(font->IsCharEncodingAvailable(4));
    EXPECT_FALSE(font->IsCharEncodingAvailable(99));
    EXPECT_EQ(font->GetFace()->charmap->encoding, FT_ENCODING_UNICODE); // selected again
    cKWFont closed;
    EXPECT_FALSE(closed.IsCharEncodingAvailable(2));
}

} // namespace
