#include "gfx2d/blit/frame_blits.h"

#include <algorithm>
#include <cstring>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "ground/auto_ref_count.h"

namespace gfx2d {

namespace {

constexpr uint32 kReadLock = 0x800;

cJNRect Intersect(const cJNRect& a, const cJNRect& b) {
    return cJNRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom));
}
bool Empty(const cJNRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
cJNRect AreaOf(cIKWBuffer* b) {
    return cJNRect(0, 0, int32(b->Width()), int32(b->Height()));
}

// The nine pieces of a frame over destRect, in drawing order, each with its cell and whether it
// is tiled; pieces that are empty (edges and centre of a small frame) are left out. A frame smaller
// than a cell has corners reaching past it: each corner is cut to the frame, its cell by as much,
// so that nothing is drawn outside the rectangle asked for.
// The sums are taken in 64 bits and each edge held to the 32-bit range, so cells and frames at the
// ends of the range cannot overflow.
template <class Draw>
void ForEachFramePiece(const cJNRect& cell, const cJNRect& d, bool fillCentre, Draw piece) {
    const int64 w = int64(cell.right) - cell.left, h = int64(cell.bottom) - cell.top;
    auto rect = [](int64 l, int64 t, int64 r, int64 b) {
        return cJNRect(Saturate32(l), Saturate32(t), Saturate32(r), Saturate32(b));
    };
    auto draw = [&](const cJNRect& from, const cJNRect& to, bool tiled) {
        if (tiled) {
            piece(from, to, true);
            return;
        }
        const int64 cutLeft = std::max<int64>(int64(d.left) - to.left, 0);
        const int64 cutTop = std::max<int64>(int64(d.top) - to.top, 0);
        const int64 cutRight = std::max<int64>(int64(to.right) - d.right, 0);
        const int64 cutBottom = std::max<int64>(int64(to.bottom) - d.bottom, 0);
        const cJNRect cut = rect(int64(to.left) + cutLeft, int64(to.top) + cutTop, int64(to.right) - cutRight,
                                 int64(to.bottom) - cutBottom);
        if (Empty(cut))
            return;
        piece(rect(int64(from.left) + cutLeft, int64(from.top) + cutTop, int64(from.right) - cutRight,
                   int64(from.bottom) - cutBottom),
              cut, false);
    };
    auto cellAt = [&](int64 i, int64 j) {
        return rect(cell.left + i * w, cell.top + j * h, cell.left + (i + 1) * w, cell.top + (j + 1) * h);
    };
    const int64 left = d.left, top = d.top, right = d.right, bottom = d.bottom;
    const bool across = left + w < right - w, down = top + h < bottom - h;
    draw(cellAt(0, 0), rect(left, top, left + w, top + h), false);
    if (across)
        draw(cellAt(1, 0), rect(left + w, top, right - w, top + h), true);
    draw(cellAt(2, 0), rect(right - w, top, right, top + h), false);
    if (down)
        draw(cellAt(0, 1), rect(left, top + h, left + w, bottom - h), true);
    if (fillCentre && across && down)
        draw(cellAt(1, 1), rect(left + w, top + h, right - w, bottom - h), true);
    if (down)
        draw(cellAt(2, 1), rect(right - w, top + h, right, bottom - h), true);
    draw(cellAt(0, 2), rect(left, bottom - h, left + w, bottom), false);
    if (across)
        draw(cellAt(1, 2), rect(left + w, bottom - h, right - w, bottom), true);
    draw(cellAt(2, 2), rect(right - w, bottom - h, right, bottom), false);
}

// The draw context behind a buffer that is one, with a reference the caller releases.
cIKWDrawContextAsBuffer* ContextBuffer(cIKWBuffer* dest) {
    void* out = nullptr;
    if (!dest->QueryInterface(kIKWDrawContextAsBufferIID, &out))
        return nullptr;
    return static_cast<cIKWDrawContextAsBuffer*>(out);
}

// The greatest multiple of step at or below v (step > 0).
int64 FloorTo(int64 v, int64 step) {
    const int64 q = v >= 0 ? v / step : -((-v + step - 1) / step);
    return q * step;
}

uint8 Clamp255(int32 v) {
    return uint8(std::clamp(v, 0, 255));
}

// A copy of the buffer's pixels and key, for a blit whose source is its own destination: its
// pieces then read the source as it was before the blit, whichever way they overlap. Null when
// the copy cannot be had (the blit then reads the buffer itself).
cJNAutoRefCount<cKWBuffer> PixelsBefore(cIKWBuffer* b) {
    cJNAutoRefCount<cKWBuffer> copy(new cKWBuffer);
    const cKWBufferColorType type = b->GetColorType();
    const uint8* bits = b->GetColorSurfaceBits();
    const int32 stride = b->GetColorSurfaceStride();
    if (bits == nullptr || stride <= 0 || !copy->Init(b->Width(), b->Height(), type) ||
        copy->GetColorType().type != type.type || copy->GetColorSurfaceStride() != stride ||
        !b->Lock(cIKWBuffer::kLockRead))
        return cJNAutoRefCount<cKWBuffer>();
    if (copy->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockRead)) {
        std::memcpy(copy->GetColorSurfaceBits(), bits, size_t(stride) * b->Height());
        copy->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockRead);
    }
    b->Unlock(cIKWBuffer::kLockRead);
    uint32 key = 0;
    if (b->GetTransparentColor(key))
        copy->SetTransparency(key);
    void* out = nullptr;
    if (b->QueryInterface(kIKWBufferShaderIID, &out)) {
        auto* shader = static_cast<cIKWBufferShader*>(out);
        uint8 r, g, bl, a;
        if (shader->GetShadeColor(r, g, bl, a))
            copy->SetShadeColor(r, g, bl, a);
        shader->Release();
    }
    return copy;
}

} // namespace

