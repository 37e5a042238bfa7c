// The glyph texture records: the order of glyph-and-font keys (text first, case-sensitive and
// byte by byte, then the font value unsigned), and the sizes and glyph the texture records answer.
#include <gtest/gtest.h>

#include <map>

#include "ground/auto_ref_count.h"
#include "render/glyphs/vx9_glyph_texture_records.h"

TEST(GlyphTextureRecords, KeysOrderByTextThenFont) {
    using K = VX9GlyphAndFontInfo;
    // Each key is below the next.
    const K ordered[] = {{"A", 0xFFFFFFFFu}, {"B", 0}, {"a", 0}, {"a", 1}, {"a", 0x80000000u}, {"ab", 0},
                         {"\xC3\xA9", 0}};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
    EXPECT_FALSE(ordered[2] < ordered[2]);
    // As map keys: the same text in another font is another glyph.
    std::map<K, int> table;
    table[{"x", 1}] = 1;
    table[{"x", 2}] = 2;
    table[{"x", 1}] = 3;
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ((table[{"x", 1}]), 3);
}

TEST(GlyphTextureRecords, TextureRecordsAnswerTheirFields) {
    cJNAutoRefCount<cVX9GlyphTextureInfo> glyph(new cVX9GlyphTextureInfo);
    glyph->glyph = cJNString("Wg");
    glyph->textureWidth = 64;
    glyph->textureHeight = 65535;
    glyph->glyphWidth = 9;
    glyph->glyphHeight = 14;
    uint32 w = 0, h = 0;
    glyph->GetTextureSize(w, h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 65535u);
    glyph->GetGlyphSize(w, h);
    EXPECT_EQ(w, 9u);
    EXPECT_EQ(h, 14u);
    cJNString text("old text");
    glyph->GetGlyph(text);
    EXPECT_STREQ(text.ToChar(), "Wg");
    EXPECT_EQ(glyph->GetTextureBinding(), nullptr);
    void* face = nullptr;
    EXPECT_FALSE(glyph->QueryInterface(0x12345678, &face));
    EXPECT_EQ(face, nullptr);

    cJNAutoRefCount<cVX9CachedStringTexture> string(new cVX9CachedStringTexture);
    string->width = 300;
    string->height = 20;
    string->textureId = 7;
    string->GetTextureSize(w, h);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 20u);
    EXPECT_EQ(string->GetTextureId(), 7u);
}
