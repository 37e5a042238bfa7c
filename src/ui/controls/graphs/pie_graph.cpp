#include "ui/controls/graphs/pie_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx2d/buffer/buffer_clip.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/interfaces/kw_buffer_interface.h"
#include "gfx2d/shapes/circle_flood_fill.h"
#include "ui/controls/control_refs.h"
#include "ui/controls/graphs/graph_fonts.h"
#include "ui/controls/graphs/graph_series.h"
#include "ui/interfaces/kw_font_interface.h"
#include "util/base/int32_range.h"

const PieGraphSeriesInfo cKWPieGraph::defaultSeriesInfoArray[8] = {};

namespace nKWGraphs {

bool SaturationMaskBlt(cIKWBuffer* target, cIKWBuffer* mask, const cJNRect& maskRect, const cJNPoint& at,
                       const cJNRect* clip) {
    if (target == nullptr || mask == nullptr || mask->GetBitsPerPixel() != 8)
        return false;
    // The mask rectangle is kept inside the mask and the part landing beyond the target's edges is
    // cut, in 64 bits: a rectangle or point near the ends of the int32 range puts its far edge past
    // them. What is left is clipped against the target and the clip rectangle.
    int64 sl = std::max<int64>(maskRect.left, 0), st = std::max<int64>(maskRect.top, 0);
    int64 sr = std::min<int64>(maskRect.right, mask->Width()), sb = std::min<int64>(maskRect.bottom, mask->Height());
    int64 dl = int64(at.x) + (sl - maskRect.left), dt = int64(at.y) + (st - maskRect.top);
    if (dl < 0) {
        sl -= dl;
        dl = 0;
    }
    if (dt < 0) {
        st -= dt;
        dt = 0;
    }
    sr = std::min<int64>(sr, sl + (int64(target->Width()) - dl));
    sb = std::min<int64>(sb, st + (int64(target->Height()) - dt));
    if (sr <= sl || sb <= st)
        return false;
    cJNRect source{int32(sl), int32(st), int32(sr), int32(sb)};
    cJNRect dest(int32(dl), int32(dt), int32(dl + (sr - sl)), int32(dt + (sb - st)));
    if (!gfx2d::GenericBufferClip(target, source, dest, clip, mask))
        return false;
    const uint32 bits = target->GetBitsPerPixel();
    if (bits != 16 && bits != 32)
        return false;
    if (!target->Lock(0x8040))
        return false;
    if (!mask->Lock(0x8040)) {
        target->Unlock(0x8040);
        return false;
    }
    const uint8* maskBits = mask->GetColorSurfaceBits();
    const int32 maskStride = mask->GetColorSurfaceStride();
    for (int32 y = 0; y < source.Height(); ++y) {
        for (int32 x = 0; x < source.Width(); ++x) {
            const int32 m = maskBits[intptr_t(source.top + y) * maskStride + source.left + x];
            if (m >= 125 && m <= 131)
                continue;
            const int32 tx = dest.left + x, ty = dest.top + y;
            uint8 c[4] = {0, 0, 0, 0};
            target->ConvertNativeValueToRGBA(target->GetPixel(tx, ty), c[0], c[1], c[2], c[3]);
            for (int i = 0; i < 3; ++i)
                c[i] = uint8(m >= 132 ? c[i] + (255 - c[i]) * (m - 128) / 128 : c[i] * m / 128);
            target->SetPixel(tx, ty, target->ConvertRGBAValueToNative(c[0], c[1], c[2], c[3]));
        }
    }
    mask->Unlock(0x8040);
    target->Unlock(0x8040);
    return true;
}

} // namespace nKWGraphs

cKWPieGraph::cKWPieGraph() {
    mAxisLines = false;
    for (int a = 0; a < 2; ++a) {
        mMajorTicks[a] = mMinorTicks[a] = mMajorGrid[a] = mMinorGrid[a] = mTickText[a] = false;
    }
}

cKWPieGraph::~cKWPieGraph() {
    cKWPieGraph::Shutdown();
}

bool cKWPieGraph::QueryInterface(uint32 iid, void** out) {
    if (iid == kIKWPieGraphIID) {
        *out = static_cast<cIKWPieGraph*>(this);
        AddRef();
        return true;
    }
    return cKWGraph::QueryInterface(iid, out);
}

