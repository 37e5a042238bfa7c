#include "gfx2d/buffer/buffer_extra.h"

#include <algorithm>

#include "framework/object/game_class_ids.h"
#include "framework/object/kw_com_director.h"
#include "framework/object/kw_com_interface.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/buffer/saturate.h"
#include "gfx2d/buffer/span_list.h"
#include "ground/auto_ref_count.h"

namespace gfx2d {
namespace {

// A new plain buffer: through the object model when it makes the class, else directly.
cJNAutoRefCount<cIKWBuffer> NewBuffer() {
    cJNAutoRefCount<cIKWBuffer> made;
    cIKWCOM* com = KWCOM();
    if (com == nullptr || !com->GetClassObject(kKWBufferCLSID, kIKWBufferIID, made.AsPPVoidParam()) || !made)
        made = static_cast<cIKWBuffer*>(new cKWBuffer);
    return made;
}

// A copy of all of `from` into `to` (same size), with `to` locked for the copy.
bool CopyAll(cIKWBuffer* to, cIKWBuffer* from) {
    const cJNRect all(0, 0, int32(from->Width()), int32(from->Height()));
    if (!to->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert))
        return false;
    const bool copied = to->Blt(from, all, all, nullptr);
    to->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockConvert);
    return copied;
}

} // namespace

bool ConvertBufferFromFormatToFormat(cIKWBuffer* b, cKWBufferColorType::eColorType t) {
    const cKWBufferColorType from = b->GetColorType();
    if (from.type == t)
        return true;
    const uint32 width = b->Width(), height = b->Height();
    uint32 key = 0;
    const bool keyed = b->GetTransparentColor(key);
    uint8 kr = 0, kg = 0, kb = 0;
    if (keyed)
        b->ConvertNativeValueToRGB(key, kr, kg, kb);

    // The pixels in the new type, and the old pixels as they are, before `b` is touched.
    cJNAutoRefCount<cIKWBuffer> converted = NewBuffer();
    cJNAutoRefCount<cIKWBuffer> original = NewBuffer();
    if (!converted->Init(width, height, MakeColorType(t)) || !original->Init(width, height, from))
        return false;
    if (keyed)
        b->RemoveTransparency(); // every pixel is copied, the keyed ones too
    const bool ready = CopyAll(converted, b) && CopyAll(original, b);
    const auto restoreKey = [&] {
        if (keyed)
            b->SetTransparency(key);
    };
    if (!ready) {
        restoreKey();
        return false;
    }
    b->Shutdown();
    if (!b->Init(width, height, MakeColorType(t))) {
        // Put the buffer back as it was.
        b->Shutdown();
        if (b->Init(width, height, from))
            CopyAll(b, original);
        restoreKey();
        return false;
    }
    CopyAll(b, converted);
    if (keyed)
        b->SetTransparency(b->ConvertRGBValueToNative(kr, kg, kb));
    return true;
}

bool DrawRaisedRect(cIKWBuffer* b, const cJNRect& r, uint8 red, uint8 green, uint8 blue, bool raised,
                    bool fill) {
    // An empty rectangle has no edges: its last column and row would lie before its first, and the
    // lines drawn between them a speck outside it.
    if (r.right <= r.left || r.bottom <= r.top)
        return true;
    const int d = raised ? 56 : -56;
    const auto shift = [](uint8 c, int by) { return uint8(std::clamp(int(c) + by, 0, 255)); };
    const uint32 base = b->ConvertRGBValueToNative(red, green, blue);
    const uint32 light = b->ConvertRGBValueToNative(shift(red, d), shift(green, d), shift(blue, d));
    const uint32 dark = b->ConvertRGBValueToNative(shift(red, -d), shift(green, -d), shift(blue, -d));
    // The last column and row, held to the 32-bit range (rectangles from data may reach its ends).
    const int32 right = Saturate32(int64(r.right) - 1), bottom = Saturate32(int64(r.bottom) - 1);
    bool ok = true;
    if (fill && b->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill)) {
        ok &= b->Fill(base, r, nullptr);
        b->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
    }
    if (b->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockLine)) {
        ok &= b->DrawLine(r.left, r.top, right, r.top, int32(light), 1);
        ok &= b->DrawLine(r.left, r.top, r.left, bottom, int32(light), 1);
        ok &= b->DrawLine(right, r.top, right, bottom, int32(dark), 1);
        ok &= b->DrawLine(r.left, bottom, right, bottom, int32(dark), 1);
        b->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockLine);
    }
    return ok;
}

bool DrawRectangleOutline(cIKWBuffer* b, const cJNRect& r, uint32 color, uint32 thickness) {
    // The strokes' places in 64 bits, held to the 32-bit range: rectangles and thicknesses from
    // data may reach its ends. A stroke is at most as thick as the rectangle is wide or high, so
    // that a frame thicker than its rectangle fills it and draws nothing outside it.
    const int64 t = std::min({int64(thickness), int64(r.right) - r.left, int64(r.bottom) - r.top});
    if (t <= 0)
        return true; // no rectangle, or no thickness: nothing to draw
    const int32 right = Saturate32(int64(r.right) - 1), bottom = Saturate32(int64(r.bottom) - 1);
    const int32 lowStroke = Saturate32(r.bottom - t), rightStroke = Saturate32(r.right - t);
    const int32 c = int32(color);
    const uint32 stroke = uint32(t);
    return b->DrawLine(r.left, r.top, right, r.top, c, stroke) &&
           b->DrawLine(r.left, lowStroke, right, lowStroke, c, stroke) &&
           b->DrawLine(rightStroke, r.top, rightStroke, bottom, c, stroke) &&
           b->DrawLine(r.left, r.top, r.left, bottom, c, stroke);
}

void FillEllipse(cIKWBuffer* b, int32 x1, int32 y1, int32 x2, int32 y2, uint32 color) {
    if (!b->Lock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill))
        return;
    cJNSpanList spans;
    spans.SetRowWindow(0, int32(b->Height()));
    spans.SetEllipse(float(x1), float(y1), float(x2) + 1.0f, float(y2) + 1.0f);
    spans.Draw(b, color);
    b->Unlock(cIKWBuffer::kLockWrite | cIKWBuffer::kLockFill);
}

void DrawTriangle(cIKWBuffer* b, float x1, float y1, float x2, float y2, float x3, float y3, uint32 color) {
    const float points[6] = {x1, y1, x2, y2, x3, y3};
    cJNSpanList spans;
    spans.SetRowWindow(0, int32(b->Height()));
    spans.SetPolygonSimple(points, 3);
    spans.Draw(b, color);
}

} // namespace gfx2d