bool JNDrawBltEdge(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& cell, const cJNRect& destRect,
                   bool fillCentre) {
    if (dest == nullptr || source == nullptr)
        return true;
    if (source == dest) {
        if (auto before = PixelsBefore(source))
            return JNDrawBltEdge(dest, before.get(), cell, destRect, fillCentre);
    }
    ForEachFramePiece(cell, destRect, fillCentre, [&](const cJNRect& from, const cJNRect& to, bool tiled) {
        if (tiled)
            JNDrawBltTiled(dest, source, from, to, 0, 0, nullptr);
        else
            dest->Blt(source, from, to, nullptr);
    });
    return true;
}

void JNDrawBltEdge(cIKWDrawContext* dest, cIKWBuffer* source, const cJNRect& cell, const cJNRect& destRect,
                   bool fillCentre) {
    if (dest == nullptr || source == nullptr)
        return;
    dest->PushState();
    uint32 color = 0xFFFFFFFF;
    void* out = nullptr;
    if (source->QueryInterface(kIKWBufferShaderIID, &out)) {
        auto* shader = static_cast<cIKWBufferShader*>(out);
        uint8 r, g, b, a;
        if (shader->GetShadeColor(r, g, b, a))
            color = uint32(a) << 24 | uint32(r) << 16 | uint32(g) << 8 | b;
        shader->Release();
    }
    dest->SetColor(color);
    ForEachFramePiece(cell, destRect, fillCentre, [&](const cJNRect& from, const cJNRect& to, bool tiled) {
        if (tiled)
            dest->BltTiled(source, from, to, 0, 0);
        else
            dest->Blt(source, from, to);
    });
    dest->PopState();
}

