// The glyph caches of a font: every glyph it has drawn or measured, as an 8-bit coverage image in
// one strip per cache, loaded from FreeType on first use and kept until the cache is cleared.
// Underline and strike-out are part of the cached image, so drawing a styled line is no different
// from drawing a plain one.
#include <algorithm>
#include <cstring>

#include "ui/fonts/kw_font.h"

#include FT_GLYPH_H

namespace {

constexpr uint32 kZeroWidthSpace = 0x200B;
constexpr uint32 kByteOrderMark = 0xFEFF;

int16 ToInt16(int64 value) {
    return int16(std::clamp<int64>(value, -32768, 32767));
}

} // namespace

uint32 cKWFont::MaxGlyphSide() const {
    // Eight times the size (scaled) holds every glyph of a sound font, whatever its script; a
    // damaged font can ask for images of any size, and drawing them would take a long time.
    const float scale = std::max(mScaleX, mScaleY);
    return uint32(std::min(float(kMaxGlyphSide), 8.0f * float(mSize) * scale + 64.0f));
}

cKWFont::CachedBitmapData* cKWFont::GetAppropriateCachedBitmapData() {
    return mAntialiasing == kAntialiasNone ? &mMonochromeCache : &mAntialiasedCache;
}

const cKWFont::CachedBitmapDataDetail* cKWFont::GetCharData(uint32 code) {
    if (!mInitialised)
        return nullptr;
    CachedBitmapData* cache = GetAppropriateCachedBitmapData();
    const auto found = cache->glyphs.find(code);
    if (found != cache->glyphs.end())
        return &found->second;
    return AddCharData(code, cache);
}

const cKWFont::CachedBitmapDataDetail* cKWFont::AddCharData(uint32 code, CachedBitmapData* cache) {
    FT_Face face = mFace.get();
    if (face == nullptr || cache == nullptr)
        return nullptr;
    const bool zeroWidth = code == kZeroWidthSpace || code == kByteOrderMark;
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0)
        index = mDefaultGlyphIndex;
    CachedBitmapDataDetail record;
    bool loaded = false;
    FT_Glyph glyph = nullptr;
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Get_Glyph(face->glyph, &glyph) == 0) {
        bool usable = true;
        if (glyph->format != FT_GLYPH_FORMAT_BITMAP) {
            // An image too large to keep is never made.
            FT_BBox box;
            FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
            if (int64(box.xMax) - box.xMin > MaxGlyphSide() || int64(box.yMax) - box.yMin > MaxGlyphSide())
                usable = false;
            else
                FT_Glyph_To_Bitmap(
                    &glyph, mAntialiasing == kAntialiasNone ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL,
                    nullptr, 1);
        }
        const uint8* bits = nullptr;
        uint32 width = 0, rows = 0, levels = 256;
        int32 pitch = 0;
        if (usable && glyph->format == FT_GLYPH_FORMAT_BITMAP) {
            const auto* image = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bitmap = image->bitmap;
            width = bitmap.width;
            rows = bitmap.rows;
            pitch = bitmap.pitch;
            bits = bitmap.buffer;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                levels = 2;
            else if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)
                usable = width == 0 || rows == 0; // only 1-bit and 8-bit coverage is understood
            if (width > MaxGlyphSide() || rows > MaxGlyphSide() ||
                (bits == nullptr && width != 0 && rows != 0))
                usable = false;
            if (usable && width != 0 && rows != 0) {
                record.xOffset = ToInt16(image->left);
                record.yOffset = ToInt16(int64(mAscent) - image->top);
            } else {
                width = rows = 0;
                record.yOffset = ToInt16(mAscent);
            }
        } else {
            record.yOffset = ToInt16(mAscent);
        }
        if (usable) {
            int64 advance;
            if (FT_IS_FIXED_WIDTH(face) && face->size)
                advance = int64(float(FT_MulFix(face->max_advance_width, face->size->metrics.x_scale)) *
                                mAdvanceScale / 64.0f);
            else
                advance = int64(float(glyph->advance.x) * mAdvanceScale / 65536.0f);
            record.advance = zeroWidth ? 0 : ToInt16(advance);
            record.cell = cJNRect(int32(cache->nextColumn), 0, int32(cache->nextColumn + width), int32(rows));
            CopyGlyphToSourceData(cache, &record, int32(cache->nextColumn), 0, bits, width, rows, pitch,
                                  levels);
            loaded = true;
        }
    }
    if (glyph)
        FT_Done_Glyph(glyph);
    if (!loaded) {
        // No glyph at all: a hollow square half a cell high, or nothing for the zero-width marks.
        record = CachedBitmapDataDetail();
        const uint32 half = zeroWidth ? 0 : mCellHeight / 2;
        record.advance = ToInt16(int64(float(half) * mAdvanceScale));
        std::vector<uint8> square(size_t(half) * half, 0);
        for (uint32 y = 0; y < half; ++y)
            for (uint32 x = 0; x < half; ++x)
                if (x == 0 || y == 0 || x + 1 == half || y + 1 == half)
                    square[size_t(y) * half + x] = 255;
        record.cell = cJNRect(int32(cache->nextColumn), 0, int32(cache->nextColumn + half), int32(half));
        CopyGlyphToSourceData(cache, &record, int32(cache->nextColumn), 0, square.data(), half, half,
                              int32(half), 256);
    }
    if (record.advance < 0)
        mNegativeAdvance = true;
    return &cache->glyphs.insert_or_assign(code, record).first->second;
}

