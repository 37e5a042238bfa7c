#include "gfx2d/buffer/kw_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/object/game_class_ids.h"
#include "gfx2d/buffer/buffer_clip.h"
#include "gfx2d/buffer/native_color.h"
#include "gfx2d/buffer/screen_format_seam.h"
#include "softrender/native_pixel.h"
#include "softrender/rect_converters.h"

cKWBuffer::~cKWBuffer() {
    DestroySurfaces();
    mInitialised = false;
    if (mpHardwareCache) {
        cIKWBufferHardwareCache* cache = mpHardwareCache;
        mpHardwareCache = nullptr;
        // Whoever else holds the cache must not reach these pixels through it.
        cache->Shutdown();
        cache->Release();
    }
}

bool cKWBuffer::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWUnknownIID || iid == kIKWBufferIID) {
        *out = static_cast<cIKWBuffer*>(this);
    } else if (iid == kIKWBufferShaderIID) {
        *out = static_cast<cIKWBufferShader*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32 cKWBuffer::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKWBuffer::Init(uint32 width, uint32 height, cKWBufferColorType colorType) {
    if (mInitialised || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return false;
    mArea = cJNRect(0, 0, int32(width), int32(height));
    mColorType = colorType;
    if (!CreateSurfaces())
        return false;
    mInitialised = true;
    return true;
}

bool cKWBuffer::Shutdown() {
    DestroySurfaces();
    mInitialised = false;
    return true;
}

bool cKWBuffer::CreateSurfaces() {
    if (InitializeSurfaces())
        return true;
    DestroySurfaces();
    return false;
}

bool cKWBuffer::InitializeSurfaces() {
    DeterminePixelFormat();
    const uint32 bytes = mColorType.bitsPerPixel / 8;
    // A pixel must have a size the pixel operations know: 1 to 4 bytes.
    if (bytes < 1 || bytes > 4)
        return false;
    DestroySurfaces();
    mStride = (uint32(mArea.right) * bytes + 3) & ~3u;
    mPixels = new (std::nothrow) uint8[size_t(mStride) * uint32(mArea.bottom)]();
    if (mPixels == nullptr)
        return false;
    mBytesPerPixel = uint8(bytes);
    ++mChangeCounter;
    return true;
}

void cKWBuffer::DestroySurfaces() {
    delete[] mPixels;
    mPixels = nullptr;
    mStride = 0;
}

cKWBufferColorType cKWBuffer::ResolvedColorType(cKWBufferColorType type) {
    if (type.type != cKWBufferColorType::kColorTypeUnspecified &&
        type.type != cKWBufferColorType::kColorTypeDefault16)
        return type;
    const gfx2d::tScreenFormatSource& screen = gfx2d::ScreenFormatSourceSlot();
    uint32 word = 0;
    cKWBufferColorType screenType;
    if (screen.pixelFormatWord && screen.pixelFormatWord(word)) {
        const uint32 bits = (word >> 24) >> 2;
        return bits > 16 ? cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)
                         : cKWBufferColorType(cKWBufferColorType::kColorTypeARGB4444, 16);
    }
    if (screen.screenColorType && screen.screenColorType(screenType))
        return screenType;
    return cKWBufferColorType(cKWBufferColorType::kColorTypeRGB565, 16);
}

void cKWBuffer::DeterminePixelFormat() {
    mColorType = ResolvedColorType(mColorType);
}

bool cKWBuffer::Lock(uint32 flags) {
    if (mPixels == nullptr || mLockCount == 0xFFFF)
        return false;
    if (flags & kLockWrite)
        ++mChangeCounter;
    mLockFlags |= flags;
    ++mLockCount;
    return true;
}

bool cKWBuffer::Unlock(uint32 flags) {
    if (mLockCount == 0)
        return false;
    mLockFlags &= ~flags;
    --mLockCount;
    return true;
}

uint32 cKWBuffer::GetMemoryUsage() {
    if (mPixels == nullptr)
        return 0;
    return uint32(mArea.bottom) * GetBytesPerPixel() * ((uint32(mArea.right) + 3) & ~3u);
}

bool cKWBuffer::Fill(uint32 color, const cJNRect& rect, const cJNRect* clip) {
    cJNRect dst = rect;
    cJNRect src = rect; // stands for nothing: a fill has no source
    if (!gfx2d::GenericBufferClip(this, src, dst, clip))
        return false;
    if (mPixels)
        FillNoClip(color, dst);
    ++mChangeCounter;
    return true;
}

bool cKWBuffer::Fill(uint32 color, int32 left, int32 top, int32 right, int32 bottom, const cJNRect* clip) {
    return Fill(color, cJNRect(left, top, right, bottom), clip);
}

bool cKWBuffer::Fill(uint32 color, const cJNRect* clip) {
    return Fill(color, mArea, clip);
}

void cKWBuffer::FillNoClip(uint32 color, const cJNRect& rect) {
    const uint32 width = uint32(rect.Width());
    uint8* row = mPixels + size_t(rect.top) * mStride + size_t(rect.left) * mBytesPerPixel;
    for (int32 y = rect.top; y < rect.bottom; ++y, row += mStride) {
        switch (mBytesPerPixel) {
        case 1:
            std::memset(row, int(uint8(color)), width);
            break;
        // Rows of whole words are filled as words, which the compiler turns into vector stores;
        // pixel by pixel through memcpy, with 32-bit offsets, it stored one pixel at a time (a
        // third of memset's speed).
        case 2: {
            const uint16 v = uint16(color);
            if (reinterpret_cast<uintptr_t>(row) % alignof(uint16) == 0)
                std::fill_n(reinterpret_cast<uint16*>(row), width, v);
            else
                for (size_t x = 0; x < width; ++x)
                    std::memcpy(row + 2 * x, &v, 2);
            break;
        }
        case 4:
            if (reinterpret_cast<uintptr_t>(row) % alignof(uint32) == 0)
                std::fill_n(reinterpret_cast<uint32*>(row), width, color);
            else
                for (size_t x = 0; x < width; ++x)
                    std::memcpy(row + 4 * x, &color, 4);
            break;
        default:
            for (uint32 x = 0; x < width; ++x)
                StoreNativePixel(row + 3 * x, 3, color);
            break;
        }
    }
}

uint32 cKWBuffer::GetPixel(int32 x, int32 y) {
    if (mPixels == nullptr || x < 0 || y < 0 || x >= mArea.right || y >= mArea.bottom)
        return 0;
    return LoadNativePixel(mPixels + size_t(y) * mStride + size_t(x) * mBytesPerPixel, mBytesPerPixel);
}

void cKWBuffer::SetPixel(int32 x, int32 y, uint32 value) {
    if (mPixels == nullptr || x < 0 || y < 0 || x >= mArea.right || y >= mArea.bottom)
        return;
    StoreNativePixel(mPixels + size_t(y) * mStride + size_t(x) * mBytesPerPixel, mBytesPerPixel, value);
}

bool cKWBuffer::SetTransparency(uint32 color) {
    mTransparentColor = color;
    mFlags |= kFlagTransparent;
    if (mpHardwareCache)
        mpHardwareCache->Invalidate();
    return true;
}

bool cKWBuffer::RemoveTransparency() {
    mFlags &= ~kFlagTransparent;
    if (mpHardwareCache)
        mpHardwareCache->Invalidate();
    return true;
}

bool cKWBuffer::GetTransparentColor(uint32& color) {
    if (!GetTransparency())
        return false;
    color = mTransparentColor;
    return true;
}

bool cKWBuffer::IsPixelTransparent(int32 x, int32 y) {
    if (!GetTransparency() || x < 0 || y < 0 || x >= mArea.right || y >= mArea.bottom || mPixels == nullptr)
        return false;
    const uint32 mask = GetColorMaskForBufferType(mColorType.type);
    return ((GetPixel(x, y) ^ mTransparentColor) & mask) == 0;
}

bool cKWBuffer::SetShadeColor(uint8 r, uint8 g, uint8 b, uint8 a) {
    mShadeColor = uint32(r) | (uint32(g) << 8) | (uint32(b) << 16) | (uint32(a) << 24);
    return true;
}

bool cKWBuffer::GetShadeColor(uint8& r, uint8& g, uint8& b, uint8& a) {
    if (mShadeColor == kNoShadeColor)
        return false;
    r = uint8(mShadeColor);
    g = uint8(mShadeColor >> 8);
    b = uint8(mShadeColor >> 16);
    a = uint8(mShadeColor >> 24);
    return true;
}

uint32 cKWBuffer::ConvertRGBValueToNative(uint8 r, uint8 g, uint8 b) {
    return gfx2d::RGBToNative(mColorType.type, r, g, b);
}

bool cKWBuffer::ConvertNativeValueToRGB(uint32 value, uint8& r, uint8& g, uint8& b) {
    uint8 a = 0;
    uint8 rr = 0, gg = 0, bb = 0;
    if (!gfx2d::NativeToRGBA(mColorType.type, value, rr, gg, bb, a))
        return false;
    r = rr;
    g = gg;
    b = bb;
    return true;
}

uint32 cKWBuffer::ConvertRGBAValueToNative(uint8 r, uint8 g, uint8 b, uint8 a) {
    return gfx2d::RGBAToNative(mColorType.type, r, g, b, a);
}

bool cKWBuffer::ConvertNativeValueToRGBA(uint32 value, uint8& r, uint8& g, uint8& b, uint8& a) {
    return gfx2d::NativeToRGBA(mColorType.type, value, r, g, b, a);
}

bool cKWBuffer::SetHardwareCache(cIKWBufferHardwareCache* cache) {
    if (mpHardwareCache) {
        cIKWBufferHardwareCache* old = mpHardwareCache;
        mpHardwareCache = nullptr;
        // A cache replaced by another no longer serves this buffer, also for whoever still holds it.
        if (old != cache)
            old->Shutdown();
        old->Release();
    }
    if (cache == nullptr)
        return true; // detached
    if (!cache->Init(this))
        return false;
    cache->AddRef();
    mpHardwareCache = cache;
    return true;
}

bool cKWBuffer::GenericBufferClip(cJNRect& src, cJNRect& dst, const cJNRect* clip, cIKWBuffer* source) {
    return gfx2d::GenericBufferClip(this, src, dst, clip, source);
}

uint32 cKWBuffer::OutCode(int32 x, int32 y, int32 left, int32 top, int32 right, int32 bottom) {
    uint32 code = 0;
    if (x < left)
        code |= 4;
    if (x > right)
        code |= 8;
    if (y < top)
        code |= 1;
    if (y > bottom)
        code |= 2;
    return code;
}

bool cKWBuffer::Blt(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect,
                    const cJNRect* clip) {
    if (source == nullptr)
        return false;
    cJNRect src = sourceRect;
    const auto far = [](int32 from, int32 a, int32 b) {
        return int32(std::clamp<int64>(int64(from) + (int64(b) - a), INT32_MIN, INT32_MAX));
    };
    cJNRect dst(destRect.left, destRect.top, far(destRect.left, sourceRect.left, sourceRect.right),
                far(destRect.top, sourceRect.top, sourceRect.bottom));
    // Another kind of buffer (a draw context seen as a buffer) hands out its pixels only while it
    // is locked: the pointer of an earlier lock may be gone with the pixels it showed.
    const bool foreign = dynamic_cast<cKWBuffer*>(source) == nullptr;
    if (foreign && !source->Lock(kLockRead))
        return false;
    const bool copied = GenericBufferClip(src, dst, clip, source) && BltNoClip(source, src, dst);
    if (foreign)
        source->Unlock(kLockRead);
    return copied;
}

bool cKWBuffer::BltNoClip(cIKWBuffer* source, const cJNRect& sourceRect, const cJNRect& destRect) {
    ++mChangeCounter;
    const cKWBufferColorType sourceType = source->GetColorType();
    uint8* sourceBits = source->GetColorSurfaceBits();
    if (sourceBits == nullptr || mPixels == nullptr)
        return false;
    const uint32 width = uint32(destRect.Width());
    const uint32 height = uint32(destRect.Height());
    // A layout is read and written only where the pixels have its size: a bit count given with a
    // type that disagrees with it (kept as given) would step past the rows otherwise.
    const bool layouts = GetBPPFixed(mColorType) != 0 && GetBPPFixed(mColorType) == mBytesPerPixel &&
                         GetBPPFixed(sourceType) != 0 &&
                         GetBPPFixed(sourceType) == source->GetBytesPerPixel();
    const uint32 sourceBytes = layouts ? GetBPPFixed(sourceType) : source->GetBytesPerPixel();
    // Without a channel layout on both sides, only a copy between buffers of one type and pixel
    // size means anything.
    if (!layouts && (sourceType != mColorType || sourceBytes != mBytesPerPixel))
        return false;

    // Within one buffer, also when the source is another face over these pixels.
    const bool samePixels = sourceBits == mPixels && source->GetColorSurfaceStride() == int32(mStride) &&
                            sourceType == mColorType && sourceBytes == mBytesPerPixel;
    uint32 key = 0;
    const bool keyed = source->GetTransparentColor(key);
    key &= GetColorMaskForBufferType(sourceType.type);
    if (layouts) {
        nKWDrawSoftRender::cBltInfo info;
        info.colorKey = key;
        info.hasColorKey = keyed;
        const nKWDrawSoftRender::tRectConvFn convert =
            keyed ? nKWDrawSoftRender::GetPixelBlitterColorKey(mColorType, sourceType)
                  : nKWDrawSoftRender::GetPixelBlitter(mColorType, sourceType);
        if (samePixels) {
            // Within one buffer: the source is read whole before anything is written.
            const cKWBufferSurfaceDesc surface{
                mPixels,         int32(mStride), uint32(mArea.right), uint32(mArea.bottom),
                mColorType.type, mBytesPerPixel};
            nKWDrawSoftRender::BltRectWithin(convert, width, height, surface, uint32(sourceRect.left),
                                             uint32(sourceRect.top), uint32(destRect.left),
                                             uint32(destRect.top), info);
            return true;
        }
        const cKWBufferSurfaceDesc dst{mPixels + size_t(destRect.top) * mStride +
                                           size_t(destRect.left) * mBytesPerPixel,
                                       int32(mStride),
                                       width,
                                       height,
                                       mColorType.type,
                                       mBytesPerPixel};
        const int32 sourceStride = source->GetColorSurfaceStride();
        const cKWBufferSurfaceDesc src{sourceBits + int64(sourceRect.top) * sourceStride +
                                           size_t(sourceRect.left) * sourceBytes,
                                       sourceStride,
                                       width,
                                       height,
                                       sourceType.type,
                                       sourceBytes};
        convert(width, height, dst, src, info);
        return true;
    }
    cKWBufferSurfaceDesc dst{mPixels + size_t(destRect.top) * mStride +
                                 size_t(destRect.left) * mBytesPerPixel,
                             int32(mStride),
                             width,
                             height,
                             mColorType.type,
                             mBytesPerPixel};
    const int32 sourceStride = source->GetColorSurfaceStride();
    cKWBufferSurfaceDesc src{sourceBits + int64(sourceRect.top) * sourceStride +
                                 size_t(sourceRect.left) * sourceBytes,
                             sourceStride,
                             width,
                             height,
                             sourceType.type,
                             sourceBytes};
    // Within one buffer, a destination below the source on overlapping rows is copied bottom-up
    // (memmove takes care of sideways overlap within a row).
    if (samePixels && destRect.top > sourceRect.top &&
        destRect.top < sourceRect.bottom) {
        dst.colorSurfaceBits += int64(height - 1) * dst.colorSurfaceStride;
        src.colorSurfaceBits += int64(height - 1) * src.colorSurfaceStride;
        dst.colorSurfaceStride = -dst.colorSurfaceStride;
        src.colorSurfaceStride = -src.colorSurfaceStride;
    }
    // Same type without a layout (8-bit, or an odd pixel size): copy pixels as they are. A keyed
    // copy to the right within one buffer goes from the right end of each row, so that it reads each
    // pixel before it writes over it.
    const bool rightToLeft = samePixels && destRect.left > sourceRect.left;
    uint8* d = dst.colorSurfaceBits;
    const uint8* s = src.colorSurfaceBits;
    for (uint32 y = 0; y < height; ++y, d += dst.colorSurfaceStride, s += src.colorSurfaceStride) {
        if (!keyed) {
            std::memmove(d, s, size_t(width) * sourceBytes);
            continue;
        }
        for (uint32 i = 0; i < width; ++i) {
            const uint32 x = rightToLeft ? width - 1 - i : i;
            const uint32 v = LoadNativePixel(s + x * sourceBytes, sourceBytes);
            if ((v & GetColorMaskForBufferType(sourceType.type)) != key)
                StoreNativePixel(d + x * sourceBytes, sourceBytes, v);
        }
    }
    return true;
}

bool cKWBuffer::DrawLine(int32 x1, int32 y1, int32 x2, int32 y2, int32 color, uint32 thickness) {
    // Thicker than any buffer is as thick as the largest one.
    const int32 t = int32(std::min<uint32>(thickness, kMaxSide));
    // A straight line is a fill, which the buffer's edges cut: it is clipped as a one-pixel line,
    // with room above (a horizontal one) or to the left (a vertical one) for the t - 1 pixels it
    // grows by, so that a thick one reaches every edge of the buffer.
    const bool straight = x1 == x2 || y1 == y2;
    const int32 growX = x1 > x2 ? -1 : 1, growY = y1 > y2 ? -1 : 1;
    int32 left = 0, top = 0, right = mArea.right - 1, bottom = mArea.bottom - 1;
    if (straight) {
        if (y1 == y2)
            top = 1 - t;
        else
            left = 1 - t;
    } else if (t > 1) {
        // A thick diagonal line sets a block per point, growing the way the line goes. Where the
        // blocks grow right (down), the line ends t - 1 pixels short of the right (bottom) edge,
        // so that each block stays whole; where they grow left (up), it reaches that edge, its
        // blocks cut at the left (top) edge. (A window t - 1 short of the right and bottom edges
        // whichever way the line ran cut lines going up or left short, and dropped those along the
        // last rows or columns.)
        if (growX < 0)
            right = mArea.right - 1;
        else
            right = mArea.right - t;
        if (growY < 0)
            bottom = mArea.bottom - 1;
        else
            bottom = mArea.bottom - t;
    }
    if (!gfx2d::ClipLineToRect(x1, y1, x2, y2, left, top, right, bottom))
        return true; // nothing inside: nothing to draw
    if (!straight && t > 1) {
        if (mPixels)
            DrawAngledLine(x1, y1, x2, y2, uint32(color), thickness, growX, growY);
    } else if (y1 == y2) {
        Fill(uint32(color), std::min(x1, x2), y1, std::max(x1, x2) + 1, y1 + t, nullptr);
    } else if (x1 == x2) {
        Fill(uint32(color), x1, std::min(y1, y2), x1 + t, std::max(y1, y2) + 1, nullptr);
    } else if (mPixels) {
        DrawAngledLine(x1, y1, x2, y2, uint32(color), thickness, growX, growY);
    }
    return true;
}

namespace {

// The single-pixel Bresenham walk for one pixel size: the row pointer advances by the stride per
// minor step, so no multiplication happens per pixel.
template <uint32 kBytes>
void DrawAngledLineNoClip(uint8* pixels, int32 stride, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color) {
    const int32 dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int32 sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
    const bool xMajor = dx >= dy;
    const int32 count = (xMajor ? dx : dy) + 1;
    const int32 straight = 2 * (xMajor ? dy : dx);
    const int32 diagonal = 2 * ((xMajor ? dy : dx) - (xMajor ? dx : dy));
    int32 d = straight - (xMajor ? dx : dy);
    uint8* row = pixels + int64(y1) * stride;
    int32 x = x1;
    const int64 rowStep = int64(sy) * stride;
    for (int32 i = 0; i < count; ++i) {
        StoreNativePixel(row + int64(x) * kBytes, kBytes, color);
        if (d < 0) {
            d += straight;
            if (xMajor)
                x += sx;
            else
                row += rowStep;
        } else {
            d += diagonal;
            x += sx;
            row += rowStep;
        }
    }
}

} // namespace

void cKWBuffer::DrawAngledLine(int32 x1, int32 y1, int32 x2, int32 y2, uint32 color, uint32 thickness,
                               int32 growX, int32 growY) {
    if (thickness == 1) {
        switch (mBytesPerPixel) {
        case 1:
            DrawAngledLineNoClip<1>(mPixels, int32(mStride), x1, y1, x2, y2, color);
            break;
        case 2:
            DrawAngledLineNoClip<2>(mPixels, int32(mStride), x1, y1, x2, y2, color);
            break;
        case 3:
            DrawAngledLineNoClip<3>(mPixels, int32(mStride), x1, y1, x2, y2, color);
            break;
        case 4:
            DrawAngledLineNoClip<4>(mPixels, int32(mStride), x1, y1, x2, y2, color);
            break;
        default:
            break;
        }
        return;
    }
    // Thick lines: a t x t block per point, growing in the direction of travel, at every pixel size.
    // Thicker than any buffer is as thick as the largest one.
    const int32 t = int32(std::min<uint32>(thickness, kMaxSide));
    const int32 dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int32 sx = x1 > x2 ? -1 : 1, sy = y1 > y2 ? -1 : 1;
    const bool xMajor = dx >= dy;
    const int32 count = (xMajor ? dx : dy) + 1;
    const int32 straight = 2 * (xMajor ? dy : dx);
    const int32 diagonal = 2 * ((xMajor ? dy : dx) - (xMajor ? dx : dy));
    int32 d = straight - (xMajor ? dx : dy);
    int32 x = x1, y = y1;
    for (int32 i = 0; i < count; ++i) {
        // The block's columns and rows in 64 bits: a point may lie up to t - 1 outside the buffer.
        const int32 left = int32(std::max<int64>(growX > 0 ? x : int64(x) - t + 1, 0));
        const int32 right = int32(std::min<int64>(growX > 0 ? int64(x) + t : int64(x) + 1, mArea.right));
        for (int32 k = 0; k < t; ++k) {
            const int64 row = int64(y) + int64(k) * growY;
            if (row < 0 || row >= mArea.bottom)
                continue;
            uint8* p = mPixels + size_t(row) * mStride;
            for (int32 c = left; c < right; ++c)
                StoreNativePixel(p + size_t(c) * mBytesPerPixel, mBytesPerPixel, color);
        }
        if (d < 0) {
            d += straight;
            if (xMajor)
                x += sx;
            else
                y += sy;
        } else {
            d += diagonal;
            x += sx;
            y += sy;
        }
    }
}

cIKWUnknown* KWCOM_CreatecKWBuffer() {
    return static_cast<cIKWBuffer*>(new cKWBuffer);
}

uint32 KWCOM_cKWBufferCLSID() {
    return kKWBufferCLSID;
}
