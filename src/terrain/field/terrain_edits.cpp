// Changing the height field: altitudes (one vertex, a rectangle, the whole terrain), the sea level,
// locks, the triangulation and hiding of cells; then telling the view and everyone listening what
// changed (RedisplayTerrain and the posted messages).
#include <cfloat>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "framework/messages/kw_message2.h"
#include "ground/auto_ref_count.h"
#include "render/interfaces/vx9_view_utilities_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

bool gPlumbingInfoDisplayed = false;

} // namespace

void cLNDTerrain::StoreAltitude(int32 index, float altitude) { mVertices[index].altitude = altitude; }

void cLNDTerrain::SetAltitude(int32 index, float h) {
    if (index < 0 || index >= mVertexTotal)
        return;
    tLNDVertexInfo& v = mVertices[index];
    if (v.flags & kVertexFlagAltitudeLocked)
        return;
    const float oldDepth = Depth(index);
    const float oldLevel = v.altitude + oldDepth;
    v.altitude = h;
    if (!mSurfaceWater || static_cast<size_t>(index) >= mSurfaceWater->Records().size())
        return;
    float& depth = mSurfaceWater->Records()[index].depth;
    if (oldDepth > 0.0f)
        depth = oldLevel - h;
    else if (h < mSeaLevel)
        depth = mSeaLevel - h;
}

void cLNDTerrain::RaiseVertex(int32 index, float amount) {
    if (!std::isfinite(amount))
        return;
    if (amount < 0.0f)
        return LowerVertex(index, -amount);
    if (index < 0 || index >= mVertexTotal || (mVertices[index].flags & kVertexFlagAltitudeLocked))
        return;
    float& a = mVertices[index].altitude;
    a = std::min(a + amount, LNDTuning().maxTerrainHeight);
    if (mSurfaceWater && static_cast<size_t>(index) < mSurfaceWater->Records().size())
        mSurfaceWater->Records()[index].depth = mSeaLevel - a;
}

void cLNDTerrain::LowerVertex(int32 index, float amount) {
    if (!std::isfinite(amount))
        return;
    if (amount < 0.0f)
        return RaiseVertex(index, -amount);
    if (index < 0 || index >= mVertexTotal || (mVertices[index].flags & kVertexFlagAltitudeLocked))
        return;
    float& a = mVertices[index].altitude;
    a -= amount;
    if (a < LNDTuning().minTerrainHeight)
        a = LNDTuning().minTerrainHeight;
    if (mSurfaceWater && static_cast<size_t>(index) < mSurfaceWater->Records().size())
        mSurfaceWater->Records()[index].depth = mSeaLevel - a;
}

void cLNDTerrain::SetAltitudeAtVertex(int32 x, int32 z, float h) {
    if (static_cast<uint32>(x) >= static_cast<uint32>(mVertexCountX) ||
        static_cast<uint32>(z) >= static_cast<uint32>(mVertexCountZ) || !std::isfinite(h))
        return;
    const int32 index = x + z * (mCellCountX + 1);
    const float current = mVertices[index].altitude;
    if (h > current)
        RaiseVertex(index, h - current);
    else if (h < current)
        LowerVertex(index, current - h);
}

void cLNDTerrain::SetAltitude(const LNDRect& rect, float h, bool redisplay, uint32 userData) {
    // The rectangle is limited to the grid: callers' rectangles come from commands and tools too.
    const LNDRect r{std::max(rect.x0, 0), std::max(rect.z0, 0), std::min(rect.x1, mCellCountX),
                    std::min(rect.z1, mCellCountZ)};
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x)
            SetAltitude(GetVertIndex(x, z), h);
    if (redisplay) {
        if (!r.IsEmpty())
            RecomputeWaterLevel(r);
        RedisplayTerrain(true, true, rect, userData);
    }
}

void cLNDTerrain::LockAltitude(const LNDRect& r, bool lock) {
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mCellCountZ); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mCellCountX); ++x) {
            uint16& f = mVertices[GetVertIndex(x, z)].flags;
            f = lock ? uint16(f | kVertexFlagAltitudeLocked) : uint16(f & ~kVertexFlagAltitudeLocked);
        }
}

void cLNDTerrain::ChangeTerrainLevel(bool raise, float amount) {
    if (!std::isfinite(amount))
        return;
    for (int32 i = 0; i < mVertexTotal; ++i) {
        if (raise)
            RaiseVertex(i, amount);
        else
            LowerVertex(i, amount);
    }
    RedisplayTerrain(true, true, CityRect(), 1);
}

