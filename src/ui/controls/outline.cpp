#include "ui/controls/outline.h"

#include <algorithm>

#include "framework/core/jn_service_accessors.h"
#include "gfx2d/draw/kw_draw_context_interface.h"
#include "ui/base/host/win_graphics.h"
#include "ui/interfaces/kw_win_ctrl_mgr_interface.h"
#include "util/base/int32_range.h"

namespace {

constexpr uint32 kOutlineDark = 0xa8963fad;
constexpr uint32 kOutlineLight = 0x08963faf;
constexpr uint32 kOutlineFill = 0x68963f6f;

uint32 Opaque(uint8 r, uint8 g, uint8 b) {
    return 0xff000000u | uint32(r) << 16 | uint32(g) << 8 | b;
}

} // namespace

cKWWinOutline::cKWWinOutline() {
    // Without a control manager the toolkit's own defaults stand: (64, 64, 64) and (192, 192, 192).
    if (cIKWWinCtrlMgr* wcm = JN::WCM()) {
        uint8 r = 0, g = 0, b = 0;
        if (wcm->DefaultColor(kOutlineDark, r, g, b))
            mDark = Opaque(r, g, b);
        if (wcm->DefaultColor(kOutlineLight, r, g, b))
            mLight = Opaque(r, g, b);
        if (wcm->DefaultColor(kOutlineFill, r, g, b))
            cKWWin::SetFillColor(r, g, b);
    }
}

cKWWinOutline::~cKWWinOutline() = default;

bool cKWWinOutline::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWWinOutlineIID) {
        *out = static_cast<cIKWWinOutline*>(this);
        AddRef();
        return true;
    }
    return cKWWin::QueryInterface(iid, out);
}

bool cKWWinOutline::SetFlags(uint32 flags) {
    mOutlineFlags = flags;
    return true;
}

bool cKWWinOutline::SetColor(uint32 index, uint8 r, uint8 g, uint8 b) {
    if (index == 0)
        cKWWin::SetFillColor(r, g, b);
    else if (index == 1)
        mDark = Opaque(r, g, b);
    else if (index == 2)
        mLight = Opaque(r, g, b);
    return true;
}

bool cKWWinOutline::GetColor(uint32 index, uint8& r, uint8& g, uint8& b) {
    uint32 c = 0;
    if (index == 0)
        c = GetFillColorRGB();
    else if (index == 1)
        c = mDark;
    else if (index == 2)
        c = mLight;
    else
        return true;
    r = uint8(c >> 16);
    g = uint8(c >> 8);
    b = uint8(c);
    return true;
}

uint32 cKWWinOutline::GetColor(uint32 index) {
    if (index > 2)
        return 0;
    uint8 r = 0, g = 0, b = 0;
    GetColor(index, r, g, b);
    uint32 native = 0;
    nKWWinHost::Graphics().ConvertRGBValueToNative(native, r, g, b);
    return native;
}

bool cKWWinOutline::SetDarkOutlineColor(uint32 native) {
    uint8 r = 0, g = 0, b = 0;
    nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b);
    return SetColor(1, r, g, b);
}

bool cKWWinOutline::SetLightOutlineColor(uint32 native) {
    uint8 r = 0, g = 0, b = 0;
    nKWWinHost::Graphics().ConvertNativeValueToRGB(native, r, g, b);
    return SetColor(2, r, g, b);
}

uint32 cKWWinOutline::GetDarkOutlineColor() {
    return GetColor(1);
}

uint32 cKWWinOutline::GetLightOutlineColor() {
    return GetColor(2);
}

// ---- The polygon ----

