// Row culling of the terrain view: for a frustum, which vertex rows can show anything, which column
// span of each row, and whether a row's ground or water rises above the plane below which nothing
// can be seen. Recomputed every frame for the region being drawn and after each view, height or
// water change for the whole screen.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "render/view/vx9_view_utilities.h"
#include "terrain/view/lnd_terrain_view_3d.h"

namespace {

constexpr float kCullFar = 1.0e9f;

float CullCross(const float o[2], const float a[2], const float b[2]) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Keeps the part of the convex polygon where sign * (coordinate axis - limit) >= 0.
int32 CullClip(const float (*in)[2], int32 n, float (*out)[2], int32 axis, float limit, float sign) {
    int32 m = 0;
    for (int32 i = 0; i < n; ++i) {
        const float* a = in[i];
        const float* b = in[(i + 1) % n];
        const float da = sign * (a[axis] - limit), db = sign * (b[axis] - limit);
        if (da >= 0.0f) {
            out[m][0] = a[0], out[m][1] = a[1];
            ++m;
        }
        if ((da >= 0.0f) != (db >= 0.0f)) {
            const float t = da / (da - db);
            out[m][0] = a[0] + t * (b[0] - a[0]);
            out[m][1] = a[1] + t * (b[1] - a[1]);
            ++m;
        }
    }
    return m;
}

// The range of the other coordinate where the outline meets the band lo <= axis <= hi.
bool CullBandRange(const tLNDFrustumFootprint& f, int32 axis, float lo, float hi, float& outLo, float& outHi) {
    if (f.count == 0)
        return false;
    float a[24][2], b[24][2];
    int32 n = CullClip(f.outline, f.count, a, axis, lo, 1.0f);
    n = CullClip(a, n, b, axis, hi, -1.0f);
    if (n == 0)
        return false;
    const int32 other = 1 - axis;
    outLo = outHi = b[0][other];
    for (int32 i = 1; i < n; ++i) {
        outLo = std::min(outLo, b[i][other]);
        outHi = std::max(outHi, b[i][other]);
    }
    return true;
}

} // namespace

void tLNDFrustumFootprint::SetOutline(const float (*points)[2], int32 n) {
    n = std::clamp(n, 0, 8);
    // Monotone chain hull of the points.
    struct tCullPoint {
        float v[2];
    };
    tCullPoint sorted[8];
    // A degenerate camera gives corners that are not numbers (left out) or lie at infinity (held
    // far beyond any city, so that clipping the outline stays within the numbers).
    int32 kept = 0;
    for (int32 i = 0; i < n; ++i)
        if (!std::isnan(points[i][0]) && !std::isnan(points[i][1]))
            sorted[kept++] = {{std::clamp(points[i][0], -kCullFar, kCullFar),
                               std::clamp(points[i][1], -kCullFar, kCullFar)}};
    n = kept;
    std::sort(sorted, sorted + n, [](const tCullPoint& a, const tCullPoint& b) {
        return a.v[0] < b.v[0] || (a.v[0] == b.v[0] && a.v[1] < b.v[1]);
    });
    float p[8][2];
    for (int32 i = 0; i < n; ++i)
        p[i][0] = sorted[i].v[0], p[i][1] = sorted[i].v[1];
    float hull[16][2];
    int32 k = 0;
    for (int32 i = 0; i < n; ++i) {
        while (k >= 2 && CullCross(hull[k - 2], hull[k - 1], p[i]) <= 0.0f)
            --k;
        hull[k][0] = p[i][0], hull[k][1] = p[i][1];
        ++k;
    }
    for (int32 i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && CullCross(hull[k - 2], hull[k - 1], p[i]) <= 0.0f)
            --k;
        hull[k][0] = p[i][0], hull[k][1] = p[i][1];
        ++k;
    }
    count = n == 1 ? 1 : std::max(k - 1, 0);
    if (n == 1)
        hull[0][0] = p[0][0], hull[0][1] = p[0][1];
    count = std::min(count, 8);
    for (int32 i = 0; i < count; ++i)
        outline[i][0] = hull[i][0], outline[i][1] = hull[i][1];
    minX = minZ = FLT_MAX;
    maxX = maxZ = -FLT_MAX;
    for (int32 i = 0; i < count; ++i) {
        minX = std::min(minX, outline[i][0]);
        maxX = std::max(maxX, outline[i][0]);
        minZ = std::min(minZ, outline[i][1]);
        maxZ = std::max(maxZ, outline[i][1]);
    }
}

