// The glyph texture manager over fixed-advance fonts and a factory that numbers its bindings:
// glyphs shared by text and font and gone with their last user, strings made into textures only when
// drawn, the least-recently-used trim with its second chance and its 50 ms pace, and the rebuild
// after the device comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "gdriver/interfaces/kw_gdriver.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "ground/auto_ref_count.h"
#include "render/glyphs/glyph_world.h"
#include "render/glyphs/vx9_glyph_texture_manager.h"
#include "render/glyphs/vx9_text_texture.h"
#include "util/text/jn_string.h"

namespace glyphmgrtest {

class GlyphManager : public ::testing::Test {
protected:
    GlyphManager() { manager->Init(); }
    ~GlyphManager() override {
        manager->Shutdown();
        manager = nullptr;
    }
    cJNAutoRefCount<cIVX9GlyphTextureInfo> Glyph(const char* text, uint32 font) {
        cIVX9GlyphTextureInfo* out = nullptr;
        cJNAutoRefCount<cIVX9GlyphTextureInfo> held;
        if (manager->GetGlyphTexture(VX9GlyphAndFontInfo{cJNString(text), font}, &out)) {
            held = out;
            out->Release();
        }
        return held;
    }
    cJNAutoRefCount<cIVX9CachedStringTexture> String(const char* text, uint32 font = 1) {
        cIVX9CachedStringTexture* out = nullptr;
        cJNAutoRefCount<cIVX9CachedStringTexture> held;
        if (manager->GetCachedStringTexture(font, cJNString(text), &out)) {
            held = out;
            out->Release();
        }
        return held;
    }
    void Restore() {
        cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
        message->SetType(kGDMessageDeviceRecreateTextures);
        manager->DoMessage(message);
    }