bool JNDrawBltTiled(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& tile, const cJNRect& target,
                    int32 offsetX, int32 offsetY, const cJNRect* clip) {
    if (dest == nullptr || source == nullptr)
        return false;
    // In 64 bits: a tile rectangle may span more than the 32-bit range.
    const int64 w = int64(tile.right) - tile.left, h = int64(tile.bottom) - tile.top;
    if (w < 1 || h < 1)
        return false;
    if (w == 1 && h == 1) {
        // One pixel: a fill of its colour.
        if (tile.left < 0 || tile.top < 0 || tile.left >= int32(source->Width()) ||
            tile.top >= int32(source->Height()))
            return false;
        if (source->IsPixelTransparent(tile.left, tile.top))
            return true;
        uint8 r = 0, g = 0, b = 0;
        source->ConvertNativeValueToRGB(source->GetPixel(tile.left, tile.top), r, g, b);
        return dest->Fill(dest->ConvertRGBValueToNative(r, g, b), target, clip);
    }
    if (cIKWDrawContextAsBuffer* asBuffer = ContextBuffer(dest)) {
        cIKWDrawContext* context = asBuffer->GetContext();
        asBuffer->SetBltShader(source);
        context->PushTransform();
        if (clip)
            context->Clip(*clip);
        context->BltTiled(source, tile, target, offsetX, offsetY);
        context->PopTransform();
        context->Flush();
        asBuffer->Release();
        return true;
    }
    if (source == dest) {
        if (auto before = PixelsBefore(source))
            return JNDrawBltTiled(dest, before.get(), tile, target, offsetX, offsetY, clip);
    }
    int64 ox = offsetX % w, oy = offsetY % h;
    if (ox > 0)
        ox -= w;
    if (oy > 0)
        oy -= h;
    cJNRect region = Intersect(target, AreaOf(dest));
    if (clip)
        region = Intersect(region, *clip);
    if (Empty(region))
        return true;
    const int64 gridX = int64(target.left) + ox, gridY = int64(target.top) + oy;
    const int64 firstX = gridX + FloorTo(int64(region.left) - gridX, w);
    const int64 firstY = gridY + FloorTo(int64(region.top) - gridY, h);
    for (int64 y = firstY; y < region.bottom; y += h)
        for (int64 x = firstX; x < region.right; x += w) {
            const cJNRect piece = Intersect(
                cJNRect(Saturate32(x), Saturate32(y), Saturate32(x + w), Saturate32(y + h)), region);
            const cJNRect from(
                Saturate32(tile.left + (piece.left - x)), Saturate32(tile.top + (piece.top - y)),
                Saturate32(tile.left + (piece.right - x)), Saturate32(tile.top + (piece.bottom - y)));
            dest->Blt(source, from, piece, nullptr);
        }
    return true;
}

bool JNDrawBltStretch(cIKWBuffer* dest, cIKWBuffer* source, const cJNRect& from, const cJNRect& to,
                      const cJNRect* clip) {
    if (dest == nullptr || source == nullptr)
        return false;
    if (cIKWDrawContextAsBuffer* asBuffer = ContextBuffer(dest)) {
        cIKWDrawContext* context = asBuffer->GetContext();
        asBuffer->SetBltShader(source);
        context->PushTransform();
        if (clip)
            context->Clip(*clip);
        context->Blt(source, from, to);
        context->PopTransform();
        context->Flush();
        asBuffer->Release();
        return true;
    }
    // Sizes in 64 bits: a target rectangle may span more than the 32-bit range.
    const int64 toWidth = int64(to.right) - to.left, toHeight = int64(to.bottom) - to.top;
    if (from.Width() < 1 || from.Height() < 1 || toWidth < 1 || toHeight < 1)
        return false;
    const cJNRect sourceArea = AreaOf(source);
    if (from.left < 0 || from.top < 0 || from.right > sourceArea.right || from.bottom > sourceArea.bottom)
        return false;
    const uint64 sx = uint64(from.Width()) * 65536u / uint64(toWidth);
    const uint64 sy = uint64(from.Height()) * 65536u / uint64(toHeight);
    cJNRect region = Intersect(to, AreaOf(dest));
    if (clip)
        region = Intersect(region, *clip);
    if (Empty(region))
        return true;
    if (source == dest) {
        if (auto before = PixelsBefore(source))
            return JNDrawBltStretch(dest, before.get(), from, to, clip);
    }
    if (!source->Lock(kReadLock))
        return true;
    // RGB555 and XRGB8888 have no alpha: their pixels take the colour with the top bits set, as a
    // plain blit writes them (their native alpha form would clear the bits of transparent source
    // pixels, and the texture cache uploads 555 as 1555).
    const uint32 destType = dest->GetColorType().type;
    const bool opaque = destType == cKWBufferColorType::kColorTypeRGB555 ||
                        destType == cKWBufferColorType::kColorTypeXRGB8888;
    uint64 fy = uint64(from.top) * 65536u + sy * uint64(int64(region.top) - to.top) + sy / 2;
    for (int32 y = region.top; y < region.bottom; ++y, fy += sy) {
        uint64 fx = uint64(from.left) * 65536u + sx * uint64(int64(region.left) - to.left) + sx / 2;
        const int32 row = int32(std::min<uint64>(fy >> 16, uint64(from.bottom - 1)));
        for (int32 x = region.left; x < region.right; ++x, fx += sx) {
            const int32 column = int32(std::min<uint64>(fx >> 16, uint64(from.right - 1)));
            uint8 r = 0, g = 0, b = 0, a = 0;
            source->ConvertNativeValueToRGBA(source->GetPixel(column, row), r, g, b, a);
            dest->SetPixel(x, y,
                           opaque ? dest->ConvertRGBValueToNative(r, g, b)
                                  : dest->ConvertRGBAValueToNative(r, g, b, a));
        }
    }
    source->Unlock(kReadLock);
    return true;
}

