// Hill shadows: for every terrain vertex the height of the shadow surface the sun leaves above it.
// A vertex lies in a hill shadow when that height is above its altitude; the difference is its depth.
// The shading bends normals by the depth, model shadows fade with it, and it bounds how far the
// shadow of a box reaches over the terrain.
//
// The two grids are laid out so that their rows run along the light for the current rotation; one
// sweep with a single working row (the crest) then serves every rotation: the shadow surface starts
// at every hill top and falls by |drop| per row along the light while drifting sideways by t
// columns per row.
//
// After an edit only the edited rectangle's altitudes are read again, and the sweep starts at the
// first grid row the edit touches (the crest entering a row follows from the row before it) and
// stops at the first row past the edit whose shadow heights did not change (every later row would
// then be swept exactly as before). The shadow heights and the change rectangle are those a sweep of
// the whole map gives; the terrain is relit and redrawn only inside the change rectangle.
#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "render/interfaces/vx9_terrain_grid_interface.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "render/lighting/vx9_lighting_manager.h"
#include "render/lighting/vx9_lighting_tuning.h"

namespace {

// Rows and row length of the layout of a rotation: rotations 0 and 2 lay out vx rows of vz entries,
// 1 and 3 vz rows of vx entries.
void LayoutSize(int32 rotation, int32 vx, int32 vz, int32& rows, int32& columns) {
    const bool even = (rotation & 1) == 0;
    rows = even ? vx : vz;
    columns = even ? vz : vx;
}

// The grid row of terrain vertex (x, z) in the layout of the rotation.
int32 GridRow(int32 rotation, int32 vx, int32 vz, int32 x, int32 z) {
    switch (rotation) {
    case 1:
        return z;
    case 2:
        return vx - 1 - x;
    case 3:
        return vz - 1 - z;
    default:
        return x;
    }
}

} // namespace

void HillToTerrainRect(int32 rotation, int32 vx, int32 vz, const VX9Rect<int32>& g, VX9Rect<int32>& out) {
    const int32 v = vx - 1, w = vz - 1;
    switch (rotation) {
    case 0:
        out = VX9Rect<int32>(g.top, g.left, g.bottom, g.right);
        break;
    case 1:
        out = VX9Rect<int32>(v - g.right, g.top, v - g.left, g.bottom);
        break;
    case 2:
        out = VX9Rect<int32>(v - g.bottom, w - g.right, v - g.top, w - g.left);
        break;
    case 3:
        out = VX9Rect<int32>(g.left, w - g.bottom, g.right, w - g.top);
        break;
    default:
        break;
    }
}

void cVX9LightingManager::SetGridLayout(int32 rotation) {
    const int32 vx = static_cast<int32>(mVertexCountX), vz = static_cast<int32>(mVertexCountZ);
    switch (rotation) {
    case 0:
        mGridStrideX = vz;
        mGridStrideZ = 1;
        mGridOffset = 0;
        break;
    case 1:
        mGridStrideX = -1;
        mGridStrideZ = vx;
        mGridOffset = vx - 1;
        break;
    case 2:
        mGridStrideX = -vz;
        mGridStrideZ = -1;
        mGridOffset = vx * vz - 1;
        break;
    case 3:
        mGridStrideX = 1;
        mGridStrideZ = -vx;
        mGridOffset = (vz - 1) * vx;
        break;
    default:
        return;
    }
    mGridRotation = rotation;
}

namespace {

// One sweep over rows [first, rows) of the grids; stops after a row past `lastEdited` that changed
// nothing. The crest entering `first` is derived from the shadow heights of the row before it.
void Sweep(const std::vector<float>& altitudes, std::vector<float>& shadows, std::vector<float>& crest, int32 rows,
           int32 columns, float t, float drop, int32 first, int32 lastEdited, VX9Rect<int32>& change) {
    const size_t c = static_cast<size_t>(columns);
    auto drift = [&] {
        if (t > 0.0f) {
            for (size_t j = 0; j + 1 < c; ++j)
                crest[j] = crest[j] + t * (crest[j + 1] - crest[j]);
        } else {
            for (size_t j = c - 1; j >= 1; --j)
                crest[j] = crest[j] + (-t) * (crest[j - 1] - crest[j]);
        }
    };
    crest.assign(c, 0.0f);
    if (first > 0) {
        const float* s = shadows.data() + static_cast<size_t>(first - 1) * c;
        for (size_t j = 0; j < c; ++j)
            crest[j] = s[j] + drop;
        drift();
    }
    for (int32 i = first; i < rows; ++i) {
        const float* a = altitudes.data() + static_cast<size_t>(i) * c;
        float* s = shadows.data() + static_cast<size_t>(i) * c;
        int32 firstChanged = -1, lastChanged = -1;
        for (size_t j = 0; j < c; ++j) {
            if (crest[j] < a[j])
                crest[j] = a[j];
            if (s[j] != crest[j]) {
                s[j] = crest[j];
                if (firstChanged < 0)
                    firstChanged = static_cast<int32>(j);
                lastChanged = static_cast<int32>(j);
            }
            crest[j] = crest[j] + drop;
        }
        if (firstChanged >= 0) {
            if (change.top < 0) {
                change = VX9Rect<int32>(firstChanged, i, lastChanged, i);
            } else {
                change.bottom = i;
                change.left = std::min(change.left, firstChanged);
                change.right = std::max(change.right, lastChanged);
            }
        } else if (i > lastEdited) {
            break;
        }
        drift();
    }
}

} // namespace