bool cKWPieGraph::Shutdown() {
    nKWControls::DropRef(mpShadeMask);
    nKWControls::DropRef(mpDiskMask);
    nKWControls::DropRef(mpPercentageFont);
    return cKWGraph::Shutdown();
}

bool cKWPieGraph::SetViewType(ViewType type) {
    mViewType = type;
    return changed();
}

bool cKWPieGraph::SetPercentageTextDecimalPlaces(uint32 places) {
    mDecimalPlaces = std::min(places, 9u);
    return changed();
}

bool cKWPieGraph::SetPercentageTextFont(cIKWFont* font, uint32 colour) {
    set_font(mpPercentageFont, mPercentageColor, font, colour);
    return changed();
}

bool cKWPieGraph::SetMinPercentageToDisplay(float share) {
    if (std::isnan(share) || share < 0.0f)
        share = 0.0f;
    if (share > 1.0f)
        share /= 100.0f;
    mMinPercentage = std::min(share, 1.0f);
    return changed();
}

bool cKWPieGraph::SetGraphArea(const cJNRect& area) {
    cKWGraph::SetGraphArea(area);
    if (mGraphArea.left == kAutoRect)
        return changed(); // placed when the first redraw fixes the area
    const cJNRect& g = mGraphArea;
    mDiskRect = cJNRect(mDiskBounds.left + g.left, mDiskBounds.top + g.top, mDiskBounds.right + g.left,
                        mDiskBounds.bottom + g.top);
    return changed();
}

bool cKWPieGraph::Set3DViewMaskBuffers(cIKWBuffer* shade, cIKWBuffer* disk) {
    nKWControls::ExchangeRef(mpShadeMask, shade);
    nKWControls::ExchangeRef(mpDiskMask, disk);
    if (mpShadeMask != nullptr && mpDiskMask != nullptr)
        mViewType = k3D;
    if (mpDiskMask == nullptr || !mpDiskMask->Lock(0x8080))
        return changed();
    const int32 w = int32(mpDiskMask->Width()), h = int32(mpDiskMask->Height());
    const uint32 key = mpDiskMask->GetPixel(0, 0);
    int32 minX = w, minY = h, maxX = -1, maxY = -1;
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x)
            if (mpDiskMask->GetPixel(x, y) != key) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX >= 0) {
        mDiskBounds = cJNRect(minX, minY, maxX + 1, maxY + 1);
        // An automatic graph area is not placed yet; SetGraphArea moves the disk when it is.
        const int32 dx = mGraphArea.left == kAutoRect ? 0 : mGraphArea.left;
        const int32 dy = mGraphArea.left == kAutoRect ? 0 : mGraphArea.top;
        mDiskRect = cJNRect(mDiskBounds.left + dx, mDiskBounds.top + dy, mDiskBounds.right + dx, mDiskBounds.bottom + dy);
        mDepth = mpShadeMask != nullptr ? std::max(int32(mpShadeMask->Height()) - (maxY + 1), 0) : 0;
    } else {
        mDiskRect = cJNRect(0, 0, w, h);
        mDepth = 0;
    }
    mpDiskMask->Unlock(0x8080);
    return changed();
}

// A value that is no number or infinite has no share of the pie: it counts as 0. The total is summed
// in double so that values near the float range do not overflow it and leave every share 0.
void cKWPieGraph::MakeNormalizedDataArray(const std::vector<float>& values, std::vector<float>& out) {
    auto size = [](float v) { return std::isfinite(v) ? std::fabs(double(v)) : 0.0; };
    double total = 0.0;
    for (float v : values)
        total += size(v);
    total = std::max(total, 0.0001);
    for (float v : values)
        out.push_back(float(size(v) / total));
}

bool cKWPieGraph::GetLineFromCenterOfDiskToEdge(float fraction, cJNPoint& centre, cJNPoint& edge) {
    // The disk is not placed before the first redraw (its rect is still the empty marker); sums and
    // differences are taken in 64 bits so that such a rect gives a defined point.
    const cJNRect& d = mDiskRect;
    centre = cJNPoint(int32((int64(d.left) + d.right) / 2), int32((int64(d.top) + d.bottom) / 2));
    if (mViewType != kFlat && mViewType != k3D)
        return false;
    if (!std::isfinite(fraction))
        fraction = 0.0f;
    const float a = fraction * 6.2831855f + 1.5707964f;
    const float width = float(int64(d.right) - d.left), height = float(int64(d.bottom) - d.top);
    const float halfW = width * 0.5f;
    float halfH = height * 0.5f;
    if (mViewType == k3D && width != 0.0f)
        halfH = width * 0.5f * (height / width);
    auto offset = [](float v) { return int32(std::clamp(v, -2147483520.0f, 2147483520.0f)); };
    edge = cJNPoint(JNSaturateToInt32(int64(centre.x) + offset(std::cos(a) * halfW)),
                    JNSaturateToInt32(int64(centre.y) - offset(std::sin(a) * halfH)));
    return true;
}

