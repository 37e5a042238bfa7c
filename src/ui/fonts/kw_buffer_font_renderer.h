// The buffer font renderer: draws a font's glyph images straight into the pixels of a pixel
// buffer, blending 8-bit coverage into 16-, 24- and 32-bit pixels in the three rendering modes:
// monochrome (coverage above 127 sets the text colour), palette (coverage picks one of 16 levels)
// and alpha (coverage blends the text colour with the pixel). It is what every font draws with
// when it is given no other renderer.
//
// 16-bit alpha blending goes through one shared table of 5-bit blends (32 KB, made once), three
// table reads a pixel; 32-bit blending works on two channels at a time in one multiplication.
// A pixel of 24 bits is three bytes, low byte first, as the buffers store it.
#pragma once

#include "ui/fonts/kw_font_renderer.h"

class cIKWBuffer;

class cKWBufferFontRenderer : public cIKWFontRenderer {
public:
    // index (text value x 1024) + (target value x 32) + a: the 5-bit blend of text and target at
    // weight a / 32.
    static uint8 fontBlendTable5Bit[32 * 32 * 32];
    static bool mbAlphaInitialized;
    static void PrepAlpha();

    cKWBufferFontRenderer();
    virtual ~cKWBufferFontRenderer() = default;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init(cIKWFont*) override { return true; }
    bool Shutdown(cIKWFont*) override { return true; }
    // The surface is a cIKWBuffer: DrawBegin locks it, DrawEnd unlocks it.
    bool DrawBegin(cIKWFont* font, void* surface, eRenderingMode mode) override;
    bool DrawEnd(cIKWFont* font, void* surface, eRenderingMode mode) override;
    // Glyphs of character codes below 32 are never drawn.
    bool DrawChars(cIKWFont* font, void* surface, const sGlyphInfo* glyphs, uint32 count, eRenderingMode mode,
                   const uint32* colours, const cJNRect* clip) override;

    // One glyph: the source rectangle of the coverage image at `source` (stride bytes a row) goes
    // to `dest`, both cut by the clip and the buffer by the same amounts.
    bool DrawChar(cIKWFont* font, cIKWBuffer* buffer, const cJNRect& dest, uint32 code, const uint8* source,
                  const cJNRect& sourceRect, uint32 stride, eRenderingMode mode, const uint32* colours,
                  const cJNRect* clip);

    // The lock flags the renderer holds the buffer with while it draws.
    static constexpr uint32 kLockFlags = 0x8080;

private:
    uint32 mRefCount = 0;
};

cIKWUnknown* KWCOM_CreatecKWBufferFontRenderer();
