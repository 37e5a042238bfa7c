// The geometry of cKWWin: its area in the parent's coordinates, the absolute (screen) area derived
// from it, moves and resizes, and conversions between window, parent and screen coordinates.
#include "ui/base/win/kw_win.h"

#include "gfx2d/buffer/saturate.h"

bool cKWWin::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const int32 oldWidth = mArea.Width();
    const int32 oldHeight = mArea.Height();
    const cJNRect area(left, top, right, bottom);
    if (area != mArea)
        ask_for_frame();
    mArea = area;
    if ((mFlags & kWinFlagPBuff) != 0 && (mArea.Width() != oldWidth || mArea.Height() != oldHeight))
        PrivateBuffer(true);
    CalcAbsoluteArea();
    SetAreaToDrawToRecursive();
    return true;
}

bool cKWWin::SetArea(const cJNRect& area) {
    return SetArea(area.left, area.top, area.right, area.bottom);
}

bool cKWWin::SetW(int32 width) {
    return SetArea(mArea.left, mArea.top, mArea.left + width, mArea.bottom);
}

bool cKWWin::SetH(int32 height) {
    return SetArea(mArea.left, mArea.top, mArea.right, mArea.top + height);
}

// The far edges are held to the 32-bit range: sizes and places may come from scripts.
bool cKWWin::SetSize(int32 width, int32 height) {
    return SetArea(mArea.left, mArea.top, gfx2d::Saturate32(int64(mArea.left) + width),
                   gfx2d::Saturate32(int64(mArea.top) + height));
}

bool cKWWin::SetSize(const cJNPoint& size) {
    return SetSize(size.x, size.y);
}

bool cKWWin::KWWinMoveTo(int32 x, int32 y) {
    return SetArea(x, y, gfx2d::Saturate32(int64(x) + mArea.Width()), gfx2d::Saturate32(int64(y) + mArea.Height()));
}

bool cKWWin::KWWinOffset(int32 dx, int32 dy) {
    return SetArea(mArea.left + dx, mArea.top + dy, mArea.right + dx, mArea.bottom + dy);
}

bool cKWWin::CenterWindowInRect(const cJNRect* rect) {
    return rect != nullptr && CenterWindowInRect(*rect);
}

bool cKWWin::CenterWindowInRect(const cJNRect& rect) {
    const int32 width = mArea.Width();
    const int32 height = mArea.Height();
    const int32 left = rect.left + (rect.Width() - width) / 2;
    const int32 top = rect.top + (rect.Height() - height) / 2;
    return SetArea(left, top, left + width, top + height);
}

bool cKWWin::FitRectToWindow(cJNRect& rect, int32 margin) {
    const int32 width = GetW();
    const int32 height = GetH();
    if (rect.left < 0)
        rect.left = margin;
    if (rect.top < 0)
        rect.top = margin;
    if (rect.right > width) {
        const int32 shift = rect.right - (width - margin);
        rect.left -= shift;
        rect.right -= shift;
    }
    if (rect.bottom > height) {
        const int32 shift = rect.bottom - (height - margin);
        rect.top -= shift;
        rect.bottom -= shift;
    }
    return margin + rect.Width() <= width && margin + rect.Height() <= height;
}

void cKWWin::CalcAbsoluteArea() {
    cJNRect area = mArea;
    for (cIKWWin* p = mpParent; p != nullptr; p = p->GetParentWin()) {
        const cJNRect* parentArea = p->GetArea();
        area.left += parentArea->left;
        area.top += parentArea->top;
        area.right += parentArea->left;
        area.bottom += parentArea->top;
    }
    if (area.left != mAreaAbsolute.left || area.top != mAreaAbsolute.top ||
        area.right != mAreaAbsolute.right || area.bottom != mAreaAbsolute.bottom)
        HitLayoutChanged();
    mAreaAbsolute = area;
    cChildReadLock lock(this);
    for (cIKWWin* child : lock.Children())
        child->CalcAbsoluteArea();
}

void cKWWin::WindowToScreenCoordinates(int32& x, int32& y) {
    x += mAreaAbsolute.left;
    y += mAreaAbsolute.top;
}

void cKWWin::ScreenToWindowCoordinates(int32& x, int32& y) {
    int32 ox = 0;
    int32 oy = 0;
    WindowToScreenCoordinates(ox, oy);
    x -= ox;
    y -= oy;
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
