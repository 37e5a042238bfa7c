// Text textures made with a real font: the texture's power-of-two sides and the text's place in
// it, the clear border, white text carried by the alpha, the compressed form, the font's
// antialiasing left as it was, and what happens without a font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/jn_service_accessors.h"
#include "framework/core/kw_framework.h"
#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "model3d/textures/y3d_texture_from_text.h"
#include "ui/fonts/font_fixture.h"

namespace {

using namespace fonttest;

class Binding final : public cY3DTextureBinding {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 refs = 0;
};

// Keeps a copy of the one image it is asked to bind.
class CapturingFactory final : public cIY3DTextureBindingFactory {
public:
    CapturingFactory() { QP::spTextureBindingFactory = this; }
    ~CapturingFactory() { QP::spTextureBindingFactory = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding**) override { return false; }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding*) const override { return 0; }
    bool GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) override {
        info = *image;
        const bool dxt = image->format == kGDTexFormatDXT3;
        const size_t bytes = dxt ? size_t(image->width) * image->height : size_t(image->rowLength) * image->height * 4;
        texels.assign(image->pixels[0], image->pixels[0] + bytes);
        binding.AddRef();
        *out = &binding;
        return true;
    }
    uint32 Texel(uint32 x, uint32 y) const {
        uint32 v;
        std::memcpy(&v, texels.data() + (size_t(y) * info.rowLength + x) * 4, 4);
        return v;
    }
    cY3DTextureBufferInfo info;
    std::vector<uint8> texels;
    Binding binding;
};

class TextTexture : public ::testing::Test {
protected:
    TextTexture() : screen(cKWBufferColorType::kColorTypeARGB8888) {
        cKWFramework::sSetFrameWork(fw);
        fw->AddSystemService(gs);
        font = MakeFont(Sans(), 14, cIKWFont::kAntialiasPalette);
    }
    ~TextTexture() override {
        fw->RemoveSystemService(gs);
        cKWFramework::sSetFrameWork(nullptr);
        delete fw;
        JNDropServiceCaches();
    }

    ScreenType screen;
    cKWFramework* fw = new cKWFramework;
    cJNAutoRefCount<cKWGraphicSystem> gs{new cKWGraphicSystem};
    CapturingFactory factory;
    cJNAutoRefCount<cKWFont> font;
};

TEST(TextTexturePlacement, SidesArePowersOfTwoWithRoomForTheBorder) {
    struct Case {
        int32 w, h;
        uint32 width, height;
        int32 x, y;
    };
    for (const Case& c : {Case{61, 14, 64, 16, 2, 0}, Case{62, 14, 64, 16, 2, 0}, Case{63, 14, 128, 16, 33, 0},
                          Case{0, 0, 2, 2, 2, 0}, Case{5, 30, 8, 32, 2, 0}}) {
        const nY3D::cY3DTextPlacement p = nY3D::PlaceTextInTexture(c.w, c.h);
        EXPECT_EQ(p.width, c.width) << c.w;
        EXPECT_EQ(p.height, c.height) << c.h;
        EXPECT_EQ(p.x, c.x) << c.w;
        EXPECT_EQ(p.y, c.y) << c.h;
    }
}

TEST_F(TextTexture, WhiteTextInAClearBorderedPowerOfTwoTexture) {
    const char* text = "Elm Street";
    cY3DTextureBinding* binding = nullptr;
    cJNPoint size(0, 0);
    cY3DRect2D rect;
    ASSERT_TRUE(nY3D::CreateTextureFromText(text, &binding, font, &size, &rect, false));
    EXPECT_EQ(binding, &factory.binding);
    binding->Release();
    EXPECT_EQ(font->GetAntialiasing(), cIKWFont::kAntialiasPalette) << "the font's own setting comes back";

    const int32 w = font->GetStringWidth(text, 10);
    const int32 h = int32(font->CharHeight(text, 10));
    const nY3D::cY3DTextPlacement p = nY3D::PlaceTextInTexture(w, h);
    EXPECT_EQ(size, cJNPoint(int32(p.width), int32(p.height)));
    EXPECT_FLOAT_EQ(rect.first.x, float(p.x + w));
    EXPECT_FLOAT_EQ(rect.second.y, float(p.y));
    ASSERT_EQ(factory.info.width, p.width);
    ASSERT_EQ(factory.info.height, p.height);
    EXPECT_EQ(factory.info.format, uint32(kGDTexFormatBGRA));

    uint32 solid = 0;
    for (uint32 y = 0; y < p.height; ++y)
        for (uint32 x = 0; x < p.width; ++x) {
            const uint32 t = factory.Texel(x, y);
            if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1)
                EXPECT_EQ(t >> 24, 0u) << "border texel " << x << "," << y;
            // White blended over clear black: every channel carries the coverage.
            const uint32 a = t >> 24;
            EXPECT_EQ(t, a * 0x01010101u) << x << "," << y;
            solid += a >= 0xF0;
        }
    EXPECT_GT(solid, 40u) << "the letters are there";
}