bool tLNDFrustumFootprint::RangeInZBand(float z0, float z1, float& lo, float& hi) const {
    return CullBandRange(*this, 1, z0, z1, lo, hi);
}

bool tLNDFrustumFootprint::RangeInXBand(float x0, float x1, float& lo, float& hi) const {
    return CullBandRange(*this, 0, x0, x1, lo, hi);
}

tLNDFrustumFootprint cLNDTerrainView3D::FootprintOf(const VX9FrustumData& frustum, float lowest, float highest) {
    tLNDFrustumFootprint f;
    // Each corner line of the frustum meets the lowest and the highest ground somewhere: everything
    // the frustum can show of the ground lies within those eight points.
    float points[8][2];
    int32 n = 0;
    for (int32 i = 0; i < 4; ++i) {
        const cY3DVector3& a = frustum.nearCorner[i];
        const cY3DVector3 d = frustum.farCorner[i] - frustum.nearCorner[i];
        for (float h : {lowest, highest}) {
            if (std::fabs(d.y) < 1e-6f)
                continue;
            const float t = (h - a.y) / d.y;
            points[n][0] = a.x + t * d.x;
            points[n][1] = a.z + t * d.z;
            ++n;
        }
    }
    f.SetOutline(points, n);
    const cY3DVector3& up = frustum.planeNormal[2];
    f.plane[0] = up.x;
    f.plane[1] = up.y;
    f.plane[2] = up.z;
    f.plane[3] = frustum.planeOffset[2];
    return f;
}

void cLNDTerrainView3D::ComputeDrawRects(const tLNDFrustumFootprint& f, tLNDCullingRecord& r) const {
    r.firstRow = f.count > 0 ? int32(std::clamp(std::floor(f.minZ / 16.0f), 0.0f, float(mVertsZ))) : 0;
    r.endRow = f.count > 0 ? int32(std::clamp(std::ceil(f.maxZ / 16.0f) + 1.0f, 0.0f, float(mVertsZ))) : 0;
    r.endRow = std::max(r.endRow, r.firstRow);
    r.lastRow = r.endRow - 1;
    r.leastColumnStart = mVertsX;
    r.greatestColumnEnd = 0;
    std::fill(r.colStart.begin(), r.colStart.end(), 0);
    std::fill(r.colEnd.begin(), r.colEnd.end(), 0);
    for (int32 row = r.firstRow; row < r.endRow; ++row) {
        float lo = 0.0f, hi = 0.0f;
        int32 start = 0, end = 0;
        // The row's vertices serve the cells on either side of it.
        if (f.RangeInZBand(16.0f * float(row - 1), 16.0f * float(row + 1), lo, hi)) {
            start = int32(std::clamp(std::floor(lo / 16.0f), -1.0f, float(mVertsX) + 1.0f));
            end = int32(std::clamp(std::ceil(hi / 16.0f), -1.0f, float(mVertsX) + 1.0f)) + 1;
        }
        start = std::clamp(start, 0, mVertsX);
        end = std::clamp(end, 0, mVertsX);
        r.colStart[size_t(row)] = start;
        r.colEnd[size_t(row)] = end;
        if (start < end) {
            r.leastColumnStart = std::min(r.leastColumnStart, start);
            r.greatestColumnEnd = std::max(r.greatestColumnEnd, end);
        }
    }
    if (r.greatestColumnEnd == 0)
        r.leastColumnStart = 0;
    // A cell row lies between vertex rows r - 1 and r: row r - 1 also covers what row r needs.
    for (int32 row = r.firstRow + 1; row < r.endRow; ++row) {
        const size_t below = size_t(row - 1), at = size_t(row);
        if (r.colStart[at] >= r.colEnd[at])
            continue;
        if (r.colStart[below] >= r.colEnd[below]) {
            r.colStart[below] = r.colStart[at];
            r.colEnd[below] = r.colEnd[at];
        } else {
            r.colStart[below] = std::min(r.colStart[below], r.colStart[at]);
            r.colEnd[below] = std::max(r.colEnd[below], r.colEnd[at]);
        }
    }
}

void cLNDTerrainView3D::ComputeMinimumVisibleHeights(const tLNDFrustumFootprint& f, const tLNDCullingRecord& r,
                                                     float* heights) const {
    const float a = f.plane[0], b = f.plane[1], c = f.plane[2], d = f.plane[3];
    for (int32 row = r.firstRow; row < r.endRow; ++row) {
        const int32 start = r.colStart[size_t(row)], end = r.colEnd[size_t(row)];
        if (start >= end || b == 0.0f) {
            heights[row] = start < end ? -FLT_MAX : FLT_MAX;
            continue;
        }
        const float z = 16.0f * float(row);
        const float y0 = -(a * 16.0f * float(start) + c * z + d) / b;
        const float y1 = -(a * 16.0f * float(end - 1) + c * z + d) / b;
        heights[row] = std::min(y0, y1);
    }
}