bool cKWWinOutline::SetShapePoly(int32 count, const cJNPoint* points, bool resize, bool allowShrink) {
    // A polygon needs its points: a count of 0 or less, or no points, changes nothing.
    if (count <= 0 || points == nullptr)
        return false;
    mPoints.assign(points, points + count);
    mOutlineFlags |= kPolygon;
    cJNRect bounds(points[0].x, points[0].y, points[0].x, points[0].y);
    size_t start = 0;
    for (size_t i = 0; i < mPoints.size(); ++i) {
        const cJNPoint& p = mPoints[i];
        bounds = cJNRect(std::min(bounds.left, p.x), std::min(bounds.top, p.y), std::max(bounds.right, p.x),
                         std::max(bounds.bottom, p.y));
        const cJNPoint& s = mPoints[start];
        if (p.y < s.y || (p.y == s.y && p.x < s.x))
            start = i;
    }
    mBounds = bounds;
    std::rotate(mPoints.begin(), mPoints.begin() + std::ptrdiff_t(start), mPoints.end());
    if (resize)
        ResizeToFitVertexBounds(allowShrink);
    mScanlines.clear();
    InvalidateSelf();
    return true;
}

bool cKWWinOutline::ResizeToFitVertexBounds(bool allowShrink) {
    int32 width = mBounds.right, height = mBounds.bottom;
    if (!allowShrink) {
        width = std::max(width, GetW());
        height = std::max(height, GetH());
    }
    return cKWWin::SetSize(std::max(width, 0), std::max(height, 0));
}

bool cKWWinOutline::GetVertexBounds(cJNRect& bounds) {
    bounds = mBounds;
    return true;
}

int32 cKWWinOutline::GetPolyCount() {
    return (mOutlineFlags & kPolygon) != 0 ? int32(mPoints.size()) : 4;
}

bool cKWWinOutline::GetShapePoly(cJNPoint* points, int32 room) {
    if (points == nullptr)
        return false;
    std::vector<cJNPoint> shape = mPoints;
    if ((mOutlineFlags & kPolygon) == 0) {
        const cJNRect& a = mAreaToDrawTo;
        shape = {cJNPoint(a.left, a.top), cJNPoint(a.left, a.bottom), cJNPoint(a.right, a.bottom),
                 cJNPoint(a.right, a.top)};
    }
    const size_t n = room < 0 ? shape.size() : std::min(shape.size(), size_t(room));
    std::copy(shape.begin(), shape.begin() + std::ptrdiff_t(n), points);
    return true;
}

bool cKWWinOutline::SetArea(int32 left, int32 top, int32 right, int32 bottom) {
    const bool done = cKWWin::SetArea(left, top, right, bottom);
    mScanlines.clear();
    return done;
}

void cKWWinOutline::crossings_of_row(int32 y, std::vector<int32>& row) const {
    row.clear();
    // Every edge lies within the vertex bounds: a row outside them crosses none.
    if ((mOutlineFlags & kPolygon) == 0 || y < mBounds.top || y > mBounds.bottom)
        return;
    const int64 n = int64(mPoints.size());
    auto at = [&](int64 i) { return mPoints[size_t(((i % n) + n) % n)]; };
    for (int64 i = 0; i < n; ++i) {
        const cJNPoint v = at(i), w = at(i + 1), u = at(i - 1);
        if (v.y == y && w.y == y) {
            // A flat top or bottom, perhaps of several edges in one line: its first corner from its
            // first edge, its last from the edge that leaves it (the smaller of the two ends would
            // be that last corner twice for one running left). Where it is a step, the edge leaving
            // it is the one crossing.
            if (u.y == y)
                continue; // not the first edge of the run
            int64 after = i + 2;
            while (after < i + n && at(after).y == y)
                ++after;
            const cJNPoint z = at(after);
            if ((u.y < y && z.y < y) || (u.y > y && z.y > y))
                row.push_back(v.x);
        } else if (w.y == y) {
            continue;
        } else if (v.y == y) {
            row.push_back(v.x);
            // A corner pointing up or down (both its neighbours on one side of the row) is where
            // the fill begins and ends at once: counted once, it would pair the crossings after it
            // wrongly, filling the gap between two peaks or leaving one beside a notch's tip.
            if (u.y != y && (u.y < y) == (w.y < y))
                row.push_back(v.x);
        } else if ((v.y < y && w.y < y) || (v.y > y && w.y > y)) {
            continue;
        } else {
            // In 64 bits: the differences of far nodes leave the 32-bit range; the crossing lies
            // between the edge's ends, so it fits again.
            row.push_back(int32(v.x + (int64(w.x) - v.x) * (int64(y) - v.y) / (int64(w.y) - v.y)));
        }
    }
    std::sort(row.begin(), row.end());
}

