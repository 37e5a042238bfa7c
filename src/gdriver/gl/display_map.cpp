#include "gdriver/gl/display_map.h"

#include <algorithm>

namespace DisplayPicker {

std::vector<MapRect> ScaleDisplaysIntoMap(const std::vector<DisplayInfo>& displays, const MapRect& item) {
    std::vector<MapRect> rects(displays.size(), MapRect{item.left, item.top, item.left, item.top});
    // The union of the displays with area, in 64 bits: bounds far apart must not overflow.
    int64 left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const DisplayInfo& d : displays) {
        if (d.bounds.width <= 0 || d.bounds.height <= 0)
            continue;
        const int64 x0 = d.bounds.x, y0 = d.bounds.y;
        const int64 x1 = x0 + d.bounds.width, y1 = y0 + d.bounds.height;
        left = any ? std::min(left, x0) : x0;
        top = any ? std::min(top, y0) : y0;
        right = any ? std::max(right, x1) : x1;
        bottom = any ? std::max(bottom, y1) : y1;
        any = true;
    }
    const int64 itemWidth = int64(item.right) - item.left;
    const int64 itemHeight = int64(item.bottom) - item.top;
    if (!any || itemWidth <= 0 || itemHeight <= 0)
        return rects;
    const int64 unionWidth = right - left;
    const int64 unionHeight = bottom - top;
    // Fit the width; fit the height instead when the fitted height would not fit.
    int64 width = itemWidth;
    int64 height = unionHeight * itemWidth / unionWidth;
    if (height > itemHeight) {
        height = itemHeight;
        width = unionWidth * itemHeight / unionHeight;
    }
    const int64 mapLeft = item.left + (itemWidth - width) / 2;
    const int64 mapTop = item.top + (itemHeight - height) / 2;
    for (size_t i = 0; i < displays.size(); ++i) {
        const platform::DisplayBounds& b = displays[i].bounds;
        if (b.width <= 0 || b.height <= 0)
            continue;
        const auto x = [&](int64 v) { return int32(mapLeft + (v - left) * width / unionWidth); };
        const auto y = [&](int64 v) { return int32(mapTop + (v - top) * height / unionHeight); };
        rects[i] = {x(b.x), y(b.y), x(int64(b.x) + b.width), y(int64(b.y) + b.height)};
    }
    return rects;
}

cDisplayMap::cDisplayMap(const std::vector<DisplayInfo>& displays, int32 highlighted, const MapRect& item)
    : mRects(ScaleDisplaysIntoMap(displays, item)),
      mHighlighted(highlighted >= 0 && size_t(highlighted) < displays.size() ? highlighted : 0) {}

cDisplayMap::eClick cDisplayMap::Click(int32 x, int32 y, uint64 timeMs, uint32 doubleClickMs) {
    for (size_t i = 0; i < mRects.size(); ++i) {
        if (!mRects[i].Contains(x, y))
            continue;
        if (int32(i) != mHighlighted) {
            mHighlighted = int32(i);
            mHaveClick = false;
            return eClick::kHandled;
        }
        if (mHaveClick && timeMs >= mLastClickMs && timeMs - mLastClickMs <= doubleClickMs) {
            mHaveClick = false;
            return eClick::kChosen;
        }
        mHaveClick = true;
        mLastClickMs = timeMs;
        return eClick::kHandled;
    }
    mHaveClick = false;
    return eClick::kNotHandled;
}

void cDisplayMap::Tab(bool shift) {
    const int32 count = int32(mRects.size());
    if (count == 0)
        return;
    mHighlighted = shift ? (mHighlighted + count - 1) % count : (mHighlighted + 1) % count;
    mHaveClick = false;
}

} // namespace DisplayPicker