void cVX9LightingManager::FindHillShadows() {
    const int32 vx = static_cast<int32>(mVertexCountX), vz = static_cast<int32>(mVertexCountZ);
    int32 rows, columns;
    LayoutSize(mGridRotation, vx, vz, rows, columns);
    const cY3DVector3& d = mBaseSunDirection;
    // A sun travelling towards negative x (or along z alone), or drifting by more than one column per
    // row, leaves the shadow heights as they are.
    if (!(d.x > 0.0f) || rows <= 0 || columns <= 0 ||
        mShadowHeightGrid.size() < static_cast<size_t>(rows) * static_cast<size_t>(columns))
        return;
    const float t = -d.z / d.x;
    const float drop = mCellWidth * VX9LightingTuning().hillShadowWarp * d.y / d.x;
    if (t > 1.0f || t < -1.0f || !std::isfinite(drop))
        return;
    mHillChangeRect = VX9Rect<int32>(-1, -1, 0, 0);
    Sweep(mAltitudeGrid, mShadowHeightGrid, mCrest, rows, columns, t, drop, 0, rows, mHillChangeRect);
}

void cVX9LightingManager::UpdateHillShadows(const VX9Rect<int32>& edited) {
    if (mTerrain == nullptr || !mHillShadowsOn)
        return;
    if (mBatching) {
        mPendingRect = VX9Rect<int32>(std::min(mPendingRect.left, edited.left), std::min(mPendingRect.top, edited.top),
                                      std::max(mPendingRect.right, edited.right),
                                      std::max(mPendingRect.bottom, edited.bottom));
        return;
    }
    if (!mTerrain->IsInitialized() || mAltitudeGrid.empty())
        return;
    const int32 vx = static_cast<int32>(mVertexCountX), vz = static_cast<int32>(mVertexCountZ);
    // Only vertices of the map are read.
    const VX9Rect<int32> r(std::max(edited.left, 0), std::max(edited.top, 0), std::min(edited.right, vx - 1),
                           std::min(edited.bottom, vz - 1));
    if (r.left > r.right || r.top > r.bottom)
        return;
    mTerrain->GetAltitudes(r, mAltitudeGrid.data() + GridIndex(r.left, r.top), mGridStrideZ, mGridStrideX);

    int32 rows, columns;
    LayoutSize(mGridRotation, vx, vz, rows, columns);
    const cY3DVector3& d = mBaseSunDirection;
    if (!(d.x > 0.0f))
        return;
    const float t = -d.z / d.x;
    const float drop = mCellWidth * VX9LightingTuning().hillShadowWarp * d.y / d.x;
    if (t > 1.0f || t < -1.0f || !std::isfinite(drop))
        return;
    const int32 rowA = GridRow(mGridRotation, vx, vz, r.left, r.top);
    const int32 rowB = GridRow(mGridRotation, vx, vz, r.right, r.bottom);
    mHillChangeRect = VX9Rect<int32>(-1, -1, 0, 0);
    Sweep(mAltitudeGrid, mShadowHeightGrid, mCrest, rows, columns, t, drop, std::min(rowA, rowB),
          std::max(rowA, rowB), mHillChangeRect);
    if (mHillChangeRect.top >= 0) {
        HillToTerrainRect(mGridRotation, vx, vz, mHillChangeRect, mPendingRect);
        mTerrain->DoLighting(mPendingRect);
        // A hill's shadow reaches past the edit, over ground the terrain redraws nothing of: the
        // relit rectangle is redrawn too, or the shadow stays cut off where the edit ended until
        // the view moves.
        mTerrain->RedisplayTerrain(false, false, mPendingRect, 0);
    }
}