bool cLNDTerrain::SetSeaLevel(float level) {
    const tLNDTerrainTuning& t = LNDTuning();
    if (!(level >= t.minSeaLevel && level <= t.maxSeaLevel))
        return false;
    mSeaLevel = level;
    ResetWaterToSeaLevel(CityRect());
    Post(kLNDMessageSeaLevelChanged);
    RedisplayTerrain(true, true, CityRect(), 0);
    return true;
}

bool cLNDTerrain::ChangeSeaLevel(bool raise) {
    const float step = LNDTuning().seaRaiseLowerAmount;
    return SetSeaLevel(raise ? mSeaLevel + step : mSeaLevel - step);
}

float cLNDTerrain::GetDefaultTerrainRaiseLowerAmount() const { return LNDTuning().terrainRaiseLowerAmount; }

void cLNDTerrain::RecomputeWaterLevel(const LNDRect& r) {
    if (!mSurfaceWater)
        return;
    auto& records = mSurfaceWater->Records();
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mCellCountZ); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mCellCountX); ++x) {
            const int32 i = GetVertIndex(x, z);
            if (static_cast<size_t>(i) < records.size()) {
                const float a = mVertices[i].altitude;
                records[i].depth = a < mSeaLevel ? mSeaLevel - a : 0.0f;
            }
        }
}

void cLNDTerrain::ResetWaterToSeaLevel(const LNDRect& rect) {
    if (mSurfaceWater)
        mSurfaceWater->ResetWaterToSeaLevel(rect);
}

// Both keep to the vertices of the rectangle that lie in the grid: a column past the last one
// would be the next row's first vertex, and a row past the last one lies outside the arrays.
void cLNDTerrain::SaveWaterLevelsInTempArray(const LNDRect& rect) {
    mSavedDepths.resize(mVertices.size());
    const LNDRect r{std::max(rect.x0, 0), std::max(rect.z0, 0), std::min(rect.x1, mCellCountX),
                    std::min(rect.z1, mCellCountZ)};
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x)
            mSavedDepths[GetVertIndex(x, z)] = Depth(GetVertIndex(x, z));
}

void cLNDTerrain::RestoreWaterLevelsFromTempArray(const LNDRect& rect) {
    if (!mSurfaceWater || mSavedDepths.size() != mVertices.size())
        return;
    auto& records = mSurfaceWater->Records();
    const LNDRect r{std::max(rect.x0, 0), std::max(rect.z0, 0), std::min(rect.x1, mCellCountX),
                    std::min(rect.z1, mCellCountZ)};
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x) {
            const int32 i = GetVertIndex(x, z);
            if (static_cast<size_t>(i) < records.size())
                records[i].depth = mSavedDepths[i];
        }
}

void cLNDTerrain::EnsureMinAllowedHeight() {
    const float low = LNDTuning().minTerrainHeight;
    if (!(mMinHeight < low))
        return;
    for (tLNDVertexInfo& v : mVertices)
        if (v.altitude < low)
            v.altitude = low;
    FindMinAndMaxHeights();
}

// --- Cells -------------------------------------------------------------------------------------

void cLNDTerrain::TellViewCellChanged(uint32 x, uint32 z) {
    if (cILNDTerrainView* view = GetView())
        view->SetTriangleIndicesForCell(z, x);
}

void cLNDTerrain::FlipInternalTriangulation(uint32 x, uint32 z, bool on) {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return;
    uint16& f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    const uint16 before = f;
    f = on ? uint16(f | kVertexFlagInternalFlip) : uint16(f & ~kVertexFlagInternalFlip);
    if (f != before)
        TellViewCellChanged(x, z);
}

void cLNDTerrain::FlipExternalTriangulation(uint32 x, uint32 z, bool on) {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return;
    uint16& f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    const uint16 before = f;
    f = on ? uint16(f | kVertexFlagExternalFlip) : uint16(f & ~kVertexFlagExternalFlip);
    if (f != before)
        TellViewCellChanged(x, z);
}

void cLNDTerrain::HideEvenTriangle(uint32 x, uint32 z, bool hide) {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return;
    uint16& f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    f = hide ? uint16(f | kVertexFlagEvenTriangleHidden) : uint16(f & ~kVertexFlagEvenTriangleHidden);
    TellViewCellChanged(x, z);
}

void cLNDTerrain::HideOddTriangle(uint32 x, uint32 z, bool hide) {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return;
    uint16& f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    f = hide ? uint16(f | kVertexFlagOddTriangleHidden) : uint16(f & ~kVertexFlagOddTriangleHidden);
    TellViewCellChanged(x, z);
}