bool cKWPieGraph::GetPositionForPercentageText(float start, float end, cJNPoint& point) {
    cJNPoint centre(0, 0), edge(0, 0);
    if (!GetLineFromCenterOfDiskToEdge((start + end) * 0.5f, centre, edge))
        return false;
    const float k = end - start > 0.1f ? 0.6f : 0.8f;
    auto along = [k](int32 from, int32 to) {
        return int32(int64(from) + int64(k * float(int64(to) - from)));
    };
    point = cJNPoint(along(centre.x, edge.x), along(centre.y, edge.y));
    return true;
}

bool cKWPieGraph::GetPositionForPercentageText(uint32 slice, cJNPoint& point) {
    std::vector<float> shares;
    MakeNormalizedDataArray(mValues, shares);
    if (slice >= shares.size())
        return false;
    float start = 0.0f;
    for (uint32 i = 0; i < slice; ++i)
        start += shares[i];
    return GetPositionForPercentageText(start, start + shares[slice], point);
}

bool cKWPieGraph::SetSeriesCount(uint32 count) {
    mValues.resize(count, 0.0f);
    mInfo.resize(count);
    for (uint32 i = 0; i < count; ++i)
        if (mInfo[i].name.Strlen() == 0)
            mInfo[i] = defaultSeriesInfoArray[i % 8];
    return changed();
}

bool cKWPieGraph::InsertSeries(uint32 index) {
    nKWGraphs::InsertSeriesAt(mValues, mInfo, index, 1.0f, defaultSeriesInfoArray[0]);
    return changed();
}

bool cKWPieGraph::RemoveSeries(uint32 index) {
    nKWGraphs::RemoveSeriesAt(mValues, mInfo, index);
    return changed();
}

bool cKWPieGraph::RemoveAllSeries() {
    for (size_t n = mValues.size(); n > 0; --n)
        RemoveSeries(kLast);
    return changed();
}

bool cKWPieGraph::SetSeriesColor(uint32 sliceColour, uint32 index, uint32 labelColour) {
    return changed(nKWGraphs::EachSeries(mInfo, index, [&](PieGraphSeriesInfo& i) {
        i.sliceColour = sliceColour;
        i.labelColour = labelColour;
    }));
}

bool cKWPieGraph::SetSeriesName(const cJNString& name, uint32 index) {
    return changed(nKWGraphs::EachSeries(mInfo, index, [&](PieGraphSeriesInfo& i) { i.name = name; }));
}

bool cKWPieGraph::SetSeriesInfo(const PieGraphSeriesInfo& info, uint32 index) {
    return changed(nKWGraphs::ReplaceSeriesInfo(mInfo, info, index));
}

bool cKWPieGraph::InsertSeriesInfo(const PieGraphSeriesInfo& info, uint32 index) {
    nKWGraphs::InsertSeriesInfoAt(mInfo, info, index);
    return changed();
}

bool cKWPieGraph::RemoveSeriesInfo(uint32 index) {
    nKWGraphs::RemoveSeriesInfoAt(mInfo, index);
    return changed();
}

bool cKWPieGraph::InsertData(float value, uint32 index) {
    if (index == kLast) {
        const uint32 count = uint32(mValues.size());
        if (mInfo.size() < size_t(count) + 1)
            SetSeriesCount(count + 1);
        mValues.resize(size_t(count) + 1, 0.0f);
        return changed(SetData(value, count));
    }
    return changed(index < mValues.size() && SetData(value, index));
}

bool cKWPieGraph::RemoveData(uint32 index) {
    if (index == kLast && mValues.size() == 1)
        index = 0;
    if (index >= mValues.size())
        return false;
    mValues.erase(mValues.begin() + index);
    return changed();
}

bool cKWPieGraph::SetData(float value, uint32 index) {
    if (index == kLast && mValues.size() == 1)
        index = 0;
    if (index >= mValues.size())
        return false;
    mValues[index] = value;
    return changed();
}

