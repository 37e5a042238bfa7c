// Matching the border of this city to its neighbours. A region is a grid of tiles 64 cells wide; a
// city covers a rectangle of them. The border vertices take the altitudes that the neighbours saved
// for the facing edge (the larger where two sources meet), or the region's base height where the
// border faces an empty tile; the player is asked first when the caller says so, and the ground just
// inside the border is smoothed to meet the new edge.
//
// A neighbour's saved file is outside input: its edge list is read only when it holds exactly one
// value per vertex of the neighbour's edge, each a number (held within kLNDMaxAltitude either
// way), and every position read from it and every vertex written is checked against the two grids. The region comes through its seam (no region, no neighbours,
// until the regions subsystem installs one); the dialogs through the terrain's dialogs seam.
#include <algorithm>
#include <cmath>
#include <set>

#include "app_interface/vx9_app_interface.h"
#include "framework/core/qp_pointers.h"
#include "persist/savegame/vx9_save_game.h"
#include "region/interfaces/vx9_region_seam.h"
#include "region/interfaces/vx9_regional_city_interface.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_seams.h"
#include "terrain/lnd_terrain_tuning.h"
#include "util/text/jn_string.h"

namespace {

constexpr int32 kTileCells = 64;

bool PopupsEnabled() {
    if (cILNDTerrainDialogs* dialogs = LNDGetTerrainDialogs())
        return dialogs->PopupsEnabled();
    return QP::spVX9 && QP::spVX9->GetPopupDialogsEnabled();
}

// The region vertex rectangle of a regional city (both ends inclusive); false without one.
bool CityVertRect(cIVX9RegionSeam& region, cIVX9RegionalCity* city, LNDRect& out, int32& tx, int32& tz, int32& sx,
                  int32& sz) {
    if (!city || !region.GetCityRectangle(city, tx, tz, sx, sz) || sx < 1 || sz < 1 || sx > 64 || sz > 64 ||
        std::abs(tx) > 1 << 20 || std::abs(tz) > 1 << 20)
        return false;
    out = {kTileCells * tx, kTileCells * tz, kTileCells * (tx + sx), kTileCells * (tz + sz)};
    return true;
}

} // namespace

bool cLNDTerrain::GetEdgeSharedWithNeighboringCity(const LNDRect& own, const LNDRect& nb, int32& p1x, int32& p1z,
                                                   int32& p2x, int32& p2z) {
    if (nb.x1 == own.x0 || nb.x0 == own.x1) {
        p1x = p2x = nb.x1 == own.x0 ? own.x0 : own.x1;
        p1z = std::max(own.z0, nb.z0);
        p2z = std::min(own.z1, nb.z1);
        return true;
    }
    if (nb.z1 == own.z0 || nb.z0 == own.z1) {
        p1z = p2z = nb.z1 == own.z0 ? own.z0 : own.z1;
        p1x = std::max(own.x0, nb.x0);
        p2x = std::min(own.x1, nb.x1);
        return true;
    }
    return false;
}

void cLNDTerrain::ComputeMaxHeightsForEdgeVertices(const LNDRect& own, const LNDRect& nb, const std::vector<float>& edge,
                                                   std::map<int32, float>& map) const {
    int32 p1x = 0, p1z = 0, p2x = 0, p2z = 0;
    if (!GetEdgeSharedWithNeighboringCity(own, nb, p1x, p1z, p2x, p2z))
        return;
    const int32 w = own.x1 - own.x0 + 1;
    const bool horizontal = p1z == p2z;
    const int32 count = horizontal ? p2x - p1x + 1 : p2z - p1z + 1;
    const int32 step = horizontal ? 1 : w;
    int64 position = horizontal ? p1x - nb.x0 : p1z - nb.z0;
    int64 index = int64(p1x - own.x0) + int64(w) * (p1z - own.z0);
    for (int32 i = 0; i < count; ++i, index += step, ++position) {
        if (position < 0 || position >= int64(edge.size()) || index < 0 || index >= mVertexTotal)
            continue;
        const float value = edge[size_t(position)];
        auto [it, inserted] = map.emplace(static_cast<int32>(index), value);
        if (!inserted)
            it->second = std::max(it->second, value);
    }
}