void cLNDTerrainView3D::ComputeHeightBasedCulling(const tLNDFrustumFootprint& f, tLNDCullingRecord& r) const {
    std::vector<float> minimum(size_t(std::max(mVertsZ, 1)), FLT_MAX);
    ComputeMinimumVisibleHeights(f, r, minimum.data());
    int32 newFirst = r.endRow, newLast = r.lastRow;
    int32 firstTerrain = r.endRow, endTerrain = r.endRow, firstWater = r.endRow, endWater = r.endRow;
    bool anyRow = false, anyTerrain = false, anyWater = false;
    std::fill(r.drawTerrain.begin(), r.drawTerrain.end(), uint8(0));
    std::fill(r.drawWater.begin(), r.drawWater.end(), uint8(0));
    for (int32 row = r.firstRow; row < r.endRow; ++row) {
        const int32 start = r.colStart[size_t(row)], end = r.colEnd[size_t(row)];
        bool terrain = false, water = false;
        if (start < end) {
            float top = -FLT_MAX, bottom = FLT_MAX, waterTop = -FLT_MAX;
            const tLNDSurfaceItem* p = &mPoints[size_t(row) * size_t(mVertsX)];
            const tLNDSurfaceItem* w = &mWaterPoints[size_t(row) * size_t(mVertsX)];
            for (int32 x = start; x < end; ++x) {
                top = std::max(top, p[x].y);
                bottom = std::min(bottom, p[x].y);
                waterTop = std::max(waterTop, w[x].y);
            }
            const float visible = minimum[size_t(row)];
            terrain = top >= visible;
            water = waterTop >= visible && waterTop > bottom;
        }
        r.drawTerrain[size_t(row)] = terrain;
        r.drawWater[size_t(row)] = water;
        if (terrain || water) {
            if (!anyRow)
                newFirst = std::max(row - 1, 0);
            anyRow = true;
            if (row < r.lastRow)
                newLast = row + 1;
        }
        if (terrain) {
            if (!anyTerrain)
                firstTerrain = std::max(row - 1, 0);
            anyTerrain = true;
            endTerrain = row + 2;
        }
        if (water) {
            if (!anyWater)
                firstWater = std::max(row - 1, 0);
            anyWater = true;
            endWater = row + 2;
        }
    }
    r.firstRow = std::max(r.firstRow, newFirst);
    r.lastRow = std::min(r.lastRow, newLast);
    r.endRow = r.lastRow + 1;
    r.firstTerrainRow = std::max(firstTerrain, r.firstRow);
    r.endTerrainRow = std::min(endTerrain, r.endRow);
    r.lastTerrainRow = r.endTerrainRow - 1;
    r.firstWaterRow = std::max(firstWater, r.firstRow);
    r.endWaterRow = std::min(endWater, r.endRow);
    r.lastWaterRow = r.endWaterRow - 1;
}

void cLNDTerrainView3D::ComputeDrawFrustumOptimizationInfo(const tLNDFrustumFootprint& f, int32 edgeA, int32 edgeB) {
    ComputeDrawRects(f, mDraw);
    mFacingSides[0] = (6 - edgeA) & 3;
    mFacingSides[1] = (6 - edgeB) & 3;
    mFrame.facingSides[0] = mFacingSides[0];
    mFrame.facingSides[1] = mFacingSides[1];
    ComputeHeightBasedCulling(f, mDraw);
}

void cLNDTerrainView3D::ComputeViewFrustumOptimizationInfo(const tLNDFrustumFootprint& f) {
    if (!mViewChanged)
        return;
    mViewChanged = false;
    ComputeDrawRects(f, mView);
    ComputeHeightBasedCulling(f, mView);
}

void cLNDTerrainView3D::GetCullingInfo(int32* firstRow, int32* endRow, const int32** colStart,
                                       const int32** colEnd) const {
    if (firstRow)
        *firstRow = mDraw.firstRow;
    if (endRow)
        *endRow = mDraw.endRow;
    if (colStart)
        *colStart = mDraw.colStart.data();
    if (colEnd)
        *colEnd = mDraw.colEnd.data();
}
