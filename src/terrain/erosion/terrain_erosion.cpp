// Weathering: wind erosion (earth slides to any neighbour more than the talus slope below), water
// erosion (rain runs off downhill, picking up sediment on steep ground and dropping it further down),
// the flood animation, the grid of distances to the nearest water, and the moisture hand-off.
//
// Water erosion works in the surface water's records: the depth is its water value W and the
// sediment field its S; the water is reset to the sea level when it ends. Nothing here draws random
// numbers, so the same terrain eroded the same way gives the same terrain, bit for bit.
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "sim/services/vx9_weather_simulator_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

constexpr float kErosionBaseBelowSea = 15.0f;
constexpr uint32 kFloodSteps = 501;
// What one run of water erosion may take in all, iterations times flow steps: some seconds on the
// largest city. Counts from data beyond it would keep the game busy for hours.
constexpr uint32 kMaxFlowStepsPerRun = 10000;

} // namespace

void cLNDTerrain::DoErosion(uint32 kind, bool regionTunables) {
    const tLNDTerrainTuning& t = LNDTuning();
    if (kind == 0) {
        const uint32 iterations = regionTunables ? t.regionWaterErosionIterations : t.numWaterErosionIterationsPerPlayerClick;
        const uint32 steps = regionTunables ? t.regionFlowSteps : t.numFlowStepsForGlobalWaterErosion;
        const uint32 smoothing = regionTunables ? t.regionSmoothingIterations : t.numSmoothingIterationsAfterWaterErosion;
        // Counts from data are held to what a player's wait can bear.
        const uint32 flowSteps = std::min(steps, kMaxFlowStepsPerRun);
        const uint32 runs = std::min({iterations, 1000u, flowSteps > 0 ? kMaxFlowStepsPerRun / flowSteps : 1000u});
        for (uint32 i = 0; i < runs; ++i)
            DoWaterErosion(CityRect(), static_cast<int32>(flowSteps));
        DoWindErosion(static_cast<int32>(std::min<uint32>(smoothing, 10000)));
    } else if (kind == 1) {
        DoWindErosion(static_cast<int32>(std::min<uint32>(t.numWindErosionIterationsPerUserClick, 10000)));
    }
}

void cLNDTerrain::DoWindErosion(int32 iterations) {
    const tLNDTerrainTuning& t = LNDTuning();
    if (t.windErosionFactor == 0.0f || mVertices.empty())
        return;
    for (int32 pass = 0; pass < iterations; ++pass)
        for (int32 z = 0; z < mVertexCountZ; ++z)
            for (int32 x = 0; x < mVertexCountX; ++x) {
                const int32 v = GetVertIndex(x, z);
                const uint8 mask = GetNeighbors(x, z);
                for (int32 d = 0; d < 8; ++d) {
                    if (!(mask & (1u << d)))
                        continue;
                    const int32 n = v + mNeighborOffsets[d];
                    const float threshold = (d & 1) ? t.diagonalHtDiffThreshold : t.crossHtDiffThreshold;
                    const float excess = mVertices[v].altitude - mVertices[n].altitude - threshold;
                    if (excess > 0.0f) {
                        const float amount = excess * t.windErosionFactor;
                        LowerVertex(v, amount);
                        RaiseVertex(n, amount);
                    }
                }
            }
}