void cVX9LightingManager::EndLongOperation() {
    mBatching = false;
    if (!mHillShadowsOn || mTerrain == nullptr || mPendingRect.left > mPendingRect.right ||
        !mTerrain->IsInitialized())
        return;
    const VX9Rect<int32> pending = mPendingRect;
    UpdateHillShadows(pending);
}

// ---- Shadow strength and reach ----

float cVX9LightingManager::GetShadowStrengthFromLocation(const cY3DVector2& point) {
    const sVX9LightingTuning& t = VX9LightingTuning();
    const float base = 1.0f - t.nightShadowFade * mNightFactor;
    float depth;
    if (!HillDepthAtCellOf(point.x, point.y, depth))
        return base; // off the map: not in a hill shadow
    if (depth > t.hillShadowFadeDepth)
        return 0.0f;
    if (depth > 0.0f)
        return base * (1.0f - depth / t.hillShadowFadeDepth);
    return base;
}

bool cVX9LightingManager::CalcShadowTerrainRect(int32, const cY3DVector3*, const cY3DBoundingBox& box,
                                                cJNRect* out) {
    const float inv = mInverseCellWidth;
    const int32 nx = static_cast<int32>(mCellCountX), nz = static_cast<int32>(mCellCountZ);
    auto toInt = [](float v) {
        if (!std::isfinite(v))
            return 0;
        return static_cast<int32>(std::max(-1.0e9f, std::min(1.0e9f, v)));
    };
    int32 x0 = toInt(std::floor(box.min.x * inv)), x1 = toInt(std::ceil(box.max.x * inv));
    int32 z0 = toInt(std::floor(box.min.z * inv)), z1 = toInt(std::ceil(box.max.z * inv));
    if (x0 > nx || x1 < 0 || z0 > nz || z1 < 0) {
        x0 = z0 = x1 = z1 = 0;
    } else {
        x0 = std::max(x0, 0);
        z0 = std::max(z0, 0);
        x1 = std::min(x1, nx);
        z1 = std::min(z1, nz);
    }
    const cY3DVector3 s = mShadowDirection;
    const float top = box.max.y;
    // The altitude at a vertex, or a height no ray is below when the vertex is off the grids.
    auto altitude = [&](int32 x, int32 z) {
        const int32 i = GridIndex(x, z);
        return i < 0 ? 1.0e30f : mAltitudeGrid[static_cast<size_t>(i)];
    };
    // Marches the column (or row) `c` away from the box while the shadow ray stays above the ground at
    // the tested vertices. `alongX`: c is a column; `grow`: towards larger indices. `other` lists the
    // fixed coordinates of the lines tested in turn, carrying h and c over from one to the next.
    auto march = [&](bool alongX, bool grow, int32& c, std::initializer_list<int32> others, float edge) {
        const float sd = alongX ? s.x : s.z;
        const int32 limit = alongX ? nx : nz;
        if (sd == 0.0f || !(mCellWidth > 0.0f))
            return; // the light has no component along this axis: nothing reaches further
        const float slope = s.y / sd;
        float h = top + slope * (mCellWidth * static_cast<float>(c) - edge);
        const float fall = mCellWidth * std::fabs(slope);
        if (!std::isfinite(h) || !std::isfinite(fall))
            return;
        for (int32 other : others) {
            for (;;) {
                const bool inside = grow ? static_cast<float>(c) < static_cast<float>(limit) : c > 0;
                const int32 vx = alongX ? c : other, vz = alongX ? other : c;
                if (!inside || !(h > altitude(vx, vz)))
                    break;
                c += grow ? 1 : -1;
                h -= fall;
            }
        }
    };
    if (s.x > 0.0f && s.z > 0.0f) {
        march(false, true, z1, {x0, x1}, box.max.z);
        march(true, true, x1, {z1}, box.max.x);
    } else if (s.x > 0.0f) {
        march(true, true, x1, {z1, z0}, box.max.x);
        march(false, false, z0, {x1}, box.min.z);
    } else if (s.z > 0.0f) {
        march(true, false, x0, {z0, z1}, box.min.x);
        march(false, true, z1, {x0}, box.max.z);
    } else {
        march(false, false, z0, {x1, x0}, box.min.z);
        march(true, false, x0, {z0}, box.min.x);
    }
    *out = cJNRect(x0, z0, x1, z1);
    return true;
}
