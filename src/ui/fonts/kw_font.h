// `cKWFont`: one font face at one pixel size, opened with FreeType. Its work is spread over four
// files by idea:
//   kw_font.cpp              the face, sizes and metrics, settings, the antialiasing table
//   kw_font_glyph_cache.cpp  glyph images kept in 8-bit strips, with underline and strike-out
//   kw_font_text.cpp         text conversion, Thai forms, measuring, fitting, lines, ellipsis
//   kw_font_draw.cpp         drawing lines and paragraphs, palettes, surface locking
//
// Text is converted once per call into UTF-16 units that remember where in the source each came
// from; measuring, fitting and line breaking then walk the units once, so their cost grows with
// the length of the text, and a count of units turns back into a length of the source exactly.
// Every drawn glyph advances the pen by its advance plus the character spacing, and a text's
// width is the sum of exactly those steps, so measured and drawn text always agree.
#pragma once

#include <array>
#include <list>
#include <unordered_map>
#include <vector>

#include "ui/fonts/code_page_decoder.h"
#include "ui/fonts/freetype_glue.h"
#include "ui/fonts/kw_font_renderer.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"
#include "util/text/jn_string.h"

class cKWFont : public cIKWFont {
public:
    // The font's default size; sizes above kMaxSize are taken as kMaxSize.
    static constexpr uint32 kDefaultSize = 16;
    static constexpr uint32 kMaxSize = 2048;
    // A glyph image wider or taller than this, or than MaxGlyphSide() for the font's size and
    // scale, is not made (the glyph shows as a hollow square): transforms up to a thousandfold,
    // or a damaged font, could otherwise ask for images of gigabytes. Cells are no taller either.
    static constexpr uint32 kMaxGlyphSide = 4096;
    // A glyph strip does not grow past this many bytes by more than the glyph that needs it and a
    // quarter of what it held (so that growing past it stays rare).
    static constexpr uint64 kStripGrowthBudget = 16u * 1024 * 1024;
    static constexpr uint32 kDefaultCharacter = 0x20;
    static constexpr uint32 kPaletteSize = 128;
    static constexpr uint32 kMaxPalettes = 4;

    // One cached glyph: its cell in the strip (top 0), where the cell goes relative to the pen
    // and the line top, and how far the pen moves.
    struct CachedBitmapDataDetail {
        cJNRect cell;
        int16 xOffset = 0;
        int16 yOffset = 0;
        int16 advance = 0;
    };

    // A glyph cache: the images of all its glyphs side by side in one strip of 8-bit pixels,
    // with two zero rows above and below, and the table of glyphs by character code.
    struct CachedBitmapData {
        std::vector<uint8> block;
        uint32 width = 0;
        uint32 height = 0;
        uint32 stride = 0;
        uint32 nextColumn = 0;
        std::unordered_map<uint32, CachedBitmapDataDetail> glyphs;

        uint8* Data() { return block.empty() ? nullptr : block.data() + size_t(2) * stride; }
        void Clear();
    };

    cKWFont();
    virtual ~cKWFont();
    cKWFont(const cKWFont&) = delete;
    cKWFont& operator=(const cKWFont&) = delete;

    // cIKWUnknown
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    uint32 Release() override;

