// Drawing text: a line is laid out glyph by glyph from the glyph cache and handed to the renderer
// as one list; a paragraph is broken into lines inside a rectangle and drawn line by line. The
// renderer is begun once per call, or once for many calls between LockSurfaceForFontUse and
// UnlockSurfaceForFontUse. The palettes of antialiasing mode 2 (a few colour pairs, most recently
// used first) live here too.
#include <algorithm>

#include "ui/fonts/kw_font.h"
#include "ui/fonts/screen_colors.h"

namespace {

bool IsLineBreak(uint16 c) {
    return c == 0x0A || c == 0x0D;
}

} // namespace

cIKWFontRenderer::eRenderingMode cKWFont::RenderingMode() const {
    switch (mAntialiasing) {
    case kAntialiasPalette:
        return cIKWFontRenderer::kRenderPalette;
    case kAntialiasBlend:
        return cIKWFontRenderer::kRenderAlpha;
    default:
        return cIKWFontRenderer::kRenderMonochrome;
    }
}

bool cKWFont::LockSurfaceForFontUse(void* surface) {
    if (mLockCount == 0) {
        mpLockedSurface = surface;
        mLockedMode = RenderingMode();
        mLockBegun = mpRenderer != nullptr && mpRenderer->DrawBegin(this, surface, mLockedMode);
    }
    ++mLockCount;
    return true;
}

bool cKWFont::UnlockSurfaceForFontUse(void*) {
    if (mLockCount == 1 && mLockBegun) {
        mpRenderer->DrawEnd(this, mpLockedSurface, mLockedMode);
        mLockBegun = false;
    }
    if (mLockCount > 0)
        --mLockCount;
    return true;
}

bool cKWFont::BeginSurface(void* surface, bool& begun) {
    begun = false;
    if (surface == nullptr)
        return true;
    // Inside a lock whose begin the renderer refused, nothing can be drawn.
    if (mLockCount > 0)
        return mLockBegun;
    if (mpRenderer == nullptr || !mpRenderer->DrawBegin(this, surface, RenderingMode()))
        return false;
    mpLockedSurface = surface;
    mLockedMode = RenderingMode();
    mLockBegun = true;
    ++mLockCount;
    begun = true;
    return true;
}

void cKWFont::EndSurface(void* surface, bool begun) {
    if (!begun)
        return;
    mpRenderer->DrawEnd(this, surface, mLockedMode);
    mLockBegun = false;
    --mLockCount;
}

bool cKWFont::SetCurrentPalette(uint32 colour, uint32 background) {
    constexpr uint32 kTop = kPaletteSize - 1;
    if (mpCurrentPalette && (*mpCurrentPalette)[kTop] == colour && (*mpCurrentPalette)[0] == background)
        return true;
    for (auto it = mPalettes.begin(); it != mPalettes.end(); ++it) {
        if ((*it)[kTop] == colour && (*it)[0] == background) {
            mPalettes.splice(mPalettes.begin(), mPalettes, it);
            mpCurrentPalette = &mPalettes.front();
            return true;
        }
    }
    if (mPalettes.size() >= kMaxPalettes)
        mPalettes.pop_back();
    tPalette palette;
    uint8 tr = 0, tg = 0, tb = 0, br = 0, bg = 0, bb = 0;
    nKWFontColors::NativeToRGB(colour, tr, tg, tb);
    nKWFontColors::NativeToRGB(background, br, bg, bb);
    for (uint32 level = 0; level < 16; ++level) {
        uint32 value;
        if (level == 0) {
            value = background;
        } else if (level == 15) {
            value = colour;
        } else {
            // Levels 0 and 1 are both the background: level k holds (k - 1) sixteenths of the way.
            const int32 k = int32(level) - 1;
            auto mix = [k](int32 from, int32 to) { return uint8(from + k * (to - from) / 16); };
            value = nKWFontColors::RGBToNative(mix(br, tr), mix(bg, tg), mix(bb, tb));
        }
        std::fill_n(palette.begin() + level * 8, 8, value);
    }
    mPalettes.push_front(palette);
    mpCurrentPalette = &mPalettes.front();
    return true;
}