    glyphtest::GlyphWorld world;
    cJNAutoRefCount<cVX9GlyphTextureManager> manager{new cVX9GlyphTextureManager};
};

TEST_F(GlyphManager, GlyphsAreSharedByTextAndFont) {
    auto a = Glyph("a", 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(Glyph("a", 1).get(), a.get());
    EXPECT_NE(Glyph("a", 2).get(), a.get());
    EXPECT_NE(Glyph("A", 1).get(), a.get());
    EXPECT_FALSE(Glyph("a", 7)) << "no such font";
    EXPECT_EQ(world.fonts.drawn, 3);

    // 6 x 10 pixels in a 8 x 16 texture, drawn at ((8 - 6) / 2 + 1, (16 - 10) / 2 - 1) = (2, 2).
    uint32 w = 0, h = 0;
    a->GetTextureSize(w, h);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(h, 16u);
    a->GetGlyphSize(w, h);
    EXPECT_EQ(w, 6u);
    EXPECT_EQ(h, 10u);
    float uv[4];
    a->GetGlyphTextureCoordinates(uv);
    EXPECT_FLOAT_EQ(uv[0], 2.0f / 8);
    EXPECT_FLOAT_EQ(uv[1], 2.0f / 16);
    EXPECT_FLOAT_EQ(uv[2], 8.0f / 8);
    EXPECT_FLOAT_EQ(uv[3], 12.0f / 16);
    ASSERT_NE(a->GetTextureBinding(), nullptr);
}

TEST_F(GlyphManager, AGlyphGoesWithItsLastUserAndIsRenderedAgainWhenAskedFor) {
    auto first = Glyph("q", 1);
    auto second = Glyph("q", 1);
    EXPECT_EQ(manager->GetGlyphCount(), 1u);
    first = nullptr;
    EXPECT_EQ(manager->GetGlyphCount(), 1u) << "one user left";
    second = nullptr;
    EXPECT_EQ(manager->GetGlyphCount(), 0u);
    EXPECT_EQ(world.factory.live, 0) << "its texture went with it";
    EXPECT_TRUE(Glyph("q", 1));
    EXPECT_EQ(world.fonts.drawn, 2);
}

TEST_F(GlyphManager, AStringBecomesItsCharactersGlyphsLeavingOutThoseThatCannotBeMade) {
    world.fonts.unrenderable = "#";
    VX9GlyphAndFontInfo info{cJNString(""), 1};
    std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>> glyphs;
    manager->StringToGlyphTextureArray(info, cJNString("h\xC3\xA9#h"), glyphs);
    ASSERT_EQ(glyphs.size(), 3u);
    cJNString text;
    glyphs[1]->GetGlyph(text);
    EXPECT_STREQ(text.ToChar(), "\xC3\xA9") << "one character of two bytes";
    EXPECT_EQ(glyphs[0].get(), glyphs[2].get());
    EXPECT_EQ(manager->GetGlyphCount(), 2u);
}

TEST_F(GlyphManager, AStringTextureIsRenderedWhenFirstDrawnAndThenFoundInTheCache) {
    auto hello = String("hello");
    ASSERT_TRUE(hello);
    EXPECT_FALSE(String("hello", 9)) << "no such font";
    EXPECT_EQ(world.fonts.drawn, 0) << "nothing rendered before it is drawn";
    uint32 w = 0, h = 0;
    hello->GetTextureSize(w, h);
    EXPECT_EQ(w, 32u); // CeilPow2(30 + 2)
    EXPECT_EQ(h, 16u);
    const uint32 id = hello->GetTextureId();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(hello->GetTextureId(), id);
    EXPECT_EQ(manager->GetCacheMisses(), 1u);
    EXPECT_EQ(manager->GetBytesUsed(), 32u * 16 * 4);
    EXPECT_EQ(world.fonts.drawn, 1);

    world.fonts.unrenderable = "x";
    EXPECT_EQ(String("xyz")->GetTextureId(), 0u) << "a text that cannot be rendered has no texture";
}

TEST_F(GlyphManager, ATrimFreesATenthOfTheBudgetGivingRecentlyDrawnEntriesASecondChance) {
    // Ten strings of 2 048 bytes ("hello": 32 x 16 texels, 4 bytes each).
    std::vector<cJNAutoRefCount<cIVX9CachedStringTexture>> strings;
    for (int i = 0; i < 10; ++i) {
        strings.push_back(String("hello"));
        strings.back()->GetTextureId();
    }
    ASSERT_EQ(manager->GetBytesUsed(), 20480u);
    manager->SetBudget(16384); // 1.25 times over: the target is 20 480 - 1 638.4 = 18 841
    manager->OnTick(1000);
    EXPECT_EQ(manager->GetEntryCount(), 10u) << "every entry was drawn since the last trim";
    strings[0]->GetTextureId(); // drawn again: to the back, flagged
    manager->OnTick(1050);
    EXPECT_EQ(manager->GetEntryCount(), 10u) << "no trim within 50 ms";
    manager->OnTick(1051);
    EXPECT_EQ(manager->GetEntryCount(), 9u);
    EXPECT_EQ(manager->GetBytesUsed(), 18432u);
    EXPECT_FALSE(manager->IsCached(static_cast<cVX9CachedStringTexture*>(strings[1].get())));
    EXPECT_TRUE(manager->IsCached(static_cast<cVX9CachedStringTexture*>(strings[0].get())));

    // At most a tenth over: down to the budget itself.
    manager->SetBudget(17000);
    manager->OnTick(1200);
    EXPECT_EQ(manager->GetBytesUsed(), 16384u);
    EXPECT_TRUE(manager->IsCached(static_cast<cVX9CachedStringTexture*>(strings[0].get())))
        << "flagged at the last trim, cleared then, not drawn since: still the most recent";

    // A trimmed string is made again when drawn, counting a miss.
    const uint64 misses = manager->GetCacheMisses();
    EXPECT_NE(strings[1]->GetTextureId(), 0u);
    EXPECT_EQ(manager->GetCacheMisses(), misses + 1);
}

TEST_F(GlyphManager, AClockThatWentBackRestartsThePace) {
    auto s = String("abc");
    s->GetTextureId();
    manager->SetBudget(1);
    manager->OnTick(5000);
    manager->OnTick(100); // earlier than the last trim: taken as the last trim
    manager->OnTick(151);
    EXPECT_EQ(manager->GetEntryCount(), 0u);
}

TEST_F(GlyphManager, ACacheWithNoBudgetKeepsOnlyWhatWasDrawnSinceTheLastTrim) {
    // A cache size of 0 (or below) in the settings: nothing is to be kept, not everything.
    std::vector<cJNAutoRefCount<cIVX9CachedStringTexture>> strings;
    for (int i = 0; i < 4; ++i) {
        strings.push_back(String("hello"));
        strings.back()->GetTextureId();
    }
    manager->SetBudget(0);
    manager->OnTick(1000);
    EXPECT_EQ(manager->GetEntryCount(), 4u) << "all drawn since the last trim: a second chance";
    strings[2]->GetTextureId();
    manager->OnTick(1100);
    EXPECT_EQ(manager->GetEntryCount(), 1u);
    EXPECT_TRUE(manager->IsCached(static_cast<cVX9CachedStringTexture*>(strings[2].get())));
    manager->OnTick(1200);
    EXPECT_EQ(manager->GetEntryCount(), 0u);
    EXPECT_EQ(manager->GetBytesUsed(), 0u);
}

// A device that comes back, and a display mode made anew (whose textures the factory made again
// empty), both lose what the textures held: strings are made again and glyphs rendered again. The
// old mode going away alone renders nothing: there is no device to render into.
TEST_F(GlyphManager, AfterTheDeviceComesBackStringsAreMadeAgainAndGlyphsRerendered) {
    const auto announce = [this](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        manager->DoMessage(message.get());
    };
    for (const bool newMode : {false, true}) {
        SCOPED_TRACE(newMode ? "a new display mode" : "the device restored");
        auto glyph = Glyph("m", 1);
        auto narrow = Glyph("", 1); // a texture 2 texels wide: no compressed form exists
        auto texture = [this](const cJNAutoRefCount<cIVX9GlyphTextureInfo>& g) {
            return g->GetTextureBinding() ? world.factory.GetBindingSortValue(g->GetTextureBinding()) : 0u;
        };
        const uint32 before = texture(glyph), narrowBefore = texture(narrow);
        auto s = String("abc");
        const uint32 id = s->GetTextureId();
        if (newMode) {
            const auto entries = manager->GetEntryCount();
            ASSERT_NE(entries, 0u);
            announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
            EXPECT_EQ(texture(glyph), before);
            EXPECT_EQ(manager->GetEntryCount(), entries);
            announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
        } else {
            Restore();
        }
        EXPECT_EQ(manager->GetEntryCount(), 0u);
        EXPECT_EQ(manager->GetBytesUsed(), 0u);
        EXPECT_NE(texture(glyph), before);
        EXPECT_NE(texture(glyph), 0u);
        EXPECT_NE(texture(narrow), narrowBefore);
        EXPECT_NE(texture(narrow), 0u) << "re-rendered as it was made, not lost";
        const uint64 misses = manager->GetCacheMisses();
        EXPECT_NE(s->GetTextureId(), id);
        EXPECT_EQ(manager->GetCacheMisses(), misses + 1);
    }
}

TEST_F(GlyphManager, ShutdownLetsGoOfTheTableWhileUsersKeepTheirGlyphs) {
    auto kept = Glyph("k", 2);
    manager->Shutdown();
    EXPECT_EQ(manager->GetGlyphCount(), 0u);
    uint32 w = 0, h = 0;
    kept->GetGlyphSize(w, h);
    EXPECT_EQ(w, 8u);
    EXPECT_NE(kept->GetTextureBinding(), nullptr);
    kept = nullptr;
    EXPECT_EQ(world.factory.live, 0);
    manager->Init();
}

// A user that draws its string after the manager was shut down must not tie the two together for good.
TEST_F(GlyphManager, AStringDrawnAfterShutdownLeavesNothingBehind) {
    auto s = String("late");
    manager->Shutdown();
    s->GetTextureId();
    auto g = Glyph("q", 1);
    s = nullptr;
    g = nullptr;
    manager = nullptr;
    EXPECT_EQ(world.factory.live, 0);
    manager = new cVX9GlyphTextureManager;
    manager->Init();
}

TEST_F(GlyphManager, EmptyBrokenAndOverlongTextsGiveWhatCanBeMadeAndNothingElse) {
    VX9GlyphAndFontInfo info{cJNString(""), 1};
    std::vector<cJNAutoRefCount<cIVX9GlyphTextureInfo>> glyphs;
    // A lead byte cut off at the end, stray continuation bytes and bytes that never start a
    // character each still give at most one glyph per byte and never read past the text.
    const struct {
        const char* text;
        size_t most;
    } texts[] = {{"", 0}, {"ab\xE2", 3}, {"\xE2\x82", 2}, {"\x80\x80\x80", 3}, {"\xFF\xFEz", 3}, {"\xF0\x9F\x98", 3}};
    for (const auto& t : texts) {
        manager->StringToGlyphTextureArray(info, cJNString(t.text), glyphs);
        EXPECT_LE(glyphs.size(), t.most) << t.text;
        if (t.most == 0)
            EXPECT_TRUE(glyphs.empty());
        for (const auto& g : glyphs)
            EXPECT_NE(g->GetTextureBinding(), nullptr);
    }
    glyphs.clear();

    // An empty string draws as an empty texture; one wider than a texture can be is refused
    // outright, and a long one that fits is made and counted at its size.
    auto empty = String("");
    ASSERT_TRUE(empty);
    uint32 w = 0, h = 0;
    empty->GetTextureSize(w, h);
    EXPECT_EQ(w, 2u);
    EXPECT_NE(empty->GetTextureId(), 0u);
    EXPECT_FALSE(String(std::string(4000, 'w').c_str())) << "24000 pixels wide";
    auto wide = String(std::string(2000, 'w').c_str());
    ASSERT_TRUE(wide);
    wide->GetTextureSize(w, h);
    EXPECT_EQ(w, 16384u);
    EXPECT_NE(wide->GetTextureId(), 0u);
    EXPECT_EQ(manager->GetBytesUsed(), 2u * 16 * 4 + 16384u * 16 * 4);
}

TEST(TextTexture, CompressedTextNeedsSidesThatAreMultiplesOfFour) {
    glyphtest::GlyphWorld world;
    cY3DTextureBinding* binding = nullptr;
    VX9TextTexture shape;
    // An empty text: 0 x 10 in a 2 x 16 texture.
    EXPECT_FALSE(VX9CreateTextureFromText(1, "", 0, true, &binding, &shape));
    EXPECT_EQ(binding, nullptr);
    ASSERT_TRUE(VX9CreateTextureFromText(1, "", 0, false, &binding, &shape));
    EXPECT_EQ(shape.width, 2u);
    binding->Release();
    ASSERT_TRUE(VX9CreateTextureFromText(1, "abcd", 4, true, &binding, &shape));
    EXPECT_EQ(world.factory.lastFormat, uint32(kGDTexFormatDXT3));
    binding->Release();
}

} // namespace glyphmgrtest
