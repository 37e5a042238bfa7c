// What a font draws its glyph images through, `cIKWFontRenderer`: the font lays a line out, looks
// every glyph up in its glyph cache and hands the renderer one list of placed glyph images; the
// renderer puts them on a surface. Two renderers exist: the buffer font renderer, which blends the
// images straight into a pixel buffer, and the draw font renderer, which draws them through a draw
// context from a glyph page.
//
// A surface is always a `cIKWBuffer*` passed as an untyped pointer (a plain buffer, or a draw
// context seen as a buffer). The slot order below is the interface's contract.
#pragma once

#include "ground/kw_unknown.h"
#include "util/data/jn_geometry.h"

inline constexpr uint32 kIKWFontRendererIID = 0xA8BC2A75;

class cIKWFont;

class cIKWFontRenderer : public cIKWUnknown {
public:
    // How glyph coverage becomes pixels: 1 coverage above 127 sets the text colour; 2 coverage
    // picks one of 16 levels of a palette blended from the background to the text colour; 3
    // coverage blends the text colour with the target's pixels.
    enum eRenderingMode : uint32 {
        kRenderMonochrome = 1,
        kRenderPalette = 2,
        kRenderAlpha = 3,
    };

    // One glyph to draw: where it goes, its 8-bit coverage image (one byte a pixel, `stride`
    // bytes from row to row, `width` x `height` pixels) and its character code, which names the
    // glyph within its font.
    struct sGlyphInfo {
        cJNRect dest;
        const uint8* source = nullptr;
        uint32 stride = 0;
        uint32 width = 0;
        uint32 height = 0;
        uint32 code = 0;
    };

    // A font starts (Init) or stops (Shutdown) using this renderer. A font whose glyph images
    // change (its caches were emptied) stops and starts again, so a renderer that keeps copies of
    // the images lets them go.
    virtual bool Init(cIKWFont* font) = 0;
    virtual bool Shutdown(cIKWFont* font) = 0;
    // Bracket the drawing onto one surface; false from DrawBegin means nothing can be drawn.
    virtual bool DrawBegin(cIKWFont* font, void* surface, eRenderingMode mode) = 0;
    virtual bool DrawEnd(cIKWFont* font, void* surface, eRenderingMode mode) = 0;
    // colours: the 128-entry palette in mode 2 (16 levels of 8 equal entries, level 0 the
    // background, level 15 the text colour), else the one text colour; native values of the
    // surface. The glyph list is only read.
    virtual bool DrawChars(cIKWFont* font, void* surface, const sGlyphInfo* glyphs, uint32 count,
                           eRenderingMode mode, const uint32* colours, const cJNRect* clip) = 0;

protected:
    ~cIKWFontRenderer() = default;
};
