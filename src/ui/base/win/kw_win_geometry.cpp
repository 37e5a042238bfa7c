// The geometry of cKWWin: its area in the parent's coordinates, the absolute (screen) area derived
// from it, moves and resizes, and conversions between window, parent and screen coordinates.
//
// Areas come from UI scripts and may lie anywhere in the 32-bit range: every sum and difference of
// edges, sizes and offsets is taken in 64 bits and held to the range.
#include "ui/base/win/kw_win.h"

#include "util/base/int32_range.h"

namespace {

int64 Width64(const cJNRect& r) {
    return int64(r.right) - r.left;
}

int64 Height64(const cJNRect& r) {
    return int64(r.bottom) - r.top;
}

} // namespace

bool cKWWin::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const int64 oldWidth = Width64(mArea);
    const int64 oldHeight = Height64(mArea);
    const cJNRect area(left, top, right, bottom);
    if (area != mArea)
        ask_for_frame();
    mArea = area;
    if ((mFlags & kWinFlagPBuff) != 0 && (Width64(mArea) != oldWidth || Height64(mArea) != oldHeight))
        PrivateBuffer(true);
    CalcAbsoluteArea();
    SetAreaToDrawToRecursive();
    return true;
}

bool cKWWin::SetArea(const cJNRect& area) {
    return SetArea(area.left, area.top, area.right, area.bottom);
}

bool cKWWin::SetW(int32 width) {
    return SetArea(mArea.left, mArea.top, JNSaturateToInt32(int64(mArea.left) + width), mArea.bottom);
}

bool cKWWin::SetH(int32 height) {
    return SetArea(mArea.left, mArea.top, mArea.right, JNSaturateToInt32(int64(mArea.top) + height));
}

bool cKWWin::SetSize(int32 width, int32 height) {
    return SetArea(mArea.left, mArea.top, JNSaturateToInt32(int64(mArea.left) + width),
                   JNSaturateToInt32(int64(mArea.top) + height));
}

bool cKWWin::SetSize(const cJNPoint& size) {
    return SetSize(size.x, size.y);
}

bool cKWWin::KWWinMoveTo(int32 x, int32 y) {
    return SetArea(x, y, JNSaturateToInt32(x + Width64(mArea)), JNSaturateToInt32(y + Height64(mArea)));
}

bool cKWWin::KWWinOffset(int32 dx, int32 dy) {
    return SetArea(JNSaturateToInt32(int64(mArea.left) + dx), JNSaturateToInt32(int64(mArea.top) + dy),
                   JNSaturateToInt32(int64(mArea.right) + dx), JNSaturateToInt32(int64(mArea.bottom) + dy));
}

bool cKWWin::CenterWindowInRect(const cJNRect* rect) {
    return rect != nullptr && CenterWindowInRect(*rect);
}

bool cKWWin::CenterWindowInRect(const cJNRect& rect) {
    const int64 width = Width64(mArea);
    const int64 height = Height64(mArea);
    const int32 left = JNSaturateToInt32(rect.left + (Width64(rect) - width) / 2);
    const int32 top = JNSaturateToInt32(rect.top + (Height64(rect) - height) / 2);
    return SetArea(left, top, JNSaturateToInt32(left + width), JNSaturateToInt32(top + height));
}

bool cKWWin::FitRectToWindow(cJNRect& rect, int32 margin) {
    const int64 width = GetW();
    const int64 height = GetH();
    if (rect.left < 0)
        rect.left = margin;
    if (rect.top < 0)
        rect.top = margin;
    if (rect.right > width) {
        const int64 shift = rect.right - (width - margin);
        rect.left = JNSaturateToInt32(rect.left - shift);
        rect.right = JNSaturateToInt32(rect.right - shift);
    }
    if (rect.bottom > height) {
        const int64 shift = rect.bottom - (height - margin);
        rect.top = JNSaturateToInt32(rect.top - shift);
        rect.bottom = JNSaturateToInt32(rect.bottom - shift);
    }
    return margin + Width64(rect) <= width && margin + Height64(rect) <= height;
}

void cKWWin::CalcAbsoluteArea() {
    int64 dx = 0;
    int64 dy = 0;
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        const cJNRect* parentArea = p->GetArea();
        dx += parentArea->left;
        dy += parentArea->top;
    }
    const cJNRect area(JNSaturateToInt32(mArea.left + dx), JNSaturateToInt32(mArea.top + dy),
                       JNSaturateToInt32(mArea.right + dx), JNSaturateToInt32(mArea.bottom + dy));
    if (area.left != mAreaAbsolute.left || area.top != mAreaAbsolute.top ||
        area.right != mAreaAbsolute.right || area.bottom != mAreaAbsolute.bottom)
        HitLayoutChanged();
    mAreaAbsolute = area;
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children())
        child->CalcAbsoluteArea();
}

void cKWWin::WindowToScreenCoordinates(int32& x, int32& y) {
    x = JNSaturateToInt32(int64(x) + mAreaAbsolute.left);
    y = JNSaturateToInt32(int64(y) + mAreaAbsolute.top);
}

void cKWWin::ScreenToWindowCoordinates(int32& x, int32& y) {
    int32 ox = 0;
    int32 oy = 0;
    WindowToScreenCoordinates(ox, oy);
    x = JNSaturateToInt32(int64(x) - ox);
    y = JNSaturateToInt32(int64(y) - oy);
}

bool cKWWin::WindowToWindowCoordinates(cIKWWin* other, int32& x, int32& y) {
    if (other == nullptr)
        return false;
    WindowToScreenCoordinates(x, y);
    other->ScreenToWindowCoordinates(x, y);
    return true;
}

bool cKWWin::IsPointInWindowScreenCoordinates(int32 x, int32 y) {
    if (x < mAreaAbsolute.left || x >= mAreaAbsolute.right || y < mAreaAbsolute.top ||
        y >= mAreaAbsolute.bottom) {
        sHitByArea = true;
        return false;
    }
    if ((mFlags & kWinFlagMouseTrans) == 0) {
        sHitByArea = true;
        return true;
    }
    ScreenToWindowCoordinates(x, y);
    return !is_point_transparent(x, y);
}

bool cKWWin::IsPointInWindowWindowCoordinates(int32 x, int32 y) {
    if (x < 0 || x >= GetW() || y < 0 || y >= GetH())
        return false;
    return (mFlags & kWinFlagMouseTrans) == 0 || !is_point_transparent(x, y);
}

bool cKWWin::IsPointInWindowParentCoordinates(int32 x, int32 y) {
    return x >= mArea.left && x < mArea.right && y >= mArea.top && y < mArea.bottom;
}