bool cKWFont::DrawUnits(void* surface, int32 x, int32 y, const uint16* units, uint32 count, uint32 colour,
                        uint32 background, const cJNRect* clip, cJNPoint* pen) {
    if (colour == kFontColor)
        colour = mFontColor;
    if (mAntialiasing == kAntialiasPalette) {
        // No background: blend from the screen's black under coloured text, from white under
        // black text. Black is told by its red, green and blue: on a 32-bit screen its native
        // value carries an alpha, and a palette from black to black would leave no soft edges.
        if (background == kNoBackground) {
            uint8 r = 0, g = 0, b = 0;
            nKWFontColors::NativeToRGB(colour, r, g, b);
            const bool black = (r | g | b) == 0;
            background = black ? nKWFontColors::RGBToNative(255, 255, 255) : nKWFontColors::RGBToNative(0, 0, 0);
        }
        SetCurrentPalette(colour, background);
    }
    bool begun = false;
    if (!BeginSurface(surface, begun))
        return false;
    if (pen) {
        x = pen->x;
        y = pen->y;
    }
    // Every glyph is loaded before any image address is taken: loading may move the strip.
    // A character without a record is drawn as the default character.
    mLineRecords.resize(count);
    mLineCodes.resize(count);
    for (uint32 i = 0; i < count; ++i) {
        mLineRecords[i] = GetCharData(units[i]);
        mLineCodes[i] = units[i];
        if (mLineRecords[i] == nullptr) {
            mLineRecords[i] = GetCharData(mDefaultCharacter);
            mLineCodes[i] = mDefaultCharacter;
        }
    }
    CachedBitmapData* cache = GetAppropriateCachedBitmapData();
    const uint8* strip = cache->Data();
    mGlyphList.clear();
    for (uint32 i = 0; i < count; ++i) {
        const CachedBitmapDataDetail* record = mLineRecords[i];
        if (record == nullptr)
            continue;
        const uint32 code = mLineCodes[i];
        const int32 w = record->cell.Width();
        const int32 h = record->cell.Height();
        cIKWFontRenderer::sGlyphInfo glyph;
        glyph.dest.left = Saturated(int64(x) + record->xOffset);
        glyph.dest.top = Saturated(int64(y) + mLineSpacing + record->yOffset);
        glyph.dest.right = Saturated(int64(glyph.dest.left) + w);
        glyph.dest.bottom = Saturated(int64(glyph.dest.top) + h);
        const bool visible = !clip || (glyph.dest.left < clip->right && glyph.dest.top < clip->bottom &&
                                       glyph.dest.right > clip->left && glyph.dest.bottom > clip->top);
        if (w > 0 && h > 0 && visible && strip != nullptr) {
            glyph.source = strip + record->cell.left;
            glyph.stride = cache->stride;
            glyph.width = uint32(w);
            glyph.height = uint32(h);
            glyph.code = code;
            mGlyphList.push_back(glyph);
        }
        x = Saturated(int64(x) + record->advance + mCharSpacing);
    }
    if (surface && !mGlyphList.empty() && mpRenderer) {
        const uint32* colours =
            mAntialiasing == kAntialiasPalette && mpCurrentPalette ? mpCurrentPalette->data() : &colour;
        mpRenderer->DrawChars(this, surface, mGlyphList.data(), uint32(mGlyphList.size()), RenderingMode(),
                              colours, clip);
    }
    if (pen)
        *pen = cJNPoint(x, y);
    EndSurface(surface, begun);
    return true;
}

bool cKWFont::DrawTextLine(void* surface, int32 x, int32 y, const void* text, uint32 length, uint32 colour,
                           uint32 background, const cJNRect* clip, cJNPoint* pen) {
    if (!mInitialised || length == 0 || text == nullptr)
        return mInitialised;
    const tUnits t = Convert(text, length, kSlotLine);
    return DrawUnits(surface, x, y, t.units, t.count, colour, background, clip, pen);
}

bool cKWFont::DrawTextParagraph(void* surface, const cJNRect& rect, const void* text, uint32 length,
                                int32 alignment, uint32 colour, uint32 background, const cJNRect* clip,
                                cJNPoint* pen) {
    if (!mInitialised || length == 0 || text == nullptr)
        return mInitialised;
    const tUnits t = Convert(text, length, kSlotParagraph);
    bool begun = false;
    if (!BeginSurface(surface, begun))
        return false;
    const int32 lineHeight = GetLineHeight();
    const int64 width = int64(rect.right) - rect.left;
    if (width > 0) {
        int32 x = rect.left;
        int32 y = rect.top;
        cJNPoint at = pen ? *pen : cJNPoint(x, y);
        if (pen && pen->x != rect.left)
            x = pen->x;
        const uint32 fitWidth = uint32(std::min<int64>(width, INT32_MAX));
        for (uint32 offset = 0; y < rect.bottom && offset < t.count;) {
            const tUnits rest = t.From(offset);
            const uint32 taken = FitUnits(rest, fitWidth, kWrapCharacters);
            uint32 shown = taken;
            while (shown > 0 && IsLineBreak(rest.units[shown - 1]))
                --shown;
            switch (alignment) {
            case kAlignLeft:
                x = rect.left;
                break;
            case kAlignCentre:
                x = Saturated(rect.left + width / 2 - UnitsWidth(rest.units, shown) / 2);
                break;
            case kAlignRight:
                x = Saturated(int64(rect.right) - UnitsWidth(rest.units, shown));
                break;
            default:
                break;
            }
            if (pen)
                at = cJNPoint(x, y);
            if (shown > 0 && (surface || pen))
                DrawUnits(surface, x, y, rest.units, shown, colour, background, clip, pen ? &at : nullptr);
            offset += std::max<uint32>(taken, 1);
            y = Saturated(int64(y) + lineHeight);
        }
        if (pen)
            *pen = at;
    }
    EndSurface(surface, begun);
    return true;
}