void cLNDTerrain::UpdateMaxHeightsForEdgeVerticesAssumingDefaultNeighborHt(int32 edge, int32 tx, int32 tz,
                                                                           int32 tileX, int32 tileZ, float h,
                                                                           std::map<int32, float>& map) const {
    const int64 stride = mVertexCountX;
    int64 first = 0, step = 1;
    if (edge == 0 || edge == 2) {
        first = stride * kTileCells * (tileZ - tz) + (edge == 2 ? mCellCountX : 0);
        step = stride;
    } else {
        first = int64(kTileCells) * (tileX - tx) + (edge == 3 ? int64(mCellCountZ) * stride : 0);
    }
    for (int32 i = 0; i <= kTileCells; ++i) {
        const int64 index = first + i * step;
        if (index < 0 || index >= mVertexTotal)
            continue;
        auto [it, inserted] = map.emplace(static_cast<int32>(index), h);
        if (!inserted)
            it->second = std::max(it->second, h);
    }
}

void cLNDTerrain::ComputeEdgeVerticesToReconcile(std::map<int32, float>& map, bool assumeDefault) {
    map.clear();
    cIVX9RegionSeam* region = VX9GetRegionSeam();
    int32 minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    if (!region || mVertices.empty() || !region->GetBoundingRect(minX, minZ, maxX, maxZ))
        return;
    LNDRect own;
    int32 tx = 0, tz = 0, sx = 0, sz = 0;
    if (!CityVertRect(*region, region->GetOpenCity(), own, tx, tz, sx, sz) || kTileCells * sx != mCellCountX ||
        kTileCells * sz != mCellCountZ)
        return;
    int32 base = 0;
    const float h0 =
        region->GetBaseTerrainHeight(base) ? float(base) * LNDTuning().imageImportScaleFactor : LNDTuning().defaultTerrainHeight;
    std::set<cIVX9RegionalCity*> seen;
    for (int32 e = 0; e < 4; ++e) {
        int32 x = e == 0 ? tx - 1 : e == 2 ? tx + sx : tx;
        int32 z = e == 1 ? tz - 1 : e == 3 ? tz + sz : tz;
        const bool alongZ = e == 0 || e == 2;
        const int32 tiles = alongZ ? sz : sx;
        if (x < minX || x > maxX || z < minZ || z > maxZ)
            continue;
        for (int32 i = 0; i < tiles; ++i, alongZ ? ++z : ++x) {
            tVX9RegionalCitySlot* slot = region->GetCity(x, z);
            cIVX9RegionalCity* city = slot ? slot->get() : nullptr;
            if (!city) {
                if (assumeDefault)
                    UpdateMaxHeightsForEdgeVerticesAssumingDefaultNeighborHt(e, tx, tz, x, z, h0, map);
                continue;
            }
            if (!seen.insert(city).second)
                continue;
            LNDRect nb;
            int32 ntx = 0, ntz = 0, nsx = 0, nsz = 0;
            cJNString path;
            if (!CityVertRect(*region, city, nb, ntx, ntz, nsx, nsz) || !city->GetCitySaveFilePath(path))
                continue;
            cIKWPersistDBSegment* segment = VX9OpenSaveGame(path, false, true);
            if (!segment)
                continue;
            const int32 facing = (e + 2) % 4;
            const uint32 expected = uint32(kTileCells * (facing == 0 || facing == 2 ? nsz : nsx) + 1);
            std::vector<float> edge;
            if (LoadEdgeAltitudes(facing, segment, edge, expected))
                ComputeMaxHeightsForEdgeVertices(own, nb, edge, map);
            VX9CloseSaveGame(segment);
        }
    }
    const float threshold = LNDTuning().edgeHtDifferenceThreshold;
    bool allClose = true;
    for (const auto& [index, target] : map)
        allClose = allClose && std::fabs(mVertices[index].altitude - target) <= threshold;
    if (allClose) {
        map.clear();
        return;
    }
    for (auto it = map.begin(); it != map.end();)
        it = mVertices[it->first].altitude == it->second ? map.erase(it) : std::next(it);
}