const std::vector<int32>& cKWWinOutline::ScanLine(int32 y) {
    static const std::vector<int32> kNone;
    if (y < 0 || y >= GetH())
        return kNone;
    auto [it, added] = mScanlines.try_emplace(y);
    if (added)
        crossings_of_row(y, it->second);
    return it->second;
}

// ---- Messages and painting ----

bool cKWWinOutline::DoMessage(cKWMessage& message) {
    cIKWWin* target = GetNotificationTarget();
    if (target == nullptr || !IsWindowValid(target))
        return false;
    cKWMessage forwarded = nKWWinMsg::MessageForParent(message, mArea);
    cBusyScope busy(this);
    return target->DoMessage(forwarded);
}

bool cKWWinOutline::KWPaint() {
    cIKWDrawContext* context = GetDrawContext();
    const cJNRect a = mAreaToDrawTo;
    if (context == nullptr || a.Width() <= 0 || a.Height() <= 0)
        return true;
    const int32 L = a.left, T = a.top;
    const bool sunken = (mOutlineFlags & kSunken) != 0;
    const bool raised = !sunken && (mOutlineFlags & kRaised) != 0;
    // The colour of the top-left (first) and bottom-right (second) sides.
    const uint32 first = raised ? mLight : mDark;
    const uint32 second = sunken ? mLight : mDark;
    if ((mOutlineFlags & kPolygon) != 0) {
        if ((mOutlineFlags & kFill) != 0 && mPoints.size() >= 3) {
            // The rows the clip lets through, of those the polygon covers (clip and origin are in
            // the target's coordinates).
            const cJNRect clip = context->GetClipRect();
            const cJNPoint origin = context->GetOrigin();
            const int64 first = std::max<int64>({0, int64(clip.top) - origin.y - T, mBounds.top});
            const int64 last = std::min<int64>(
                {int64(GetH()), int64(clip.bottom) - origin.y - T, int64(mBounds.bottom) + 1});
            context->SetColor(0xff000000u | GetFillColorRGB());
            for (int64 y = first; y < last; ++y) {
                const std::vector<int32>& row = ScanLine(int32(y));
                const int32 rowY = JNSaturateToInt32(T + y);
                for (size_t k = 0; k + 1 < row.size(); k += 2)
                    if (row[k] != row[k + 1])
                        context->Line(JNSaturateToInt32(int64(L) + row[k]), rowY,
                                      JNSaturateToInt32(int64(L) + row[k + 1]), rowY);
            }
        }
        if ((mOutlineFlags & (kFlat | kSunken | kRaised)) != 0) {
            for (size_t i = 0; i < mPoints.size(); ++i) {
                const cJNPoint v = mPoints[i], w = mPoints[(i + 1) % mPoints.size()];
                const bool firstSide = w.y > v.y || (w.y == v.y && w.x < v.x);
                context->SetColor(firstSide ? first : second);
                context->Line(JNSaturateToInt32(int64(L) + v.x), JNSaturateToInt32(int64(T) + v.y),
                              JNSaturateToInt32(int64(L) + w.x), JNSaturateToInt32(int64(T) + w.y));
            }
        }
        return true;
    }
    if ((mOutlineFlags & kFill) != 0) {
        context->SetColor(0xff000000u | GetFillColorRGB());
        context->Fill(a);
    }
    const int32 R = a.right - 1, B = a.bottom - 1;
    context->SetColor(first);
    context->Line(L, T, R, T);
    context->Line(L, T, L, B);
    context->SetColor(second);
    context->Line(R, T, R, B);
    context->Line(L, B, R, B);
    // The software engine's lines stop short of their last pixel, and the right and bottom sides
    // both end in the bottom-right corner: filled on its own, so that the frame is closed there.
    context->Fill(cJNRect(R, B, a.right, a.bottom));
    return true;
}