void cLNDTerrain::DoWaterErosion(const LNDRect& rect, int32 flowSteps) {
    if (!mSurfaceWater || mSurfaceWater->Records().size() != mVertices.size() || mVertices.empty())
        return;
    LNDRect r = rect;
    PadRectangle(r, 0);
    if (r.IsEmpty())
        return;
    const tLNDTerrainTuning& t = LNDTuning();
    auto& w = mSurfaceWater->Records();
    const float base = mSeaLevel - kErosionBaseBelowSea;
    for (int32 z = r.z0; z <= r.z1; ++z)
        for (int32 x = r.x0; x <= r.x1; ++x) {
            const int32 v = GetVertIndex(x, z);
            const float a = mVertices[v].altitude;
            w[v].depth = a < base ? base - a : 0.0f;
            w[v].sediment = 0.0f;
        }
    const float rampSpan = t.hydrErosionRateRampEnd - t.hydrErosionRateRampBegin;
    for (int32 step = 0; step < flowSteps; ++step) {
        for (int32 z = r.z0; z <= r.z1; ++z)
            for (int32 x = r.x0; x <= r.x1; ++x) {
                const int32 v = GetVertIndex(x, z);
                if (mVertices[v].altitude > base)
                    w[v].depth += t.rainFallFactor * mVertices[v].altitude;
            }
        for (int32 z = r.z0; z <= r.z1; ++z)
            for (int32 x = r.x0; x <= r.x1; ++x) {
                const int32 v = GetVertIndex(x, z);
                cLNDSurfaceWater::tWaterInfo& wv = w[v];
                if (!(wv.depth > 0.0f))
                    continue;
                tLNDVertexInfo& vv = mVertices[v];
                if (vv.altitude < base) {
                    wv.depth = base - vv.altitude;
                    continue;
                }
                const bool border = z == r.z0 || z == r.z1 || x == r.x0 || x == r.x1;
                int32 n = -1, direction = -1;
                float flow = 0.0f;
                if (border) {
                    flow = wv.depth;
                } else {
                    direction = GetNeighborWithLowestWaterLevel(v);
                    if (direction >= 0) {
                        n = v + mNeighborOffsets[direction];
                        flow = std::min(wv.depth, ((vv.altitude + wv.depth) - (mVertices[n].altitude + w[n].depth)) * 0.5f);
                    }
                }
                if (flow > 0.0f) {
                    const float capacity = flow * t.maxSedimentPerUnitWater;
                    float carried = 0.0f;
                    if (wv.sediment <= capacity) {
                        float slope = 0.0f;
                        if (n >= 0) {
                            slope = vv.altitude - mVertices[n].altitude;
                            if (direction & 1)
                                slope *= 0.70710678f;
                        }
                        float rate = t.minHydrErosionRate;
                        if (slope >= t.hydrErosionRateRampEnd)
                            rate = t.maxHydrErosionRate;
                        else if (slope > t.hydrErosionRateRampBegin && rampSpan > 0.0f)
                            rate = t.minHydrErosionRate + (t.maxHydrErosionRate - t.minHydrErosionRate) *
                                                              (slope - t.hydrErosionRateRampBegin) / rampSpan;
                        // A strong stream carves on below the base (the base only stops the
                        // rain), but no deeper than the lowest ground the terrain keeps: a heavy
                        // rain or a large load (a plug-in's ini) took the whole hill in one step
                        // to trillions of units below the sea, ground a saved city cannot hold.
                        // Past the floats, a vertex whose new altitude would not be a number stays
                        // as it is, as a locked one does.
                        const float room = std::max(vv.altitude + kLNDMaxAltitude, 0.0f);
                        const float eroded = std::min(rate * (capacity - wv.sediment), room);
                        if (!(vv.flags & kVertexFlagAltitudeLocked) && std::isfinite(vv.altitude - eroded)) {
                            vv.altitude = eroded < room ? vv.altitude - eroded
                                                        : std::min(vv.altitude, -kLNDMaxAltitude);
                            carried = wv.sediment + eroded;
                            wv.sediment = 0.0f;
                        }
                    } else {
                        wv.sediment -= capacity;
                        carried = capacity;
                    }
                    wv.depth -= flow;
                    if (n >= 0 && mVertices[n].altitude > base) {
                        w[n].depth += flow;
                        w[n].sediment += carried;
                    }
                }
                if (wv.depth <= 0.0f)
                    wv.sediment = 0.0f;
                if (wv.sediment > 0.0f && !(vv.flags & kVertexFlagAltitudeLocked)) {
                    const float deposit = wv.sediment * t.hydrDepositRate;
                    if (std::isfinite(vv.altitude + deposit)) {
                        vv.altitude += deposit;
                        wv.sediment -= deposit;
                    }
                }
            }
    }
    PadRectangle(r, 1);
    mSurfaceWater->ResetWaterToSeaLevel(r);
}

// --- The flood ----------------------------------------------------------------------------------

