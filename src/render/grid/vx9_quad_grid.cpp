// The quad grid's filing: elements are appended to every quadrant of their clamped rectangle with
// one reference each and removed by swapping the last entry into their slot.
#include "render/grid/vx9_quad_grid.h"

#include <algorithm>
#include <cmath>

VX9QuadGrid::VX9QuadGrid(float size, float quadrantSize) {
    SetSize(size, quadrantSize);
}

VX9QuadGrid::~VX9QuadGrid() {
    RemoveAllElements();
}

bool VX9QuadGrid::SetSize(float size, float quadrantSize) {
    ++mChanges;
    RemoveAllElements();
    const double n = std::trunc(0.1 + double(size) / double(quadrantSize));
    mCount = std::isfinite(n) && n > 0.0 ? static_cast<int32>(std::min(n, 4096.0)) : 0;
    mSize = size;
    mQuadrantSize = quadrantSize;
    mInverseQuadrantSize = 1.0f / quadrantSize;
    mQuadrants.assign(static_cast<size_t>(mCount),
                      std::vector<VX9QuadGridQuadrant>(static_cast<size_t>(mCount)));
    return true;
}

int32 VX9QuadGrid::IndexOf(float c) const {
    const float v = c * mInverseQuadrantSize - 0.5f;
    if (!std::isfinite(v))
        return v > 0 ? 0x3FFFFFFF : -0x3FFFFFFF;
    const float r = std::nearbyint(v); // the default rounding: to nearest, ties to even
    return static_cast<int32>(std::clamp(r, -1073741824.0f, 1073741824.0f));
}

void VX9QuadGrid::SetGridRectForElement(const VX9Rect<float>& rect, VX9GridElement* element) const {
    element->gridRect = {IndexOf(rect.left), IndexOf(rect.top), IndexOf(rect.right), IndexOf(rect.bottom)};
}

void VX9QuadGrid::GetQuadrantsOfGridRect(const VX9Rect<int32>& rect, int32& x0, int32& y0, int32& x1,
                                         int32& y1) const {
    x0 = std::max(rect.left, 0);
    y0 = std::max(rect.top, 0);
    x1 = std::min(rect.right, mCount - 1);
    y1 = std::min(rect.bottom, mCount - 1);
}

void VX9QuadGrid::GetQuadrantsOfScreenRect(const VX9Rect<float>& rect, int32& x0, int32& y0, int32& x1,
                                           int32& y1) const {
    GetQuadrantsOfGridRect({IndexOf(rect.left), IndexOf(rect.top), IndexOf(rect.right), IndexOf(rect.bottom)},
                           x0, y0, x1, y1);
}

void VX9QuadGrid::GetQuadrantsOfScreenRect(const VX9Rect<float>& rect, VX9QuadGridQuadrant** out,
                                           int32& count) {
    int32 x0, y0, x1, y1;
    GetQuadrantsOfScreenRect(rect, x0, y0, x1, y1);
    int32 written = 0;
    for (int32 x = x0; x <= x1 && written < count; ++x)
        for (int32 y = y0; y <= y1 && written < count; ++y)
            out[written++] = &Quadrant(x, y);
    count = written;
}

bool VX9QuadGrid::AddElement(VX9GridElement* element, uint32 flags) {
    ++mChanges;
    int32 x0, y0, x1, y1;
    GetQuadrantsOfGridRect(element->gridRect, x0, y0, x1, y1);
    bool any = false;
    for (int32 x = x0; x <= x1; ++x)
        for (int32 y = y0; y <= y1; ++y) {
            VX9QuadGridQuadrant& q = Quadrant(x, y);
            element->AddRef();
            q.elements.push_back(element);
            q.flags = static_cast<uint16>(q.flags | flags);
            any = true;
        }
    if (any)
        ++mElementCount;
    return any;
}

bool VX9QuadGrid::RemoveElement(VX9GridElement* element) {
    ++mChanges;
    int32 x0, y0, x1, y1;
    GetQuadrantsOfGridRect(element->gridRect, x0, y0, x1, y1);
    // The element may die on the last release: hold it until the walk is done.
    element->AddRef();
    bool any = false;
    for (int32 x = x0; x <= x1; ++x)
        for (int32 y = y0; y <= y1; ++y) {
            any = true;
            std::vector<VX9GridElement*>& list = Quadrant(x, y).elements;
            auto it = std::find(list.begin(), list.end(), element);
            if (it == list.end())
                continue;
            *it = list.back();
            list.pop_back();
            element->Release();
        }
    if (any)
        --mElementCount;
    element->Release();
    return any;
}

bool VX9QuadGrid::MoveElement(VX9GridElement* element, const VX9Rect<float>& rect, uint32 flags) {
    ++mChanges;
    const VX9Rect<int32> next{IndexOf(rect.left), IndexOf(rect.top), IndexOf(rect.right),
                              IndexOf(rect.bottom)};
    if (next == element->gridRect)
        return true;
    element->AddRef();
    bool result = false;
    if (RemoveElement(element)) {
        element->gridRect = next;
        result = AddElement(element, flags);
    }
    element->Release();
    return result;
}

void VX9QuadGrid::RemoveAllElements() {
    ++mChanges;
    for (auto& column : mQuadrants)
        for (VX9QuadGridQuadrant& q : column) {
            std::vector<VX9GridElement*> list;
            list.swap(q.elements);
            for (VX9GridElement* e : list)
                e->Release();
        }
    mElementCount = 0;
}

void VX9QuadGrid::GetAllElements(VX9GridElement** out, int32& count) {
    mScratch.clear();
    const size_t capacity = static_cast<size_t>(std::max(count, 0));
    for (auto& column : mQuadrants) {
        for (VX9QuadGridQuadrant& q : column) {
            for (VX9GridElement* e : q.elements) {
                if (mScratch.size() >= capacity)
                    break;
                if ((e->flags & VX9GridElement::kEnumerationMark) != 0)
                    continue;
                e->flags |= VX9GridElement::kEnumerationMark;
                mScratch.push_back(e);
            }
        }
    }
    for (size_t i = 0; i < mScratch.size(); ++i) {
        mScratch[i]->flags = static_cast<uint16>(mScratch[i]->flags & ~VX9GridElement::kEnumerationMark);
        out[i] = mScratch[i];
    }
    count = static_cast<int32>(mScratch.size());
}

void VX9QuadGrid::SetQuadrantFlagsForElement(const VX9GridElement* element, uint32 flags) {
    ++mChanges;
    int32 x0, y0, x1, y1;
    GetQuadrantsOfGridRect(element->gridRect, x0, y0, x1, y1);
    for (int32 x = x0; x <= x1; ++x)
        for (int32 y = y0; y <= y1; ++y)
            Quadrant(x, y).flags = static_cast<uint16>(Quadrant(x, y).flags | flags);
}

void VX9QuadGrid::SetAllQuadrantFlags(uint32 flags) {
    ++mChanges;
    for (auto& column : mQuadrants)
        for (VX9QuadGridQuadrant& q : column)
            q.flags = static_cast<uint16>(q.flags | flags);
}
