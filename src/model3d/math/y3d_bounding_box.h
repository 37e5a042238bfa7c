// Axis-aligned boxes and 2D rectangles of the model library.
//
// A box is its minimum corner and its maximum corner. The empty box is minimum (1, 1, 1) and
// maximum (0, 0, 0); emptiness is told by the x axis alone (minimum x above maximum x), so a box
// that is inverted only in y or z counts as a box. TransformBoundingBox encloses a box carried
// through a transform.
#pragma once

#include "model3d/math/y3d_transform.h"

class cY3DBoundingBox {
public:
    constexpr cY3DBoundingBox() = default;
    constexpr cY3DBoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
        : min(minX, minY, minZ), max(maxX, maxY, maxZ) {}
    constexpr cY3DBoundingBox(const cY3DVector3& minimum, const cY3DVector3& maximum)
        : min(minimum), max(maximum) {}

    bool IsEmpty() const { return min.x > max.x; }
    void MakeEmpty() { *this = cY3DBoundingBox(); }

    // Grows the box to hold p; an empty box becomes p itself.
    cY3DBoundingBox& operator+=(const cY3DVector3& p) {
        if (IsEmpty()) {
            min = max = p;
            return *this;
        }
        for (int i = 0; i < 3; ++i) {
            max[i] = Larger(max[i], p[i]);
            min[i] = Smaller(min[i], p[i]);
        }
        return *this;
    }
    // Grows the box to hold another (an empty one adds nothing).
    cY3DBoundingBox& operator+=(const cY3DBoundingBox& b) {
        if (b.IsEmpty())
            return *this;
        if (IsEmpty())
            return *this = b;
        for (int i = 0; i < 3; ++i) {
            min[i] = Smaller(min[i], b.min[i]);
            max[i] = Larger(max[i], b.max[i]);
        }
        return *this;
    }

    cY3DVector3 Width() const { return max - min; }

    friend constexpr bool operator==(const cY3DBoundingBox&, const cY3DBoundingBox&) = default;

    cY3DVector3 min{1.0f, 1.0f, 1.0f};
    cY3DVector3 max{0.0f, 0.0f, 0.0f};

private:
    // A coordinate that is not a number widens nothing, and a side that is not one takes the
    // other's value: a vertex of a damaged model must not wipe out what the box already holds.
    static float Larger(float side, float v) { return v > side || side != side ? v : side; }
    static float Smaller(float side, float v) { return v < side || side != side ? v : side; }
};

// Two corners; users keep them in either order (text textures store the larger corner first).
class cY3DRect2D {
public:
    void Reset() {
        first = {0.0f, 0.0f};
        second = {1.0f, 1.0f};
    }
    // first - second.
    cY3DVector2 Width() const { return first - second; }

    cY3DVector2 first;
    cY3DVector2 second;
};

namespace nY3D {

// The box that encloses `box` carried through `t`, in place: for each output axis i, starting from
// the translation, add the smaller and the larger of M(i, j)·s·min j and M(i, j)·s·max j over the
// input axes j. Every part is applied whatever the flags say. An empty box stays empty (there is
// nothing to enclose). An input axis that output axis i takes nothing from (a weight M(i, j)·s of
// 0) adds nothing, also where the box has no bounds (0 times infinity would make the axis NaN).
inline void TransformBoundingBox(const cY3DTransform& t, cY3DBoundingBox& box) {
    if (box.IsEmpty())
        return;
    const cY3DBoundingBox in = box;
    const cY3DMatrix3& m = t.GetRotation();
    const float s = t.GetScale();
    for (int i = 0; i < 3; ++i) {
        float lo = t.GetTranslation()[i];
        float hi = lo;
        for (int j = 0; j < 3; ++j) {
            const float weight = m[i][j] * s;
            if (weight == 0.0f)
                continue;
            const float a = weight * in.min[j];
            const float b = weight * in.max[j];
            lo += a < b ? a : b;
            hi += a < b ? b : a;
        }
        box.min[i] = lo;
        box.max[i] = hi;
    }
}

} // namespace nY3D