void cLNDTerrain::StartFlood() {
    if (!mSurfaceWater || mSurfaceWater->Records().size() != mVertices.size() || mVertices.empty())
        return;
    auto& w = mSurfaceWater->Records();
    // A flood started while one runs pours again but keeps the water saved before the first: saving
    // now would keep the running flood's water as what the end puts back.
    if (!mFlooding || mFloodSavedWater.size() != w.size()) {
        mFloodSavedWater.resize(w.size());
        for (size_t i = 0; i < w.size(); ++i)
            mFloodSavedWater[i] = w[i].depth;
    }
    mFloodSteps = 0;
    mFloodRect[0] = std::min(20, mVertexCountX);
    mFloodRect[1] = std::min(20, mVertexCountZ);
    mFloodRect[2] = std::min(40, mVertexCountX);
    mFloodRect[3] = std::min(40, mVertexCountZ);
    for (int32 z = mFloodRect[1]; z < mFloodRect[3]; ++z)
        for (int32 x = mFloodRect[0]; x < mFloodRect[2]; ++x)
            w[GetVertIndex(x, z)].depth += 500.0f;
    mFlooding = true;
    DoFloodFlowStep();
}

void cLNDTerrain::DoFloodFlowStep() {
    if (!mFlooding || !mSurfaceWater || mSurfaceWater->Records().size() != mVertices.size() ||
        mFloodSavedWater.size() != mVertices.size()) {
        mFlooding = false;
        return;
    }
    auto& w = mSurfaceWater->Records();
    const LNDRect shown{mFloodRect[0], mFloodRect[1], mFloodRect[2] - 1, mFloodRect[3] - 1};
    if (mFloodSteps < kFloodSteps) {
        for (int32 z = mFloodRect[1]; z < mFloodRect[3]; ++z)
            for (int32 x = mFloodRect[0]; x < mFloodRect[2]; ++x) {
                const int32 v = GetVertIndex(x, z);
                if (mFloodSteps > 350)
                    w[v].depth -= 0.01f * (w[v].depth - mFloodSavedWater[v]);
                const bool edge = x == 0 || z == 0 || x == mCellCountX || z == mCellCountZ;
                int32 n = -1;
                float flow = 0.0f;
                if (edge) {
                    flow = w[v].depth;
                } else if (const int32 d = GetNeighborWithLowestWaterLevel(v); d >= 0) {
                    n = v + mNeighborOffsets[d];
                    flow = std::min(w[v].depth, ((mVertices[v].altitude + w[v].depth) -
                                                 (mVertices[n].altitude + w[n].depth)) * 0.5f);
                }
                if (flow > 0.0f) {
                    if (n >= 0 && mVertices[n].altitude > mSeaLevel)
                        w[n].depth += flow;
                    w[v].depth -= flow;
                }
            }
        mFloodRect[0] = std::max(mFloodRect[0] - 1, 0);
        mFloodRect[1] = std::max(mFloodRect[1] - 1, 0);
        mFloodRect[2] = std::min(mFloodRect[2] + 1, mVertexCountX);
        mFloodRect[3] = std::min(mFloodRect[3] + 1, mVertexCountZ);
        ++mFloodSteps;
        const LNDRect grown{mFloodRect[0], mFloodRect[1], mFloodRect[2] - 1, mFloodRect[3] - 1};
        PostRect(kLNDMessageTerrainWaterChanged, grown, 0);
        RedisplayTerrain(false, true, grown, 0);
        return;
    }
    mFlooding = false;
    for (size_t i = 0; i < w.size(); ++i)
        w[i].depth = mFloodSavedWater[i];
    PostRect(kLNDMessageTerrainWaterChanged, shown, 0);
    RedisplayTerrain(false, true, shown, 0);
}

// --- Water proximity and moisture ---------------------------------------------------------------