bool cKWPieGraph::LoadDefaultFonts() {
    if (mpPercentageFont == nullptr) {
        if (cIKWFont* font = nKWGraphs::AcquireLabelFont(12)) {
            SetPercentageTextFont(font, kUnsetColor);
            font->Release();
        }
    }
    return cKWGraph::LoadDefaultFonts();
}

void cKWPieGraph::draw_label(cIKWBuffer* target, uint32 slice, float share, const cJNPoint& at) {
    if (!mPercentageLabels || mpPercentageFont == nullptr)
        return;
    char format[] = "%.0f%%";
    format[2] = char('0' + mDecimalPlaces);
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, double(share) * 100.0);
    if (n <= 0)
        return;
    const uint32 length = uint32(std::min(n, int(sizeof text) - 1));
    uint32 visible = length;
    const int32 w = mpPercentageFont->GetStringVisibleWidth(text, length, visible);
    const int32 h = int32(mpPercentageFont->CharHeight(nullptr, 0));
    const uint32 colour = slice < mInfo.size() && mInfo[slice].labelColour != kUnsetColor ? mInfo[slice].labelColour
                                                                                          : kFontOwnColor;
    mpPercentageFont->DrawTextLine(target, at.x - w / 2, at.y - h / 2, text, visible, colour, kFontOwnColor, nullptr,
                                   nullptr);
}

// Whether a flood fill from `seed` colours the slice from `start` to `end` (fractions of the turn
// from the top): the seed must lie inside the slice's sector of the disk. A slice of nothing, or one
// so thin that its label point rounds onto a neighbour, has no pixel of its own to start from, and
// filled from there it would paint the neighbour in its colour; it shows as its radii only.
bool cKWPieGraph::seed_in_slice(const cJNPoint& seed, float start, float end) const {
    if (!(end > start))
        return false;
    const cJNRect& d = mDiskRect;
    const double halfW = (double(d.right) - d.left) * 0.5, halfH = (double(d.bottom) - d.top) * 0.5;
    if (!(halfW > 0.0) || !(halfH > 0.0))
        return false;
    // The centre as the radii take it (halves rounding toward zero), and y growing upward.
    const double dx = (double(seed.x) - double((int64(d.left) + d.right) / 2)) / halfW;
    const double dy = (double((int64(d.top) + d.bottom) / 2) - double(seed.y)) / halfH;
    if (dx == 0.0 && dy == 0.0)
        return false; // where every radius meets
    double f = (std::atan2(dy, dx) - 1.5707963267948966) / 6.283185307179586;
    f -= std::floor(f);
    return f > double(start) && f < double(end);
}

// The point of the radius at `fraction` of the turn that lies just past the disk's edge: the edge
// point's offsets taken half a pixel and more further out, so that the radius's last pixel is on
// the rim or beyond it.
cJNPoint cKWPieGraph::rim_point(float fraction) const {
    const cJNRect& d = mDiskRect;
    const int64 cx = (int64(d.left) + d.right) / 2, cy = (int64(d.top) + d.bottom) / 2;
    if (!std::isfinite(fraction))
        fraction = 0.0f;
    const float a = fraction * 6.2831855f + 1.5707964f;
    const float halfW = float(int64(d.right) - d.left) * 0.5f, halfH = float(int64(d.bottom) - d.top) * 0.5f;
    auto offset = [](float v) { return int64(std::clamp(v, -2147483520.0f, 2147483520.0f)); };
    return cJNPoint(JNSaturateToInt32(cx + offset(std::cos(a) * (halfW + 1.5f))),
                    JNSaturateToInt32(cy - offset(std::sin(a) * (halfH + 1.5f))));
}

