// The scaffold of a building site as fixed vertex arrays: four walls (one quad each), a ring of
// four planks and a roof layer at the scaffold's current height, and a post at each corner (four
// sides and a top). The arrays are filled once from the building's box and then only their upper
// vertices move as the scaffold rises and comes down, so a height change allocates nothing.
//
// Corners of the scaffold rectangle (the building's footprint widened by the scaffold gap):
// 0 = (x0, z0), 1 = (x1, z0), 2 = (x0, z1), 3 = (x1, z1). Face 0 is the low-z wall, 1 the high-z
// wall, 2 the high-x wall and 3 the low-x wall; vertices 0 and 3 of a face stand on the ground.
//
// The lot around the scaffold is divided into eight rectangles (four side strips, four corners) on
// which the crane, the props and the crew are placed; RemoveRectangle shrinks one to its largest
// part outside what was placed on it.
#pragma once

#include "model3d/math/y3d_bounding_box.h"
#include "ground/types.h"

struct VX9ConstructionTuning;

struct VX9ScaffoldVertex {
    float x, y, z, u, v;
};
struct VX9ScaffoldColorVertex {
    float x, y, z;
    uint8 r, g, b, a;
};

class cVX9ScaffoldModel {
public:
    static constexpr int kFaces = 4;
    static constexpr int kPlankVertices = 16;
    static constexpr int kRoofVertices = 4;
    static constexpr int kPostVertices = 80;

    // Fills every array from the building's box: the ground is `ground`, the top the building's
    // top. Sets the segment count (at least 1), the base height and both bounds.
    void Build(const VX9ConstructionTuning& tuning, const cY3DBoundingBox& building, float ground);
    // Moves the top of the walls, planks, roof and posts to `height`.
    void SetHeight(const VX9ConstructionTuning& tuning, float height);

    bool IsBuilt() const { return mBuilt; }
    uint32 SegmentCount() const { return mSegments; }
    float BaseHeight() const { return mBaseHeight; }
    float Extent() const { return mExtent; }
    float Ground() const { return mGround; }
    float Height() const { return mScaffoldBounds.max.y; }
    // The scaffold rectangle from the ground to the current height.
    const cY3DBoundingBox& ScaffoldBounds() const { return mScaffoldBounds; }
    // Everything the scaffold covers, posts included, up to the building's top.
    const cY3DBoundingBox& OccupiedBounds() const { return mOccupiedBounds; }
    // The shape as a stored site keeps it (the arrays are made again by Build).
    void Restore(const cY3DBoundingBox& occupied, const cY3DBoundingBox& scaffold, uint32 segments, float extent,
                 float baseHeight) {
        mOccupiedBounds = occupied;
        mScaffoldBounds = scaffold;
        mSegments = segments;
        mExtent = extent;
        mBaseHeight = baseHeight;
        mGround = occupied.min.y;
    }

    const VX9ScaffoldVertex* Face(int f) const { return mFaces[f]; }
    const VX9ScaffoldVertex* Planks() const { return mPlanks; }
    const VX9ScaffoldVertex* Roof() const { return mRoof; }
    const VX9ScaffoldColorVertex* Posts() const { return mPosts; }
    VX9ScaffoldColorVertex* Posts() { return mPosts; }

private:
    bool mBuilt = false;
    uint32 mSegments = 1;
    float mBaseHeight = 0.0f;
    float mExtent = 0.0f;
    float mGround = 0.0f;
    cY3DBoundingBox mScaffoldBounds;
    cY3DBoundingBox mOccupiedBounds;
    VX9ScaffoldVertex mFaces[kFaces][4] = {};
    VX9ScaffoldVertex mPlanks[kPlankVertices] = {};
    VX9ScaffoldVertex mRoof[kRoofVertices] = {};
    VX9ScaffoldColorVertex mPosts[kPostVertices] = {};
};

// The eight rectangles of a lot (world x0, z0, x1, z1 of its area) around a building's box widened
// by `gap`: 0 low-z strip, 1 high-x strip, 2 high-z strip, 3 low-x strip, then the corners 4 (low x,
// low z), 5 (high x, low z), 6 (high x, high z), 7 (low x, high z). Heights run from 0 to 1.
void VX9DivideLot(float wx0, float wz0, float wx1, float wz1, const cY3DBoundingBox& building, float gap,
                  cY3DBoundingBox rects[8]);
// Shrinks `rect` to its largest part below, right of, above or left of `cut` (the first of equal
// ones); to its minimum corner when no part is left.
void VX9RemoveRectangle(cY3DBoundingBox& rect, const cY3DBoundingBox& cut);