void cLNDTerrain::ComputeCellsAndVertsAffectedByReconcilliation(const std::map<int32, float>& map,
                                                                std::vector<int32>& cells,
                                                                std::vector<int32>& verts) const {
    // Marks by index, collected in index order at the end: the squares of neighbouring border
    // vertices overlap almost wholly, and a tree of indices paid for every overlapping vertex again
    // (seconds for the wide smoothing radius of a plug-in's curve on the largest city).
    std::vector<uint8> cellMarks(static_cast<size_t>(mCellCountX) * static_cast<size_t>(mCellCountZ), 0);
    std::vector<uint8> vertMarks(static_cast<size_t>(mVertexTotal), 0);
    const tLNDCurve& curve = LNDTuning().edgeSmoothingRadiusVsHeightDiff;
    for (const auto& [index, target] : map) {
        const float d = std::fabs(target - mVertices[index].altitude);
        const float radius = std::trunc(curve.Value(d));
        const int32 r = std::isfinite(radius) ? static_cast<int32>(std::clamp(radius, 0.0f, 256.0f)) : 0;
        int32 x = 0, z = 0;
        GetVertex(index, x, z);
        const LNDRect around = CreateVertRectAroundVertex(x, z, r);
        for (int32 vz = around.z0; vz <= around.z1; ++vz)
            std::fill_n(vertMarks.begin() + GetVertIndex(around.x0, vz), around.x1 - around.x0 + 1, uint8(1));
        const int32 cx0 = std::max(around.x0 - 1, 0), cx1 = std::min(around.x1, mCellCountX - 1);
        for (int32 cz = std::max(around.z0 - 1, 0); cz <= std::min(around.z1, mCellCountZ - 1); ++cz)
            if (cx0 <= cx1)
                std::fill_n(cellMarks.begin() + (cx0 + cz * mCellCountX), cx1 - cx0 + 1, uint8(1));
    }
    cells.clear();
    verts.clear();
    for (size_t i = 0; i < cellMarks.size(); ++i)
        if (cellMarks[i])
            cells.push_back(static_cast<int32>(i));
    for (size_t i = 0; i < vertMarks.size(); ++i)
        if (vertMarks[i])
            verts.push_back(static_cast<int32>(i));
}

void cLNDTerrain::LockEdgeVerticesAndSmoothen(const std::map<int32, float>& map, const std::vector<int32>& verts) {
    for (const auto& [index, target] : map)
        SetAltitude(index, target);
    LNDRect bounds = LNDRect::Empty();
    for (int32 v : verts) {
        int32 x = 0, z = 0;
        GetVertex(v, x, z);
        bounds.Grow(x, z);
        if (!map.count(v) && x != 0 && x != mCellCountX && z != 0 && z != mCellCountZ)
            mVertices[v].flags |= kVertexFlagMark1;
    }
    SmoothenMarkedRegion(bounds, static_cast<int32>(std::min<uint32>(LNDTuning().edgeSmoothingIterations, 1000)),
                         kVertexFlagMark1);
    ClearVertexPropertyFlags(bounds, kVertexFlagMark1);
    RedisplayTerrain(true, true, bounds, 1);
}

void cLNDTerrain::ReconcileEdgesWithNeighboringCities(bool inform, bool ask, bool assumeDefault) {
    if (!PopupsEnabled())
        return;
    cILNDTerrainDialogs* dialogs = LNDGetTerrainDialogs();
    std::map<int32, float> map;
    ComputeEdgeVerticesToReconcile(map, assumeDefault);
    const bool mismatch = !map.empty();
    bool decision = mismatch;
    if (!mismatch && inform && dialogs)
        dialogs->InformNoMismatch();
    if (mismatch && !inform && ask) {
        bool dontAskAgain = false;
        decision = dialogs && dialogs->AskMismatch(dontAskAgain);
        if (dialogs && dialogs->GetReconcileEdgesAtStart() == dontAskAgain)
            dialogs->SetReconcileEdgesAtStart(!dontAskAgain);
    }
    std::vector<int32> cells, verts;
    if (decision) {
        ComputeCellsAndVertsAffectedByReconcilliation(map, cells, verts);
        if (ask) {
            cILNDTerrainView* view = GetView();
            if (view) {
                std::vector<std::pair<int32, int32>> points;
                points.reserve(cells.size());
                for (int32 c : cells)
                    points.emplace_back(c % mCellCountX, c / mCellCountX);
                view->MarkSelected(points, 0, true);
            }
            decision = dialogs && dialogs->AskDamage();
            if (view)
                view->ClearCurrentSelections();
        }
    }
    if (decision)
        LockEdgeVerticesAndSmoothen(map, verts);
    Post(kLNDMessageEdgeReconciliationDone, inform ? 1 : 0, mismatch ? 1 : 0, decision ? 1 : 0, 0);
}