    // cIKWFont
    bool Init() override;
    bool Shutdown() override;
    bool GetName(cIKWString& name) const override;
    int32 GetStyle() const override { return mStyle; }
    bool GetStyle(int32 mask) const override { return (mStyle & mask) == mask; }
    bool SetStyle(int32 bits, bool on) override;
    int32 GetType() const override { return mPitchType; }
    uint32 GetSize() const override { return mSize; }
    bool SetSize(uint32 size) override;
    uint32 GetFontColor() const override { return mFontColor; }
    uint32 GetFontBackgroundColor() const override { return mBackgroundColor; }
    bool SetFontColor(uint32 colour, uint32 background) override;
    int32 GetAntialiasing() override { return mAntialiasing; }
    bool SetAntialiasing(int32 mode) override;
    float GetAntialiasingGammaCorrection() override { return mGamma; }
    bool SetAntialiasingGammaCorrection(float gamma) override;
    float GetAntialiasingSharpness() override { return mSharpness; }
    bool SetAntialiasingSharpness(float sharpness) override;
    bool GetFilePath(cIKWString& path) const override;
    bool SetFilePath(const cIKWString& path) override;
    bool GetCodePage(int32& codePage) const override;
    bool SetCodePage(int32 codePage) override;
    bool IsCodePageAvailable(int32 codePage) override;
    bool IsCharEncodingAvailable(int32 encoding) override;
    bool IsCharAvailable(const void* text, uint32 length) override;
    bool PreloadChars(const void* text, uint32 length) override;
    bool GetScaling(float& x, float& y) const override;
    bool SetScaling(float x, float y) override;
    bool GetAdvanceScaling(float& x, float& y) const override;
    bool SetAdvanceScaling(float x, float y) override;
    bool GetSpacingAdjustment(int32& character, int32& line) const override;
    bool SetSpacingAdjustment(int32 character, int32 line) override;
    int32 GetLineHeight() override { return Saturated(int64(mCellHeight) + mLineSpacing); }
    uint32 CharWidth(const void* text, uint32 length) override;
    uint32 CharHeight(const void*, uint32) override { return mCellHeight; }
    int32 GetSizeAboveBaseline() override { return Saturated(int64(mAscent) + mLineSpacing); }
    int32 GetSizeBelowBaseline() override { return GetLineHeight() - GetSizeAboveBaseline(); }
    int32 GetAdvanceWidth(const void* text, uint32 length) override;
    uint32 CalculateWordsToFitInWidth(const void* text, uint32 length, uint32 width, int32* usedWidth,
                                      WordWrapMode mode) override;
    uint32 CalculateCharsToFitInWidth(const void* text, uint32 length, uint32 width,
                                      int32* usedWidth) override;
    uint32 CalculateNumberOfLines(const void* text, uint32 length, uint32 width) override;
    uint32 CalculateWidthOfLines(const void* text, uint32 length, uint32 height) override;
    bool CalculateTextArea(const void* text, uint32 length, cJNRect& rect, bool wrap,
                           bool keepWidth) override;
    bool CalculateTextArea(const void* text, uint32 length, cJNRect& rect, int32 minWidth, int32 maxWidth,
                           int32 maxHeight) override;
    bool TextArea(const void* text, uint32 length, cJNRect& rect) override;
    int32 GetStringWidth(const void* text, uint32 length) override;
    int32 GetStringVisibleWidth(const void* text, uint32 length, uint32& visibleLength) override;
    uint32 FormatForEllipsis(cIKWString& text, const cIKWString& ellipsis, const cJNRect& rect,
                             bool skip) override;
    bool DrawTextLine(void* surface, int32 x, int32 y, const void* text, uint32 length, uint32 colour,
                      uint32 background, const cJNRect* clip, cJNPoint* pen) override;
    bool DrawTextParagraph(void* surface, const cJNRect& rect, const void* text, uint32 length,
                           int32 alignment, uint32 colour, uint32 background, const cJNRect* clip,
                           cJNPoint* pen) override;
    cIKWFontRenderer* GetRenderer() const override { return mpRenderer; }
    bool SetRenderer(cIKWFontRenderer* renderer) override;
    bool LockSurfaceForFontUse(void* surface) override;
    bool UnlockSurfaceForFontUse(void* surface) override;

    // The class's own operations.
    virtual int32 GetXOffset(const void* text, uint32 length);
    virtual CachedBitmapData* GetAppropriateCachedBitmapData();
    // The glyph of a character code in the cache of the current antialiasing mode, loaded on first
    // use; null only when the font is not initialised. The record stays where it is until the
    // cache is cleared; the strip's pixels may move whenever a glyph is added.
    virtual const CachedBitmapDataDetail* GetCharData(uint32 code);
    // Makes the current palette the one of these two colours (antialiasing mode 2).
    bool SetCurrentPalette(uint32 colour, uint32 background);

    // For tests and the renderers: the metrics and tables as they stand.
    int32 GetAscent() const { return mAscent; }
    uint32 GetCellHeight() const { return mCellHeight; }
    bool IsInitialized() const { return mInitialised; }
    const std::vector<uint8>& GetAntialiasingTable() const { return mAntialiasTable; }
    const uint32* GetCurrentPalette() const { return mpCurrentPalette ? mpCurrentPalette->data() : nullptr; }
    uint32 GetPaletteCount() const { return uint32(mPalettes.size()); }
    FT_Face GetFace() const { return mFace.get(); }

    // The line thicknesses of underline and strike-out at a pixel size.
    static uint32 GetUnderlineThickness(uint32 size);
    static uint32 GetStrikeoutThickness(uint32 size);

protected:
    // A sum of a pixel position or size and a spacing adjustment, which may be anything a style
    // line or a caller gives, held to what an int32 holds.
    static int32 Saturated(int64 value) { return JNSaturateToInt32(value); }

    // Text converted into UTF-16 units. starts[i] is where unit i's character begins in the
    // source; ends[i] is the furthest end in the source of units 0 to i, so the source length of
    // the first c units is ends[c - 1]. Null tables mean units and source coincide (UTF-16 text
    // that needed no rewriting, not copied).
    struct tUnits {
        const uint16* units = nullptr;
        uint32 count = 0;
        const uint32* starts = nullptr;
        const uint32* ends = nullptr;