void cKWPieGraph::draw_flat(cIKWBuffer* target, const std::vector<float>& shares) {
    const cJNRect& g = mGraphArea;
    cJNRect disk(g.left + 1, g.top + 1, g.right - 1, g.bottom - 1);
    if (disk.Width() > disk.Height())
        disk.right = disk.left + disk.Height();
    else
        disk.bottom = disk.top + disk.Width();
    mDiskRect = disk;
    if (disk.Width() <= 0)
        return;
    if (target->Lock(0x8100)) {
        gfx2d::FillEllipse(target, disk.left, disk.top, disk.right - 1, disk.bottom - 1, 0xeeeeeeeeu);
        target->Unlock(0x8100);
    }
    const size_t n = shares.size();
    // Each radius is drawn out to the disk's rim (the edge point, its offsets truncated, can stop a
    // pixel short of it, and a slice's flood fill then ran round the radius's end into its
    // neighbours); the black radii drawn over them at the end cover the same pixels.
    auto radii = [&](size_t i, float start, uint32 colour) {
        const float end = i + 1 == n ? 0.0f : start + shares[i];
        cJNPoint centre(0, 0), b(0, 0);
        GetLineFromCenterOfDiskToEdge(end, centre, b);
        const cJNPoint from = rim_point(start), to = rim_point(end);
        DrawLine(target, centre.x, centre.y, from.x, from.y, int32(colour), 1);
        DrawLine(target, centre.x, centre.y, to.x, to.y, int32(colour), 1);
        return b;
    };
    float s = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const uint32 colour = i < mInfo.size() ? mInfo[i].sliceColour : 0;
        cJNPoint end(0, 0), label(0, 0);
        if (target->Lock(0x8004)) {
            end = radii(i, s, colour);
            target->Unlock(0x8004);
        }
        GetPositionForPercentageText(s, s + shares[i], label);
        if (label != end && seed_in_slice(label, s, s + shares[i]) && target->Lock(0x8400)) {
            gfx2d::JNDrawFloodFill(target, label.x, label.y, colour);
            target->Unlock(0x8400);
        }
        s += shares[i];
    }
    if (target->Lock(0x8200)) {
        gfx2d::JNDrawDrawCircle(target, disk.left, disk.top, disk.right, disk.bottom, 0, 1);
        target->Unlock(0x8200);
    }
    s = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (target->Lock(0x8004)) {
            radii(i, s, 0);
            target->Unlock(0x8004);
        }
        if (shares[i] >= mMinPercentage) {
            cJNPoint label(0, 0);
            GetPositionForPercentageText(s, s + shares[i], label);
            draw_label(target, uint32(i), shares[i], label);
        }
        s += shares[i];
    }
}

void cKWPieGraph::draw_3d(cIKWBuffer* target, const std::vector<float>& shares) {
    if (mpDiskMask != nullptr && target->Lock(0x8010)) {
        cJNRect whole;
        mpDiskMask->GetBufferArea(whole);
        for (int32 k = mDepth; k >= 0; --k) {
            const cJNRect to(mDiskRect.left, mDiskRect.top + k, mDiskRect.left + whole.Width(),
                             mDiskRect.top + k + whole.Height());
            target->Blt(mpDiskMask, whole, to, nullptr);
        }
        target->Unlock(0x8010);
    }
    const size_t n = shares.size();
    float s = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const uint32 colour = i < mInfo.size() ? mInfo[i].sliceColour : 0;
        cJNPoint centre(0, 0), end(0, 0), label(0, 0);
        if (target->Lock(0x8004)) {
            for (float f : {s, i + 1 == n ? 0.0f : s + shares[i]}) {
                cJNPoint edge(0, 0);
                GetLineFromCenterOfDiskToEdge(f, centre, edge);
                DrawLine(target, centre.x, centre.y, edge.x, edge.y, int32(colour), 1);
                if (edge.y > centre.y)
                    DrawLine(target, edge.x, edge.y, edge.x, edge.y + mDepth, int32(colour), 1);
                end = edge;
            }
            target->Unlock(0x8004);
        }
        GetPositionForPercentageText(s, s + shares[i], label);
        if (label != end && seed_in_slice(label, s, s + shares[i]) && target->Lock(0x8400)) {
            gfx2d::JNDrawFloodFill(target, label.x, label.y, colour);
            target->Unlock(0x8400);
        }
        s += shares[i];
    }
    if (mpShadeMask != nullptr) {
        cJNRect whole;
        mpShadeMask->GetBufferArea(whole);
        nKWGraphs::SaturationMaskBlt(target, mpShadeMask, whole, cJNPoint(mGraphArea.left, mGraphArea.top), nullptr);
    }
    s = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        cJNPoint label(0, 0);
        GetPositionForPercentageText(s, s + shares[i], label);
        draw_label(target, uint32(i), shares[i], label);
        s += shares[i];
    }
}

void cKWPieGraph::DrawGraphData(cIKWBuffer* target) {
    if (target == nullptr)
        return;
    std::vector<float> shares;
    MakeNormalizedDataArray(mValues, shares);
    if (mViewType == kFlat)
        draw_flat(target, shares);
    else if (mViewType == k3D)
        draw_3d(target, shares);
}