void cLNDTerrain::HideTerrainCell(uint32 x, uint32 z, bool hide) {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return;
    constexpr uint16 kBoth = kVertexFlagEvenTriangleHidden | kVertexFlagOddTriangleHidden;
    uint16& f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    f = hide ? uint16(f | kBoth) : uint16(f & ~kBoth);
    TellViewCellChanged(x, z);
}

bool cLNDTerrain::SetTerrainCellFlags(uint32 x, uint32 z, uint32 value) {
    if (x >= uint32(mCellCountX) || z >= uint32(mCellCountZ))
        return false;
    uint16& f = mVertices[GetVertIndex(int32(x), int32(z))].flags;
    const uint16 before = f;
    f &= static_cast<uint16>(~(kVertexFlagEvenTriangleHidden | kVertexFlagOddTriangleHidden | kVertexFlagReverseWinding));
    if (value & kCellFlagEvenHidden)
        f |= kVertexFlagEvenTriangleHidden;
    if (value & kCellFlagOddHidden)
        f |= kVertexFlagOddTriangleHidden;
    if (value & kCellFlagReverseWinding)
        f |= kVertexFlagReverseWinding;
    FlipExternalTriangulation(x, z, (value & kCellFlagExternalFlip) != 0);
    TellViewCellChanged(x, z);
    return mVertices[GetVertIndex(int32(x), int32(z))].flags != before;
}

void cLNDTerrain::ClearVertexPropertyFlags(uint16 mask) {
    for (tLNDVertexInfo& v : mVertices)
        v.flags &= static_cast<uint16>(~mask);
}

void cLNDTerrain::ClearVertexPropertyFlags(const LNDRect& r, uint16 mask) {
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mCellCountZ); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mCellCountX); ++x)
            mVertices[GetVertIndex(x, z)].flags &= static_cast<uint16>(~mask);
}

void cLNDTerrain::ClearVertexCliffFlipTriangulationFlags(const LNDRect& r) {
    for (int32 z = std::max(r.z0, 0); z <= std::min(r.z1, mCellCountZ); ++z)
        for (int32 x = std::max(r.x0, 0); x <= std::min(r.x1, mCellCountX); ++x) {
            const int32 i = GetVertIndex(x, z);
            if (mVertices[i].flags & kVertexFlagCliffFlip) {
                FlipInternalTriangulation(uint32(x), uint32(z), false);
                mVertices[i].flags &= static_cast<uint16>(~kVertexFlagCliffFlip);
            }
        }
}

// --- Redisplay and messages -------------------------------------------------------------------

void cLNDTerrain::Post(uint32 type, uint32 d1, uint32 d2, uint32 d3, uint32 d4) const {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    message->SetData1(d1);
    message->SetData2(d2);
    message->SetData3(d3);
    message->SetData4(d4);
    server->MessagePost(message, false);
}

void cLNDTerrain::PostToSelf(uint32 type) {
    cIKWMessageServer2* server = QP::spMS2;
    if (!server)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(type);
    server->GeneralMessagePostToTarget(message, mTarget);
}

void cLNDTerrain::PostRect(uint32 type, const LNDRect& r, uint32 userData) const {
    Post(type, LNDPackSpan(r.x0, r.x1), LNDPackSpan(r.z0, r.z1), 0, userData);
}