void JNDrawRaisedRect(cIKWDrawContext* context, const cJNRect& rect, uint32 color, bool raised, bool unused) {
    JNDrawRaisedRect(context, rect, uint8(color >> 16), uint8(color >> 8), uint8(color), raised, unused);
}

void JNDrawRaisedRect(cIKWDrawContext* context, const cJNRect& rect, uint8 red, uint8 green, uint8 blue,
                      bool raised, bool) {
    if (context == nullptr)
        return;
    const int32 k = raised ? 56 : -56;
    auto shifted = [&](int32 by) {
        return 0xFF000000u | uint32(Clamp255(red + by)) << 16 | uint32(Clamp255(green + by)) << 8 |
               Clamp255(blue + by);
    };
    context->SetColor(0xFF000000u | uint32(red) << 16 | uint32(green) << 8 | blue);
    context->Fill(rect);
    JNDraw3DRectangleOutline(context, rect, shifted(k), shifted(-k));
}

namespace {

// A rectangle of 64-bit sums, each edge held to the 32-bit range: outlines of rectangles at the
// ends of the range.
cJNRect Held(int64 l, int64 t, int64 r, int64 b) {
    return cJNRect(Saturate32(l), Saturate32(t), Saturate32(r), Saturate32(b));
}

} // namespace

void JNDrawRectangleOutline(cIKWDrawContext* context, const cJNRect& r, uint32 color, uint32 width) {
    if (context == nullptr)
        return;
    const int64 left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    // A band is at most as wide as the rectangle is wide or high (its last column and row
    // included), so that a frame thicker than its rectangle fills it and draws nothing outside it.
    const int64 w = std::min({int64(width), right + 1 - left, bottom + 1 - top});
    context->PushState();
    context->SetLineThickness(float(width));
    context->SetColor(color);
    if (w > 0) {
        context->Fill(Held(left, top, right + 1, top + w));
        context->Fill(Held(left, top + w, left + w, bottom + 1 - w));
        context->Fill(Held(right + 1 - w, top + w, right + 1, bottom + 1 - w));
        context->Fill(Held(left, bottom + 1 - w, right + 1, bottom + 1));
    }
    context->PopState();
}

void JNDraw3DRectangleOutline(cIKWDrawContext* context, const cJNRect& r, uint32 light, uint32 dark) {
    // An empty rectangle has no edges; its one-pixel bands would stand outside it.
    if (context == nullptr || Empty(r))
        return;
    const int64 left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    context->SetColor(light);
    context->Fill(Held(left, top, right, top + 1));
    context->Fill(Held(left, top, left + 1, bottom));
    context->SetColor(dark);
    context->Fill(Held(left + 1, bottom - 1, right, bottom));
    context->Fill(Held(right - 1, top + 1, right, bottom));
}

} // namespace gfx2d