TEST_F(TextTexture, TheCompressedFormKeepsOnlyTheAlpha) {
    cY3DTextureBinding* binding = nullptr;
    ASSERT_TRUE(nY3D::CreateTextureFromText("Oak", &binding, font, nullptr, nullptr, true));
    binding->Release();
    EXPECT_EQ(factory.info.format, uint32(kGDTexFormatDXT3));
    ASSERT_EQ(factory.texels.size(), size_t(factory.info.width) * factory.info.height);
    bool someAlpha = false;
    for (size_t b = 0; b < factory.texels.size(); b += 16) {
        EXPECT_EQ(load_le16(factory.texels.data() + b + 10), 0xFFFF) << "every block is white";
        for (int i = 0; i < 8; ++i)
            someAlpha = someAlpha || factory.texels[b + i] != 0;
    }
    EXPECT_TRUE(someAlpha);
}

TEST_F(TextTexture, NoFontNoTexture) {
    cY3DTextureBinding* binding = reinterpret_cast<cY3DTextureBinding*>(1);
    cJNPoint size(7, 7);
    EXPECT_FALSE(nY3D::CreateTextureFromText("Oak", &binding, nullptr, &size, nullptr, false));
    EXPECT_EQ(binding, nullptr);
    EXPECT_EQ(size, cJNPoint(7, 7)) << "nothing was measured";
    EXPECT_FALSE(nY3D::CreateTextureFromText(nullptr, &binding, font, nullptr, nullptr, false));
    EXPECT_EQ(factory.binding.refs, 0u);
}

// An empty text still gets its smallest texture (nothing but the clear border); the compressed form
// refuses it, having no whole 4 x 4 block. A text wider than the largest buffer gets no texture at
// all, and both leave the font's antialiasing as it was.
TEST_F(TextTexture, AnEmptyTextAndOneWiderThanAnyTexture) {
    cY3DTextureBinding* binding = nullptr;
    cJNPoint size(0, 0);
    ASSERT_TRUE(nY3D::CreateTextureFromText("", &binding, font, &size, nullptr, false));
    binding->Release();
    EXPECT_EQ(factory.info.width, 2u);
    EXPECT_EQ(size.x, 2);
    for (uint32 y = 0; y < factory.info.height; ++y)
        for (uint32 x = 0; x < factory.info.width; ++x)
            EXPECT_EQ(factory.Texel(x, y), 0u) << x << "," << y;
    EXPECT_FALSE(nY3D::CreateTextureFromText("", &binding, font, nullptr, nullptr, true));
    EXPECT_EQ(binding, nullptr);

    const std::string wide(3000, 'W');
    ASSERT_GT(font->GetStringWidth(wide.c_str(), uint32(wide.size())), 16384);
    factory.info = cY3DTextureBufferInfo();
    for (const bool compressed : {false, true}) {
        binding = reinterpret_cast<cY3DTextureBinding*>(1);
        EXPECT_FALSE(nY3D::CreateTextureFromText(wide.c_str(), &binding, font, nullptr, nullptr, compressed));
        EXPECT_EQ(binding, nullptr);
        EXPECT_EQ(factory.info.width, 0u) << "nothing was handed to the factory";
        EXPECT_EQ(font->GetAntialiasing(), cIKWFont::kAntialiasPalette);
    }
    EXPECT_EQ(factory.binding.refs, 0u);
}

} // namespace
