// The renderer's quad grid: a square grid of equal quadrants laid over the view's container plane
// (screen-aligned, positive coordinates; the renderer projects world boxes onto it). Every drawable
// is filed as a reference-counted element in each quadrant its integer rectangle covers, so that a
// pass visits only the quadrants under the visible area and a pick only those under the point.
//
// The grid knows nothing of models: elements carry a 32-bit reference count, 16 bits of flags (bit
// 0x4000 is the grid's own enumeration mark) and their inclusive quadrant rectangle. A quadrant is a
// growable array of element pointers, each holding one reference, and 16 bits of flags that the
// renderer ORs in (flag 1: the dynamic pass must visit it).
//
// Coordinates map to quadrant indices by round-to-nearest-even of c / size - 0.5, which is
// floor(c / size) except at an exact odd multiple of the size (one lower). Rectangles reaching
// outside the grid are clamped in every query and update; one wholly outside visits nothing.
//
// Main thread only. Nothing allocates per frame except array growth.
#pragma once

#include <cstdlib>
#include <new>
#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class VX9GridElement {
public:
    static constexpr uint16 kEnumerationMark = 0x4000;

    VX9GridElement() = default;
    VX9GridElement(const VX9GridElement&) = delete;
    VX9GridElement& operator=(const VX9GridElement&) = delete;
    virtual ~VX9GridElement() = default;

    static void* operator new(size_t size) {
        void* p = std::malloc(size);
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* p) { std::free(p); }

    void AddRef() { ++mRefCount; }
    // Deletes the element when the count reaches 0.
    void Release() {
        if (--mRefCount == 0)
            delete this;
    }
    uint32 RefCount() const { return mRefCount; }

    uint16 flags = 0;
    VX9Rect<int32> gridRect; // inclusive quadrant indices

private:
    // Every quadrant an element covers holds a reference, and one element may cover all 256 x 256:
    // 16 bits would wrap and free it while it is still filed.
    uint32 mRefCount = 0;
};

struct VX9QuadGridQuadrant {
    std::vector<VX9GridElement*> elements; // one reference each
    uint16 flags = 0;
};

class VX9QuadGrid {
public:
    VX9QuadGrid(float size, float quadrantSize);
    VX9QuadGrid(const VX9QuadGrid&) = delete;
    VX9QuadGrid& operator=(const VX9QuadGrid&) = delete;
    ~VX9QuadGrid();

    bool SetSize(float size, float quadrantSize);
    int32 QuadrantsPerSide() const { return mCount; }
    int32 ElementCount() const { return mElementCount; }
    float QuadrantSize() const { return mQuadrantSize; }

    int32 IndexOf(float c) const;
    void SetGridRectForElement(const VX9Rect<float>& rect, VX9GridElement* element) const;
    void GetQuadrantsOfGridRect(const VX9Rect<int32>& rect, int32& x0, int32& y0, int32& x1, int32& y1) const;
    void GetQuadrantsOfScreenRect(const VX9Rect<float>& rect, int32& x0, int32& y0, int32& x1,
                                  int32& y1) const;
    // Lists the quadrants column by column, at most `count`; count returns how many.
    void GetQuadrantsOfScreenRect(const VX9Rect<float>& rect, VX9QuadGridQuadrant** out, int32& count);
    VX9QuadGridQuadrant& Quadrant(int32 x, int32 y) {
        return mQuadrants[static_cast<size_t>(x)][static_cast<size_t>(y)];
    }

    // False (and nothing counted) when the rectangle covers no quadrant.
    bool AddElement(VX9GridElement* element, uint32 flags);
    bool RemoveElement(VX9GridElement* element);
    bool MoveElement(VX9GridElement* element, const VX9Rect<float>& rect, uint32 flags);
    void RemoveAllElements();
    // Each element once, at most `count`; count returns how many. No element stays marked.
    void GetAllElements(VX9GridElement** out, int32& count);
    void SetQuadrantFlagsForElement(const VX9GridElement* element, uint32 flags);
    void SetAllQuadrantFlags(uint32 flags);
    // Counts every change of what the grid files: elements added, removed or moved, quadrant flags
    // set, the size changed. A pass that gathered from the grid at one count may take what it
    // gathered again while the count stays.
    uint64 Changes() const { return mChanges; }

private:
    uint64 mChanges = 0;
    int32 mElementCount = 0;
    float mSize = 0.0f;
    float mQuadrantSize = 1.0f;
    float mInverseQuadrantSize = 1.0f;
    int32 mCount = 0;
    std::vector<std::vector<VX9QuadGridQuadrant>> mQuadrants; // [x][y]
    std::vector<VX9GridElement*> mScratch;
};
