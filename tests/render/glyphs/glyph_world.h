// What the glyph texture manager reaches, made small: a rasterizer of fixed-advance fonts (font 1:
// 6 pixels a byte, font 2: 8 a byte, both 10 high; any other id is missing; a byte listed in
// `unrenderable` fails to draw) and a texture binding factory that makes a binding of every image it
// is handed, numbering their driver textures and counting the live ones.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "render/glyphs/vx9_text_rasterizer_interface.h"
#include "render/texture_binding_fakes.h"

namespace glyphtest {

class FixedFonts final : public cIVX9TextRasterizer {
public:
    bool MeasureText(uint32 font, const char* text, uint32 length, int32& w, int32& h) override {
        ++measured;
        if (font != 1 && font != 2)
            return false;
        w = int32(length) * (font == 1 ? 6 : 8);
        h = 10;
        return true;
    }
    bool DrawText(uint32 font, const char* text, uint32 length, uint32* pixels, int32 width, int32 height, int32 x,
                  int32 y) override {
        if (font != 1 && font != 2)
            return false;
        for (uint32 i = 0; i < length; ++i)
            if (unrenderable.find(text[i]) != std::string::npos)
                return false;
        ++drawn;
        int32 w = 0, h = 0;
        MeasureText(font, text, length, w, h);
        for (int32 j = y; j < y + h && j < height; ++j)
            for (int32 i = x; i < x + w && i < width; ++i)
                pixels[size_t(j) * size_t(width) + size_t(i)] = 0xFFFFFFFFu;
        return true;
    }
    std::string unrenderable;
    int measured = 0;
    int drawn = 0;
};

class Binding final : public rendertest::SelfDeletingBinding<Binding> {
public:
    Binding(uint32 id, int* live) : texture(id), liveCount(live) { ++*liveCount; }
    ~Binding() { --*liveCount; }
    uint32 texture;
    int* liveCount;
};

class ImageFactory final : public cIY3DTextureBindingFactory {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding** out) override { return *out = nullptr, false; }
    bool GetBinding(const cY3DTextureBufferInfo* image, cY3DTextureBinding** out) override {
        lastWidth = image->width;
        lastHeight = image->height;
        lastFormat = image->format;
        *out = new Binding(nextTexture++, &live);
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->texture;
    }
    int live = 0;
    uint32 nextTexture = 100;
    uint32 lastWidth = 0, lastHeight = 0, lastFormat = 0;
};

// Installs both for its life.
struct GlyphWorld {
    GlyphWorld() {
        VX9SetTextRasterizer(&fonts);
        QP::spTextureBindingFactory = &factory;
    }
    ~GlyphWorld() {
        VX9SetTextRasterizer(nullptr);
        QP::spTextureBindingFactory = nullptr;
        EXPECT_EQ(factory.live, 0) << "bindings left behind";
    }
    ImageFactory factory;
    FixedFonts fonts;
};

} // namespace glyphtest
