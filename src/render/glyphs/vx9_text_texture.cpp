#include "render/glyphs/vx9_text_texture.h"

#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_texture_buffer_info.h"
#include "model3d/textures/y3d_texture_from_buffer.h"
#include "render/glyphs/vx9_font_text_rasterizer.h"
#include "render/glyphs/vx9_text_rasterizer_interface.h"

namespace {

cIVX9TextRasterizer*& Rasterizer() {
    static cIVX9TextRasterizer* rasterizer = nullptr;
    return rasterizer;
}

// Sides beyond this are refused (the picture would pass the image size limit).
constexpr int32 kLargestSide = 16384;

} // namespace

void VX9SetTextRasterizer(cIVX9TextRasterizer* rasterizer) {
    Rasterizer() = rasterizer;
}

cIVX9TextRasterizer* VX9GetTextRasterizer() {
    static cVX9FontTextRasterizer fonts;
    return Rasterizer() ? Rasterizer() : &fonts;
}

bool VX9GetTextTextureSize(uint32 fontId, const char* text, uint32 length, int32& width, int32& height) {
    cIVX9TextRasterizer* rasterizer = VX9GetTextRasterizer();
    int32 w = 0, h = 0;
    if (!rasterizer || !rasterizer->MeasureText(fontId, text, length, w, h))
        return false;
    if (w < 0 || h < 0 || w + 2 > kLargestSide || h + 2 > kLargestSide)
        return false;
    width = static_cast<int32>(nY3D::CeilPow2(w + 2));
    height = static_cast<int32>(nY3D::CeilPow2(h + 2));
    return true;
}

bool VX9CreateTextureFromText(uint32 fontId, const char* text, uint32 length, bool compressed,
                              cY3DTextureBinding** out, VX9TextTexture* shape) {
    if (!out)
        return false;
    *out = nullptr;
    cIVX9TextRasterizer* rasterizer = VX9GetTextRasterizer();
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    int32 w = 0, h = 0;
    if (!rasterizer || !factory || !rasterizer->MeasureText(fontId, text, length, w, h))
        return false;
    if (w < 0 || h < 0 || w + 2 > kLargestSide || h + 2 > kLargestSide)
        return false;
    const int32 width = static_cast<int32>(nY3D::CeilPow2(w + 2));
    const int32 height = static_cast<int32>(nY3D::CeilPow2(h + 2));
    const int32 x = (width - w) / 2 + 1;
    const int32 y = (height - h) / 2 - 1;

    std::vector<uint32> pixels(size_t(width) * size_t(height), 0u);
    if (!rasterizer->DrawText(fontId, text, length, pixels.data(), width, height, x, y))
        return false;
    // A transparent border of one texel on every side.
    for (int32 i = 0; i < width; ++i)
        pixels[size_t(i)] = pixels[size_t(height - 1) * size_t(width) + size_t(i)] = 0u;
    for (int32 j = 0; j < height; ++j)
        pixels[size_t(j) * size_t(width)] = pixels[size_t(j) * size_t(width) + size_t(width - 1)] = 0u;

    cY3DTextureBufferInfo info;
    info.frameCount = 1;
    info.levelCount = 1;
    info.width = uint32(width);
    info.height = uint32(height);
    info.rowLength = uint32(width);
    bool made = false;
    if (compressed) {
        std::vector<uint8> blocks;
        if (nY3D::BuildAlphaOnlyDXT3(reinterpret_cast<const uint8*>(pixels.data()), uint32(width), uint32(height),
                                     uint32(width) * 4, blocks)) {
            const uint8* levels[1] = {blocks.data()};
            info.format = kGDTexFormatDXT3;
            info.dataType = kGDTypeByte;
            info.pixels = levels;
            made = factory->GetBinding(&info, out) && *out;
        }
    } else if (nY3D::TranslateBufferToDriverFormat(9, &info.format, &info.dataType)) {
        const uint8* levels[1] = {reinterpret_cast<const uint8*>(pixels.data())};
        info.pixels = levels;
        made = factory->GetBinding(&info, out) && *out;
    }
    if (!made) {
        if (*out)
            (*out)->Release();
        *out = nullptr;
        return false;
    }
    if (shape) {
        shape->width = uint32(width);
        shape->height = uint32(height);
        shape->textRect[0] = float(x + w);
        shape->textRect[1] = float(y + h);
        shape->textRect[2] = float(x);
        shape->textRect[3] = float(y);
    }
    return true;
}
