// The text rasterizer over the game's fonts: a font id names a system font of the window control
// manager (or whatever the resolver a caller gives answers), text is measured by the font and drawn,
// blended in white, into a transparent 32-bit buffer of the graphic system, whose pixels are then
// copied out. This is the rasterizer the glyph textures use unless another is installed; without a
// window control manager or graphic system every font counts as missing.
//
// Main thread only.
#pragma once

#include "render/glyphs/vx9_text_rasterizer_interface.h"

class cIKWFont;

class cVX9FontTextRasterizer final : public cIVX9TextRasterizer {
public:
    // The font of an id, no reference added; null when there is none.
    using tFontResolver = cIKWFont* (*)(uint32 fontId);

    // A null resolver asks the window control manager for the system font of that id.
    explicit cVX9FontTextRasterizer(tFontResolver resolver = nullptr) : mResolver(resolver) {}

    bool MeasureText(uint32 fontId, const char* text, uint32 length, int32& width, int32& height) override;
    bool DrawText(uint32 fontId, const char* text, uint32 length, uint32* pixels, int32 width, int32 height,
                  int32 x, int32 y) override;

private:
    cIKWFont* Font(uint32 fontId) const;

    tFontResolver mResolver;
};