void cLNDTerrain::RedisplayTerrain(bool heightChanged, bool waterChanged, const LNDRect& rect, uint32 userData) {
    cILNDTerrainView* view = GetView();
    if (!view || mVertices.empty())
        return;
    // The work stays inside the grid whatever rectangle the caller gives.
    LNDRect r = rect;
    PadRectangle(r, 0);
    const LNDRect inside = r;
    if (heightChanged) {
        RefreshMinAndMaxHeights(inside);
        LNDRect padded = inside;
        PadRectangle(padded, 1);
        CalculateNormalsAndAssignCliffTextures(padded);
        // The normals changed over `padded`: the vertices just outside the rectangle are lit anew
        // too, or they keep the light of the ground they had.
        view->SetLightingUpdateRect(padded);
        if (mAccumulating) {
            mAccumulated.Union(inside);
            r = padded;
        } else {
            AssignSurfaceTexturesAndColors(r, true);
            r.Union(padded);
        }
        // The normals and cliff textures changed over `padded`, and a cell is drawn from all four of
        // its corners: the cells just outside it, with a corner on its edge, look different too.
        PadRectangle(r, 1);
    }
    // Listeners are told the part of the rectangle on the grid: packed into 16-bit halves, a corner
    // past the grid's low edge would read as a column or row far past its high one.
    const LNDRect told = inside.IsEmpty() ? rect : inside;
    if (heightChanged)
        PostRect(kLNDMessageTerrainHeightChanged, told, userData);
    if (waterChanged)
        PostRect(kLNDMessageTerrainWaterChanged, told, userData);
    float lo = 0.0f, hi = 0.0f;
    ComputeMinAndMaxAltitudeForTerrainRedisplay(r, lo, hi, heightChanged ? inside : LNDRect::Empty());
    const auto word = [](float v) {
        return v <= 0.0f || !std::isfinite(v) ? 0u : v >= 65535.0f ? 65535u : static_cast<uint32>(v);
    };
    Post(kLNDMessageTerrainRedisplay, LNDPackSpan(r.x0, r.x1), LNDPackSpan(r.z0, r.z1),
         (word(lo) << 16) + word(hi), userData);
}

void cLNDTerrain::RedisplayTerrain(bool heightChanged, bool waterChanged, int32 x0, int32 z0, int32 x1, int32 z1,
                                   uint32 userData) {
    LNDRect r{std::min(x0, x1), std::min(z0, z1), std::max(x0, x1) + 1, std::max(z0, z1) + 1};
    r.x1 = std::min(r.x1, mCellCountX);
    r.z1 = std::min(r.z1, mCellCountZ);
    RedisplayTerrain(heightChanged, waterChanged, r, userData);
}

void cLNDTerrain::ComputeMinAndMaxAltitudeForTerrainRedisplay(const LNDRect& rect, float& lo, float& hi,
                                                              const LNDRect& refreshed) const {
    if (rect == CityRect()) {
        lo = mMinHeight;
        hi = mMaxHeight;
    } else {
        FindMinAndMaxHeights(rect, refreshed, lo, hi);
    }
    const cILNDTerrainView* view = GetView();
    // The picture shows the ground as the view last heard of it, which is still the ground before
    // this edit: lowered ground (or drained water) stands in it above the new heights, and the
    // redraw must reach that high or the old ground stays on screen.
    if (view)
        hi = std::max(hi, view->GetHighestDrawnAltitudeIn(rect));
    bool loFinal = false, hiFinal = false;
    // A city edge the camera looks at shows its wall down to the ground's foot: an edit touching
    // it is redrawn from 0. The edges are numbered as the view utilities number them (0 low z,
    // 1 high x, 2 high z, 3 low x); rotation r shows edges r + 1 and r + 2.
    if (const cIVX9ViewUtilities* utilities = QP::spViewUtilities) {
        const bool touches[4] = {rect.z0 < 1, rect.x1 >= mCellCountX, rect.z1 >= mCellCountZ, rect.x0 < 1};
        int32 zoom = 0, rotation = 0;
        utilities->GetZoomAndRotation(zoom, rotation);
        const int32 a = ((rotation + 1) % 4 + 4) % 4, b = (a + 1) % 4;
        if (touches[a] || touches[b]) {
            lo = 0.0f;
            loFinal = true;
        }
    }
    const float viewHigh = view ? view->GetHighestDrawnAltitude() : FLT_MAX;
    const float viewLow = view ? view->GetLowestDrawnAltitude() : -FLT_MAX;
    if (viewHigh > mMaxHeight) {
        hi = viewHigh;
        hiFinal = true;
    }
    if (!loFinal && viewLow < mMinHeight) {
        lo = viewLow;
        loFinal = true;
    }
    if (!loFinal)
        lo = std::max(lo - 20.0f, std::min(viewLow, mMinHeight));
    if (!hiFinal)
        hi = std::min(hi + 20.0f, std::max(mMaxHeight, viewHigh));
    lo = std::max(lo, 0.0f);
    hi = std::max(std::min(hi, LNDTuning().maxTerrainHeight), mSeaLevel);
}

void cLNDTerrain::StartAccumulatingTextureUpdates() {
    if (mAccumulating)
        return;
    mAccumulating = true;
    mAccumulated = LNDRect::Empty();
}

