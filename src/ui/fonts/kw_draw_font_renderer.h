// The draw font renderer: draws a font's glyphs onto a draw context. Glyph images are copied once
// into a glyph page (a 256 x 256 ARGB4444 buffer by default, shelf-packed row by row) and then
// drawn as image blits from the page, modulated by the text colour with alpha blending, so that
// an engine drawing through the 3D driver draws a whole line of text from one texture.
//
// A target that gives direct pixel access (the software engine), or that is no draw context at
// all, is handed to the buffer font renderer instead, with the glyph positions moved by the
// context's origin (in a copy: the font's glyph list is never changed).
//
// Glyphs are drawn in batches of up to 64: glyphs already in the page first, then new ones placed
// in it; only when nothing else can be drawn is the page emptied for the glyphs left. A glyph
// larger than the page is not drawn. Glyphs are kept per font and per rendering mode, and a font
// whose images change (Shutdown) loses its glyphs.
#pragma once

#include <unordered_map>
#include <vector>

#include "ui/fonts/kw_font_renderer.h"

class cIKWBuffer;
class cIKWDrawContext;
class cIKWDrawContextAsBuffer;

class cKWDrawFontRenderer : public cIKWFontRenderer {
public:
    static constexpr uint32 kBatchSize = 64;
    static constexpr uint32 kDefaultPageSize = 256;

    struct cCachedGlyphImgInfo {
        uint32 x = 0;
        uint32 y = 0;
    };

    cKWDrawFontRenderer();
    virtual ~cKWDrawFontRenderer();
    cKWDrawFontRenderer(const cKWDrawFontRenderer&) = delete;
    cKWDrawFontRenderer& operator=(const cKWDrawFontRenderer&) = delete;

    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    bool Init(cIKWFont*) override { return true; }
    // Forgets every glyph of the font.
    bool Shutdown(cIKWFont* font) override;
    bool DrawBegin(cIKWFont* font, void* surface, eRenderingMode mode) override;
    bool DrawEnd(cIKWFont* font, void* surface, eRenderingMode mode) override;
    bool DrawChars(cIKWFont* font, void* surface, const sGlyphInfo* glyphs, uint32 count, eRenderingMode mode,
                   const uint32* colours, const cJNRect* clip) override;

    bool PrepChar(uint32, const uint8*, const cJNRect*, uint32) { return true; }
    // A new page of this size (the glyphs cached so far are forgotten).
    bool SetGlyphCacheDimensionsHint(uint32 width, uint32 height);

    // For tests: the page, the packing cursor and how many glyphs a font has in the page.
    cIKWBuffer* GetPage() const { return mpPage; }
    uint32 CursorX() const { return mCursorX; }
    uint32 CursorY() const { return mCursorY; }
    uint32 RowHeight() const { return mRowHeight; }
    uint32 CachedGlyphCount(cIKWFont* font) const;
    bool FindCachedGlyph(cIKWFont* font, uint32 code, eRenderingMode mode, cCachedGlyphImgInfo& where) const;
    const uint32* CoverageTable() const { return mCoverage; }

private:
    using tGlyphMap = std::unordered_map<uint64, cCachedGlyphImgInfo>;

    static uint64 KeyOf(uint32 code, eRenderingMode mode) { return uint64(mode) << 32 | code; }
    bool CreateTexturePages();
    void FlushTexturePages();
    // Places a glyph in the page; false when it does not fit (and force is off, or it is larger
    // than the page).
    bool CreateCachedGlyphImg(const sGlyphInfo& glyph, eRenderingMode mode, bool force,
                              cCachedGlyphImgInfo& at);
    void ReleaseContext();

    uint32 mRefCount = 0;
    uint32 mPageWidth = kDefaultPageSize;
    uint32 mPageHeight = kDefaultPageSize;
    cIKWBuffer* mpPage = nullptr;
    uint32 mCursorX = 0;
    uint32 mCursorY = 0;
    uint32 mRowHeight = 0;
    std::unordered_map<cIKWFont*, tGlyphMap> mGlyphCache;
    tGlyphMap* mpCurrentFont = nullptr;
    uint32 mCoverage[256] = {};
    cIKWFontRenderer* mpBufferRenderer = nullptr;
    cIKWDrawContext* mpContext = nullptr;
    cIKWDrawContextAsBuffer* mpTarget = nullptr;
    bool mPassOn = true;
    cJNPoint mOrigin{0, 0};
    // The context's clip in the target's pixels while passing on; text keeps inside it as every
    // other drawing does (a partial redraw clips the whole screen to the damaged box).
    cJNRect mContextClip{0, 0, 0, 0};
    bool mHasContextClip = false;
    std::vector<sGlyphInfo> mMoved;
    std::vector<uint32> mWork;
    std::vector<uint32> mLeft;
    std::vector<std::pair<uint32, cCachedGlyphImgInfo>> mBatch;
};

cIKWUnknown* KWCOM_CreatecKWDrawFontRenderer();