void cKWFont::CopyGlyphToSourceData(CachedBitmapData* cache, CachedBitmapDataDetail* record, int32 x, int32 y,
                                    const uint8* bits, uint32 width, uint32 rows, int32 pitch,
                                    uint32 levels) {
    const bool lined = (mStyle & (kStyleUnderline | kStyleStrikeout)) != 0;
    uint32 w = width;
    int32 imageLeft = x;
    if (lined) {
        // The lines run under the whole advance and the glyph's left bearing too.
        if (record->advance > 0)
            w = std::max<uint32>(width, uint32(record->advance));
        if (record->xOffset > 0) {
            w += uint32(record->xOffset);
            imageLeft += record->xOffset;
            record->xOffset = 0;
        }
    }
    const uint32 left = uint32(x);
    cache->nextColumn = left + w;
    uint32 newWidth = cache->width;
    uint32 newHeight = cache->height;
    if (left + w >= cache->width) {
        uint32 step = 32;
        const uint64 rowsHeld = uint64(std::max(cache->height, mCellHeight)) + 4;
        while (step > 1 && (uint64(left) + uint64(step) * w) * rowsHeld > kStripGrowthBudget)
            step /= 2;
        uint64 ahead = uint64(step - 1) * w;
        // Past the budget the strip still grows by a quarter of itself, not by one glyph at a time
        // with the whole strip copied for every new glyph.
        if (step == 1)
            ahead = left / 4;
        newWidth = uint32(std::min<uint64>(uint64(left) + w + ahead, UINT32_MAX));
        newHeight = std::max(newHeight, mCellHeight);
    }
    if (uint32(y) + rows > newHeight)
        newHeight = uint32(y) + rows;
    if (lined)
        newHeight = std::max(newHeight, mCellHeight);
    ReallocateSourceData(cache, newWidth, newHeight);
    uint8* strip = cache->Data();
    if (width != 0 && rows != 0 && bits != nullptr && strip != nullptr) {
        const bool remap = mAntialiasing != kAntialiasNone && !mAntialiasTable.empty();
        const uint32 rowBytes = uint32(pitch < 0 ? -int64(pitch) : pitch);
        for (uint32 r = 0; r < rows; ++r) {
            // A negative pitch stores the rows bottom first.
            const uint8* from = bits + size_t(pitch < 0 ? rows - 1 - r : r) * rowBytes;
            uint8* to = strip + size_t(uint32(y) + r) * cache->stride + uint32(imageLeft);
            if (levels == 2) {
                for (uint32 i = 0; i < width; ++i)
                    to[i] = (from[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0;
            } else if (remap) {
                for (uint32 i = 0; i < width; ++i)
                    to[i] = mAntialiasTable[from[i]];
            } else {
                std::memcpy(to, from, width);
            }
        }
    }
    if (lined && strip != nullptr && w != 0) {
        const int32 baseline = mAscent - record->yOffset;
        int32 lastRow = -1;
        auto fill = [&](int32 first, uint32 thickness) {
            if (first < 0 || first >= int32(mCellHeight))
                return;
            const int32 end = std::min<int32>(first + int32(thickness), int32(mCellHeight));
            for (int32 r = first; r < end; ++r)
                std::memset(strip + size_t(r) * cache->stride + left, 255, w);
            lastRow = std::max(lastRow, end - 1);
        };
        if (mStyle & kStyleUnderline)
            fill(baseline + int32(GetUnderlineThickness(mSize)), GetUnderlineThickness(mSize));
        if (mStyle & kStyleStrikeout)
            fill(baseline - int32(mCellHeight / 4), GetStrikeoutThickness(mSize));
        if (lastRow + 1 > record->cell.bottom)
            record->cell.bottom = lastRow + 1;
    }
    record->cell.left = int32(left);
    record->cell.right = int32(left + w);
}

bool cKWFont::ReallocateSourceData(CachedBitmapData* cache, uint32 width, uint32 height) {
    if (width <= cache->width && height <= cache->height)
        return true;
    width = std::max(width, cache->width);
    height = std::max(height, cache->height);
    std::vector<uint8> block(size_t(width) * (size_t(height) + 4), 0);
    if (!cache->block.empty())
        for (uint32 r = 0; r < cache->height; ++r)
            std::memcpy(block.data() + (size_t(r) + 2) * width, cache->Data() + size_t(r) * cache->stride,
                        cache->width);
    cache->block.swap(block);
    cache->width = width;
    cache->height = height;
    cache->stride = width;
    return true;
}