void cLNDTerrain::StopAccumulatingTextureUpdates() {
    if (!mAccumulating)
        return;
    mAccumulating = false;
    if (!mAccumulated.IsEmpty()) {
        // The texturing grows the rectangle by the spread of the textures it laid; the redisplay
        // takes that in, and the cells with a corner on its edge, as an edit textured at once does.
        LNDRect r = mAccumulated;
        AssignSurfaceTexturesAndColors(r, true);
        PadRectangle(r, 1);
        RedisplayTerrain(false, false, r, 0);
    }
    mAccumulated = LNDRect::Empty();
}

void cLNDTerrain::BeginLongTerrainOperation() { Post(kLNDMessageLongTerrainOperationBegin); }
void cLNDTerrain::EndLongTerrainOperation() { Post(kLNDMessageLongTerrainOperationEnd); }

void cLNDTerrain::SetWaterSurfaceDisplayState(bool on) {
    if (on == mWaterSurfaceDisplay)
        return;
    mWaterSurfaceDisplay = on;
    Post(kLNDMessageWaterSurfaceDisplayChanged, on ? 1 : 0);
}

bool cLNDTerrain::GetPlumbingInfoDisplayState() const { return gPlumbingInfoDisplayed; }
void cLNDTerrain::SetPlumbingInfoDisplayState(bool on) { gPlumbingInfoDisplayed = on; }

// --- Rotated rectangles for the brushes ----------------------------------------------------------

void cLNDTerrain::ComputeRectAroundPt(float pts[4][2], float cx, float cz, float width, float depth, float angle) {
    const float c = std::cos(angle), s = std::sin(angle), a = width / 2, b = depth / 2;
    const float uv[4][2] = {{-a, -b}, {-a, b}, {a, b}, {a, -b}};
    for (int i = 0; i < 4; ++i) {
        pts[i][0] = c * uv[i][0] - s * uv[i][1] + cx;
        pts[i][1] = s * uv[i][0] + c * uv[i][1] + cz;
    }
}

bool cLNDTerrain::RectIsInCityBounds(const float pts[4][2]) const {
    for (int i = 0; i < 4; ++i)
        if (!(pts[i][0] >= 0.0f && pts[i][0] < mWidth && pts[i][1] >= 0.0f && pts[i][1] < mDepth))
            return false;
    return true;
}

void cLNDTerrain::ComputeSpansForRectangle(const float pts[4][2], std::vector<int32>& minX, std::vector<int32>& maxX,
                                           int32& zMin, int32& zMax) const {
    // Corners far outside any city are kept within a range whose cells convert safely.
    const auto cell = [](float v) { return static_cast<int32>(std::clamp(v, -1.0e6f, 1.0e6f) / 16.0f); };
    zMin = INT32_MAX;
    zMax = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        zMin = std::min(zMin, cell(pts[i][1]));
        zMax = std::max(zMax, cell(pts[i][1]));
    }
    zMin = std::max(zMin, 0);
    zMax = std::min(zMax, mCellCountZ);
    minX.assign(size_t(mVertexCountZ), 0x7FFFFFFF);
    maxX.assign(size_t(mVertexCountZ), INT32_MIN);
    for (int32 z = zMin; z <= zMax; ++z) {
        const float zw = 16.0f * z;
        for (int i = 0; i < 4; ++i) {
            const float* p = pts[i];
            const float* q = pts[(i + 1) % 4];
            if (!((p[1] <= zw && zw < q[1]) || (q[1] <= zw && zw < p[1])))
                continue;
            float x = p[0];
            if (p[0] != q[0])
                x = std::trunc(p[0] + (q[0] - p[0]) / (q[1] - p[1]) * (zw - p[1]));
            const int32 column = cell(x);
            minX[z] = std::min(minX[z], column);
            maxX[z] = std::max(maxX[z], column);
        }
        if (minX[z] > maxX[z])
            continue;
        minX[z] = std::max(minX[z], 0);
        maxX[z] = std::min(maxX[z] + 1, mCellCountX);
    }
}

bool cLNDTerrain::ComputeBooleanFnForRect(const float pts[4][2], bool (cLNDTerrain::*test)(int32) const,
                                          float fraction) const {
    std::vector<int32> minX, maxX;
    int32 zMin = 0, zMax = -1;
    ComputeSpansForRectangle(pts, minX, maxX, zMin, zMax);
    int64 count = 0, satisfied = 0;
    for (int32 z = zMin; z <= zMax; ++z)
        for (int32 x = minX[z]; x <= maxX[z]; ++x) {
            ++count;
            satisfied += (this->*test)(GetVertIndex(x, z)) ? 1 : 0;
        }
    return satisfied >= static_cast<int64>(static_cast<double>(count) * fraction);
}