void cLNDTerrain::ComputeWaterProximityValues(const LNDRect& rect) {
    mPendingProximity.Union(rect);
    if (mPendingProximity.Area() < 100 || mVertices.empty())
        return;
    mWaterProximityTimer = 0;
    LNDRect pending = mPendingProximity;
    mPendingProximity = LNDRect::Empty();
    PadRectangle(pending, 0);
    const uint8 m = static_cast<uint8>(std::min<uint32>(uint32(LNDTuning().maxBeachWidth) + 2, 255));
    const bool whole = mWaterProximity.size() != mVertices.size() || mWaterProximityCap != m ||
                       pending == CityRect() || pending.IsEmpty();
    mWaterProximityCap = m;
    if (whole) {
        mWaterProximity.assign(mVertices.size(), m);
        mWaterVertexCount = 0;
        for (int32 i = 0; i < mVertexTotal; ++i)
            if (Depth(i) > 0.0f) {
                mWaterProximity[i] = 0;
                ++mWaterVertexCount;
            }
        SpreadWaterProximity(CityRect(), CityRect());
        return;
    }
    // A distance is at most m, so water that changed inside `pending` moves the distances of the
    // vertices within m of it only (`region`), and those are decided by the water within m of them
    // (`sources`). Four-neighbour distances on an open grid keep to the box of their two ends, so
    // the spread inside `sources` gives exactly what a spread over the whole map gives.
    LNDRect region = pending;
    PadRectangle(region, m);
    LNDRect sources = region;
    PadRectangle(sources, m);
    for (int32 z = region.z0; z <= region.z1; ++z)
        for (int32 x = region.x0; x <= region.x1; ++x) {
            const int32 i = GetVertIndex(x, z);
            mWaterVertexCount -= mWaterProximity[i] == 0 ? 1u : 0u;
            const bool wet = Depth(i) > 0.0f;
            mWaterVertexCount += wet ? 1u : 0u;
        }
    SpreadWaterProximity(sources, region);
}

void cLNDTerrain::SpreadWaterProximity(const LNDRect& sources, const LNDRect& region) {
    const uint8 m = mWaterProximityCap;
    const int32 w = sources.x1 - sources.x0 + 1;
    std::vector<uint8> distance(size_t(w) * size_t(sources.z1 - sources.z0 + 1), m);
    std::deque<int32> frontier; // positions in `distance`
    for (int32 z = sources.z0; z <= sources.z1; ++z)
        for (int32 x = sources.x0; x <= sources.x1; ++x)
            if (Depth(GetVertIndex(x, z)) > 0.0f) {
                const int32 at = (z - sources.z0) * w + (x - sources.x0);
                distance[size_t(at)] = 0;
                frontier.push_back(at);
            }
    // Breadth first: each vertex takes the step count of the first water front that reaches it.
    const int32 h = sources.z1 - sources.z0 + 1;
    while (!frontier.empty()) {
        const int32 at = frontier.front();
        frontier.pop_front();
        const uint8 next = static_cast<uint8>(distance[size_t(at)] + 1);
        if (next >= m)
            continue;
        const int32 x = at % w, z = at / w;
        const int32 around[4][2] = {{x - 1, z}, {x, z - 1}, {x + 1, z}, {x, z + 1}};
        for (const auto& [nx, nz] : around) {
            if (nx < 0 || nz < 0 || nx >= w || nz >= h)
                continue;
            const int32 n = nz * w + nx;
            if (distance[size_t(n)] > next) {
                distance[size_t(n)] = next;
                frontier.push_back(n);
            }
        }
    }
    for (int32 z = region.z0; z <= region.z1; ++z)
        for (int32 x = region.x0; x <= region.x1; ++x)
            mWaterProximity[size_t(GetVertIndex(x, z))] = distance[size_t((z - sources.z0) * w + (x - sources.x0))];
}

void cLNDTerrain::UpdateMoistureValues(const LNDRect& r) {
    if (QP::spWeatherSim)
        QP::spWeatherSim->UpdateMoisture(16.0f * r.x0, 16.0f * r.z0, 16.0f * r.x1, 16.0f * r.z1);
}

float cLNDTerrain::GetSedimentValue(float x, float z) const {
    if (!LocationIsInBounds(x, z) || !mSurfaceWater)
        return 0.0f;
    const int32 vx = std::min(static_cast<int32>(std::floor(x / 16.0f)), mCellCountX);
    const int32 vz = std::min(static_cast<int32>(std::floor(z / 16.0f)), mCellCountZ);
    const auto& w = mSurfaceWater->Records();
    const size_t i = static_cast<size_t>(GetVertIndex(vx, vz));
    return i < w.size() ? w[i].sediment : 0.0f;
}
