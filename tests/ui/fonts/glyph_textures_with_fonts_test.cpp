// The renderer's glyph and string textures made with a real font: a glyph's texture holds exactly
// the texels the model library's text texture of the same character holds, and a string texture's
// size is the text's placement in a power-of-two texture.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "model3d/textures/y3d_texture_from_text.h"
#include "render/glyphs/vx9_font_text_rasterizer.h"
#include "render/glyphs/vx9_glyph_texture_manager.h"
#include "render/texture_binding_fakes.h"
#include "ui/fonts/font_fixture.h"
#include "util/text/jn_string.h"

namespace glyphfonttest {

using namespace fonttest;

class Binding final : public rendertest::SelfDeletingBinding<Binding> {
public:
    explicit Binding(std::vector<uint8> t) : texels(std::move(t)) {}
    std::vector<uint8> texels;
};

// Keeps a copy of each 32-bit image it binds.
class CopyingFactory final : public cIY3DTextureBindingFactory {
public:
    CopyingFactory() { QP::spTextureBindingFactory = this; }
    ~CopyingFactory() { QP::spTextureBindingFactory = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding**) override { return false; }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 1; }
    bool GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) override {
        const size_t bytes = size_t(image->rowLength) * image->height * 4;
        last = image->width;
        *out = new Binding(std::vector<uint8>(image->pixels[0], image->pixels[0] + bytes));
        return true;
    }
    uint32 last = 0;
};

cIKWFont* gFont = nullptr;

cIKWFont* FontSeven(uint32 id) {
    return id == 7 ? gFont : nullptr;
}

class GlyphTexturesWithFonts : public ::testing::Test {
protected:
    GlyphTexturesWithFonts() : screen(cKWBufferColorType::kColorTypeARGB8888) {
        cKWFramework::sSetFrameWork(fw);
        fw->AddSystemService(gs);
        font = MakeFont(Sans(), 14, cIKWFont::kAntialiasPalette);
        gFont = font;
        VX9SetTextRasterizer(&rasterizer);
        manager->Init();
    }
    ~GlyphTexturesWithFonts() override {
        manager->Shutdown();
        manager = nullptr;
        VX9SetTextRasterizer(nullptr);
        gFont = nullptr;
        fw->RemoveSystemService(gs);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        JNDropServiceCaches();
    }

    ScreenType screen;
    cKWFramework* fw = new cKWFramework;
    cJNAutoRefCount<cKWGraphicSystem> gs{new cKWGraphicSystem};
    CopyingFactory factory;
    cJNAutoRefCount<cKWFont> font;
    cVX9FontTextRasterizer rasterizer{&FontSeven};
    cJNAutoRefCount<cVX9GlyphTextureManager> manager{new cVX9GlyphTextureManager};
};

TEST_F(GlyphTexturesWithFonts, AGlyphHoldsTheTexelsOfTheTextTextureOfItsCharacter) {
    cIVX9GlyphTextureInfo* glyph = nullptr;
    ASSERT_TRUE(manager->GetGlyphTexture(VX9GlyphAndFontInfo{cJNString("W"), 7}, &glyph));
    const std::vector<uint8> texels = static_cast<Binding*>(glyph->GetTextureBinding())->texels;
    uint32 w = 0, h = 0;
    glyph->GetTextureSize(w, h);
    glyph->Release();
    EXPECT_EQ(font->GetAntialiasing(), cIKWFont::kAntialiasPalette) << "the font's own setting comes back";

    cY3DTextureBinding* reference = nullptr;
    cJNPoint size(0, 0);
    ASSERT_TRUE(nY3D::CreateTextureFromText("W", &reference, font, &size, nullptr, false));
    EXPECT_EQ(cJNPoint(int32(w), int32(h)), size);
    EXPECT_EQ(texels, static_cast<Binding*>(reference)->texels);
    uint32 solid = 0;
    for (size_t i = 3; i < texels.size(); i += 4)
        solid += texels[i] >= 0xF0;
    EXPECT_GT(solid, 10u) << "the letter is there";
    reference->Release();

    cIVX9GlyphTextureInfo* none = nullptr;
    EXPECT_FALSE(manager->GetGlyphTexture(VX9GlyphAndFontInfo{cJNString("W"), 8}, &none)) << "no font 8";
}

TEST_F(GlyphTexturesWithFonts, AStringTextureIsTheTextPlacedInAPowerOfTwoTexture) {
    cIVX9CachedStringTexture* string = nullptr;
    ASSERT_TRUE(manager->GetCachedStringTexture(7, cJNString("Elm Street"), &string));
    const nY3D::cY3DTextPlacement p =
        nY3D::PlaceTextInTexture(font->GetStringWidth("Elm Street", 10), int32(font->CharHeight("Elm Street", 10)));
    uint32 w = 0, h = 0;
    string->GetTextureSize(w, h);
    EXPECT_EQ(w, p.width);
    EXPECT_EQ(h, p.height);
    EXPECT_NE(string->GetTextureId(), 0u);
    EXPECT_EQ(factory.last, p.width);
    string->Release();
}

} // namespace glyphfonttest