        uint32 SourceLength(uint32 taken) const { return taken == 0 ? 0 : ends ? ends[taken - 1] : taken; }
        bool SameSource(uint32 a, uint32 b) const { return starts ? starts[a] == starts[b] : a == b; }
        tUnits From(uint32 offset) const {
            tUnits rest = *this;
            rest.units += offset;
            rest.count -= offset;
            if (starts) {
                rest.starts += offset;
                rest.ends += offset;
            }
            return rest;
        }
    };
    struct tConversion {
        std::vector<uint16> units;
        std::vector<uint32> starts;
        std::vector<uint32> ends;
    };
    // The conversion buffers, one per operation, so that one operation may call another while
    // its own converted text is still in use.
    enum eConversionSlot : uint32 {
        kSlotParagraph,
        kSlotLine,
        kSlotFitWords,
        kSlotVisibleWidth,
        kSlotStringWidth,
        kSlotFitChars,
        kSlotLines,
        kSlotMisc,
        kSlotCount,
    };

    // Text conversion and measuring (kw_font_text.cpp).
    tUnits Convert(const void* text, uint32 length, eConversionSlot slot);
    bool ThaiFormsApply(const uint16* units, uint32 count) const;
    uint16 FirstUnit(const void* text, uint32 length);
    int32 UnitAdvance(uint16 unit);
    int32 UnitsWidth(const uint16* units, uint32 count);
    uint32 FitUnits(const tUnits& text, uint32 width, WordWrapMode mode);
    static constexpr uint32 kFitStart = 256;  // source units converted first when fitting a line
    static constexpr uint32 kFitMargin = 4;   // units at the end of a start that may still change
    static constexpr uint32 kFitWordSpan = 8; // units of a word read first when fitting a line
    uint32 CountLines(const tUnits& text, uint32 width);
    uint32 WidthOfLines(const tUnits& text, uint32 height);
    uint32 CharsToFit(const tUnits& text, uint32 width, int32* usedWidth);

    // Drawing (kw_font_draw.cpp).
    bool DrawUnits(void* surface, int32 x, int32 y, const uint16* units, uint32 count, uint32 colour,
                   uint32 background, const cJNRect* clip, cJNPoint* pen);
    cIKWFontRenderer::eRenderingMode RenderingMode() const;
    bool BeginSurface(void* surface, bool& begun);
    void EndSurface(void* surface, bool begun);

    // Glyph cache (kw_font_glyph_cache.cpp).
    virtual const CachedBitmapDataDetail* AddCharData(uint32 code, CachedBitmapData* cache);
    virtual void CopyGlyphToSourceData(CachedBitmapData* cache, CachedBitmapDataDetail* record, int32 x,
                                       int32 y, const uint8* bits, uint32 width, uint32 rows, int32 pitch,
                                       uint32 levels);
    virtual bool ReallocateSourceData(CachedBitmapData* cache, uint32 width, uint32 height);
    // Empties both caches and tells the renderer its copies of the images are stale.
    void ClearCaches();
    void RebuildAntialiasingTable();
    uint32 MaxGlyphSide() const;
    void ApplyTransform();

    uint32 mRefCount = 0;
    bool mInitialised = false;
    cJNString mFilePath;
    cJNString mName;
    int32 mPitchType = 0;
    uint32 mSize = kDefaultSize;
    uint32 mCellHeight = kDefaultSize;
    int32 mStyle = 0;
    uint32 mFontColor = 0;
    uint32 mBackgroundColor = 0;
    int32 mAntialiasing = kAntialiasNone;
    float mGamma = 1.25f;
    float mSharpness = 0.0f;
    std::vector<uint8> mAntialiasTable;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mAdvanceScale = 1.0f;
    int32 mCharSpacing = 0;
    // Some glyph of the face moves the pen backwards (a damaged face): a word's width may then
    // shrink as it goes on, and lines are fitted with every word read whole.
    bool mNegativeAdvance = false;
    int32 mLineSpacing = 0;
    int32 mCodePage = 0;
    int32 mLockCount = 0;
    bool mLockBegun = false;
    void* mpLockedSurface = nullptr;
    cIKWFontRenderer::eRenderingMode mLockedMode = cIKWFontRenderer::kRenderMonochrome;
    int32 mAscent = 0;
    cIKWFontRenderer* mpRenderer = nullptr;
    std::array<tConversion, kSlotCount> mConversions;
    cCodePageDecoder mDecoder;
    uint32 mFitReach = 0; // units the last FitUnits read
    uint32 mDefaultCharacter = kDefaultCharacter;
    uint32 mDefaultGlyphIndex = 0;
    nKWFontGlue::cFace mFace;
    bool mBoxDivided = false; // the face's bounding box came in 16.16 and is read divided
    std::vector<cIKWFontRenderer::sGlyphInfo> mGlyphList;
    std::vector<const CachedBitmapDataDetail*> mLineRecords;
    std::vector<uint32> mLineCodes;
    using tPalette = std::array<uint32, kPaletteSize>;
    std::list<tPalette> mPalettes; // most recently used first
    tPalette* mpCurrentPalette = nullptr;
    CachedBitmapData mMonochromeCache;
    CachedBitmapData mAntialiasedCache;
};

cIKWUnknown* KWCOM_CreatecKWFont();
