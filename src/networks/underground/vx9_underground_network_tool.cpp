#include "networks/underground/vx9_underground_network_tool.h"

#include <algorithm>
#include <cmath>

#include "framework/core/qp_pointers.h"
#include "networks/pieces/vx9_underground_occupant.h"
#include "networks/tool/data/vx9_network_resources.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr float kUndergroundMoveTolerance = 0.001f;
constexpr float kUndergroundLowestHardRange = -500.0f;
constexpr int32 kUndergroundStraightReach = 3;
// Pieces whose corners keep their own heights.
constexpr uint32 kUndergroundFreeCornerPieces[] = {0, 0x200, 0x300, 0x800, 0xA00, 0x1400, 0x4B00, 0x14E00};

struct tPropagationUnit {
    uint32 id;
    int32 depth;
};

} // namespace

cVX9UndergroundNetworkTool::cVX9UndergroundNetworkTool(uint32 type) : cVX9NetworkTool(type) {}

cVX9UndergroundNetworkTool::~cVX9UndergroundNetworkTool() = default;

bool cVX9UndergroundNetworkTool::Init() {
    if (mUndergroundInitialized)
        return true;
    mUndergroundInitialized = true;
    const bool ok = cVX9NetworkTool::Init();
    if (mType < kVX9NetworkTypeTotal)
        ReloadNetworkSpecificInfo(nVX9NetworkTypes::kNetworkPlacementExemplarIDs[mType]);
    return ok;
}

bool cVX9UndergroundNetworkTool::Shutdown() {
    if (!mUndergroundInitialized)
        return true;
    mUndergroundInitialized = false;
    mSolvedIndex.clear();
    return cVX9NetworkTool::Shutdown();
}

void cVX9UndergroundNetworkTool::ReloadNetworkSpecificInfo(uint32 instance) {
    cJNAutoRefCount<cIVXResExemplar> e = VX9GetNetworkExemplar(kVX9ExemplarType, kVX9PlacementExemplarGroup, instance);
    if (!e)
        return;
    const cIVXPropertyHolder* p = e->AsIVXPropertyHolder();
    auto readFinite = [p](uint32 id, float& out) {
        float v = 0;
        if (cVXPropertyHelp::GetPropertyValue(p, id, v) && std::isfinite(v))
            out = v;
    };
    readFinite(kVX9UndergroundDepthProperty, mDepth);
    readFinite(kVX9UndergroundPieceDepthProperty, mPieceDepth);
    readFinite(kVX9UndergroundIntersectionHeightProperty, mIntersectionHeight);
    cVXPropertyHelp::GetPropertyValue(p, kVX9UndergroundUsePieceDepthProperty, mUsePieceDepth);
}

void cVX9UndergroundNetworkTool::RebuildGeometry(cVX9UndergroundOccupant& piece, bool) { piece.ModelStateChanged(true); }

float cVX9UndergroundNetworkTool::CornerTerrain(const cVX9NetworkCellInfo& c, int k) const {
    return TerrainAltitude(int32(c.vertexIndices[k]));
}

float cVX9UndergroundNetworkTool::GetUndergroundVertexHt(int32 vertex) const {
    float h = 0;
    if (mNetworkHeights.GetHeight(vertex, h))
        return h;
    return TerrainAltitude(vertex) - mDepth;
}

// ---- cell records ----

void cVX9UndergroundNetworkTool::CreateUndergroundCellInfos(uint32 type) {
    const uint32 flag = 1u << (type % kVX9NetworkTypeTotal);
    for (int32 s = 0; s < mValidSteps && size_t(s) < mSteps.size(); ++s) {
        const tDraggedStep& step = mSteps[size_t(s)];
        for (uint32 k = step.first; k <= step.last && k < mDraggedCells.size(); ++k) {
            const uint32 id = VX9PackNetworkCellId(mDraggedCells[k].x, mDraggedCells[k].y);
            cVX9NetworkCellInfo* c = GetCellInfo(id);
            const bool existing = c != nullptr;
            if (!c) {
                c = mCache.CreateCell(id);
                c->networkTypes = flag;
                SetVertexIndices(*c);
                c->tunnelInterior = step.kind == 3;
                c->solvedId = -1;
            } else {
                c->networkTypes |= flag;
            }
            c->planned = true;
            c->dragStep = s;
            if (step.kind != 0)
                c->immovable = true;
            for (int n = 0; n < 4; ++n) {
                const float t = CornerTerrain(*c, n) - mDepth;
                if (existing) {
                    c->ranges[n][0] = t - mParams.valueF, c->ranges[n][1] = t;
                    const float m = std::min(t, c->heights[n]);
                    c->ranges[4 + n][0] = c->ranges[4 + n][1] = m;
                } else {
                    c->heights[n] = t;
                    c->ranges[n][0] = t - mParams.valueK, c->ranges[n][1] = t;
                    c->ranges[4 + n][0] = c->ranges[4 + n][1] = t;
                }
            }
        }
    }
}

void cVX9UndergroundNetworkTool::PrepareDragRecords(uint32 type) {
    mValidSteps = mTotalSteps;
    CreateUndergroundCellInfos(type);
    AssignEdgeMajorTypes(type);
}

void cVX9UndergroundNetworkTool::InsertUndergroundRangeConstraintsForCell(uint32 id) {
    cVX9NetworkCellInfo* c = mCache.GetCell(id);
    if (!c)
        return;
    if (c->connectionNode) {
        InsertRangeConstraintsForCell(id);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const int32 v = int32(c->vertexIndices[k]);
        if (c->immovable) {
            mNetworkHeights.InsertFixedVertex(v, c->heights[k]);
            continue;
        }
        mNetworkHeights.AddVertexToSolve(v, c->heights[k]);
        if (mFixedVertices.count(v)) {
            mNetworkHeights.InsertFixedVertex(v, c->heights[k]);
            continue;
        }
        // Never above the depth line under the corner.
        const float t = TerrainAltitude(v) - mDepth;
        mNetworkHeights.InsertRangeConstraint(v, std::min(t, c->ranges[k][0]), std::min(t, c->ranges[k][1]));
        mNetworkHeights.InsertPreferredRangeConstraint(v, std::min(t, c->ranges[4 + k][0]), std::min(t, c->ranges[4 + k][1]));
        if (c->hasPiece)
            mNetworkHeights.InsertPreferredValueConstraint(v, c->heights[k]);
    }
}

void cVX9UndergroundNetworkTool::InsertNetworkSpecificConstraintsForCell(uint32 id) {
    const cVX9NetworkCellInfo* c = mCache.GetCell(id);
    if (!c || c->immovable)
        return;
    uint32 piece = 0;
    if (c->inSolveSet && c->solvedId >= 0 && size_t(c->solvedId) < mSolved.size())
        piece = mSolved[size_t(c->solvedId)].pieceId;
    else if (c->occupant)
        piece = c->occupant->PieceId();
    if (std::find(std::begin(kUndergroundFreeCornerPieces), std::end(kUndergroundFreeCornerPieces), piece) !=
        std::end(kUndergroundFreeCornerPieces))
        return;
    const int32 offset = c->connectionNode ? 100000 : 0;
    for (int k = 0; k < 3; ++k) {
        const int32 a = int32(c->vertexIndices[k]) + offset, b = int32(c->vertexIndices[k + 1]) + offset;
        if (a != b && a >= 0 && b >= 0)
            mNetworkHeights.InsertEqualityConstraint(a, b);
    }
}

bool cVX9UndergroundNetworkTool::IsStraight(const cVX9NetworkCellInfo& c, uint32 type) {
    switch (c.edgeFlags[type % kVX9NetworkTypeTotal]) {
    case 0x00020002:
    case 0x02000200:
    case 0x00000301:
    case 0x00030100:
    case 0x03010000:
    case 0x01000003:
        return true;
    default:
        return false;
    }
}

void cVX9UndergroundNetworkTool::PropagateSolvedCellsForSmoothing() {
    // Breadth first from every solved cell, over an index of the solved cells: a run of straight
    // pieces beyond the fourth step ends the spread, bends carry it on.
    mSolvedIndex.clear();
    for (size_t i = 0; i < mSolved.size(); ++i)
        mSolvedIndex.emplace(mSolved[i].cell, i);
    std::vector<tPropagationUnit> work;
    const size_t n = mSolved.size();
    for (size_t i = 0; i < n; ++i)
        if (GetCellInfo(mSolved[i].cell))
            work.push_back({mSolved[i].cell, 0});
    for (size_t at = 0; at < work.size(); ++at) {
        const tPropagationUnit unit = work[at];
        const cVX9NetworkCellInfo* c = GetCellInfo(unit.id);
        if (!c)
            continue;
        const bool straight = IsStraight(*c, mType);
        const uint32 word = c->edgeFlags[mType % kVX9NetworkTypeTotal];
        const uint32 cx = c->x, cz = c->z;
        for (uint32 d = 0; d < 4; ++d) {
            if (!cVX9TileNeighborhoodCompact::HasConnectionOnEdge(word, d))
                continue;
            const int64 nx = int64(cx) + nVX9Networks::kNextX[d], nz = int64(cz) + nVX9Networks::kNextZ[d];
            if (!InCity(nx, nz))
                continue;
            const uint32 nid = VX9PackNetworkCellId(uint32(nx), uint32(nz));
            if (mSolvedIndex.count(nid))
                continue;
            cVX9NetworkCellInfo* neighbour = GetCellInfo(nid);
            if (!neighbour || !neighbour->occupant)
                continue;
            neighbour->solvedId = int32(mSolved.size());
            mSolvedIndex.emplace(nid, mSolved.size());
            mSolved.push_back({neighbour->occupant->PieceId(), neighbour->occupant->GetRotationAndFlip(), nid});
            if (!(unit.depth > kUndergroundStraightReach && straight && IsStraight(*neighbour, mType)))
                work.push_back({nid, unit.depth + 1});
        }
    }
}

bool cVX9UndergroundNetworkTool::SmoothenUnderground(int32 radius) {
    const size_t before = mSolved.size();
    PropagateSolvedCellsForSmoothing();
    ComputeInitialSmoothingSet(radius);
    mNetworkHeights.Shutdown();
    mNetworkHeights.Init(kUndergroundLowestHardRange * 4.0f, (mTerrain ? mTerrain->MaxAllowedHeight() : 0.0f) + 20.0f);
    for (uint32 id : mSmoothing)
        InsertUndergroundRangeConstraintsForCell(id);
    for (uint32 id : mSmoothing) {
        InsertSlopeAndSmoothnessConstraintsForCell(id);
        InsertNetworkSpecificConstraintsForCell(id);
    }
    const bool solved = mNetworkHeights.Solve();
    for (size_t i = before; i < mSolved.size(); ++i)
        if (cVX9NetworkCellInfo* c = mCache.GetCell(mSolved[i].cell))
            c->solvedId = -1;
    mSolved.resize(before);
    mSolvedIndex.clear();
    return solved;
}

void cVX9UndergroundNetworkTool::SetSolvedCells(const std::vector<tSolvedCell>& solved) {
    mSolved.clear();
    mCache.ResetSolvedCellIDs();
    for (const tSolvedCell& s : solved)
        if (cVX9NetworkCellInfo* c = GetCellInfo(s.cell)) {
            c->inSolveSet = true;
            AppendSolved(*c, s.pieceId, s.orientation);
        }
}

// ---- pieces ----

cJNAutoRefCount<cVX9UndergroundOccupant> cVX9UndergroundNetworkTool::FindUndergroundOccupant(uint32 x, uint32 z,
                                                                                           uint32 kind) {
    cJNAutoRefCount<cVX9UndergroundOccupant> out;
    if (cVX9UndergroundOccupant* found = VX9FindUndergroundOccupant(int32(x), int32(z), kind)) {
        out = found;
        found->Release(); // `out` keeps the lookup's reference
    }
    return out;
}

bool cVX9UndergroundNetworkTool::TestForAutoConnectOccupant(uint32 x, uint32 z) const {
    return bool(FindUndergroundOccupant(x, z, NetworkKWIID()));
}

bool cVX9UndergroundNetworkTool::CreateNewUndergroundOccupant(const cVX9NetworkCellInfo& c, const tSolvedCell& s,
                                                              cJNAutoRefCount<cVX9UndergroundOccupant>& piece,
                                                              bool& found) {
    found = true;
    piece = FindUndergroundOccupant(c.x, c.z, NetworkKWIID());
    if (!piece) {
        found = false;
        cVX9UndergroundOccupant* made = CreateNetworkOccupant(c, 0);
        if (!made)
            return false;
        piece = made;
        made->Release();
        piece->SetQuadDraw(s.pieceId, s.orientation);
        float terrain[4];
        for (int k = 0; k < 4; ++k)
            terrain[k] = CornerTerrain(c, k);
        piece->SetTerrainHeights(terrain);
    }
    if (mPlacing)
        piece->ClearNetworkFlag(kVX9NetworkPiecePreview);
    else
        piece->SetNetworkFlag(kVX9NetworkPiecePreview);
    return true;
}

uint32 cVX9UndergroundNetworkTool::InsertUndergroundPieces() {
    if (!mPlacing)
        return 0;
    uint32 built = 0;
    const std::vector<tSolvedCell> solved = mSolved;
    for (const tSolvedCell& s : solved) {
        cVX9NetworkCellInfo* c = GetCellInfo(s.cell);
        if (!c)
            continue;
        for (int k = 0; k < 4; ++k)
            c->heights[k] = GetUndergroundVertexHt(int32(c->vertexIndices[k]));
        cJNAutoRefCount<cVX9UndergroundOccupant> piece;
        bool found = false;
        if (!CreateNewUndergroundOccupant(*c, s, piece, found))
            continue;
        piece->SetVertexHeights(c->heights);
        piece->SetEdgeTypesFlag(mType, c->edgeFlags[mType % kVX9NetworkTypeTotal]);
        piece->ClearNetworkFlag(kVX9NetworkPieceTranslucent);
        piece->SetUsable(true);
        RebuildGeometry(*piece, found);
        if (!found && QP::spOccupantManager)
            c->inserted = QP::spOccupantManager->InsertOccupant(piece->AsOccupant(), mInsertFlags);
        c->occupant = static_cast<cIVX9NetworkOccupant*>(piece.get());
        c->hasPiece = true;
        ++built;
    }
    return built;
}

uint32 cVX9UndergroundNetworkTool::StartPlacing() {
    std::vector<cVX9NetworkCellInfo> cells;
    mCache.GetAllCells(cells);
    uint32 moved = 0;
    for (const cVX9NetworkCellInfo& c : cells) {
        const uint32 id = VX9PackNetworkCellId(c.x, c.z);
        if ((c.inserted && !c.planned) || !mSmoothing.count(id))
            continue;
        cJNAutoRefCount<cVX9UndergroundOccupant> piece = FindUndergroundOccupant(c.x, c.z, NetworkKWIID());
        if (!piece || piece->HasNetworkFlag(kVX9NetworkPieceConnectionNode))
            continue;
        float old[4], now[4];
        piece->GetVertexHeights(old);
        bool changed = false;
        for (int k = 0; k < 4; ++k) {
            now[k] = GetUndergroundVertexHt(int32(c.vertexIndices[k]));
            changed |= std::fabs(now[k] - old[k]) > kUndergroundMoveTolerance;
        }
        if (!changed)
            continue;
        piece->SetVertexHeights(now);
        RebuildGeometry(*piece, true);
        ++moved;
    }
    return moved;
}

// ---- the terrain changed ----

uint32 cVX9UndergroundNetworkTool::UpdateUndergroundOccupantTerrainHeights(std::vector<cVX9NetworkOccupant*>& pieces,
                                                                         uint32 type) {
    mCache.Clear();
    mSmoothing.clear();
    mSolved.clear();
    const uint32 t = type % kVX9NetworkTypeTotal;
    for (cVX9NetworkOccupant* piece : pieces) {
        auto* under = dynamic_cast<cVX9UndergroundOccupant*>(piece);
        if (!under)
            continue;
        uint32 x = 0, z = 0;
        piece->GetOccupiedCell(x, z);
        if (!InCity(x, z))
            continue;
        const uint32 id = VX9PackNetworkCellId(x, z);
        cVX9NetworkCellInfo probe;
        probe.x = x, probe.z = z;
        SetVertexIndices(probe);
        float stored[4];
        under->GetTerrainHeights(stored);
        bool same = true;
        for (int k = 0; k < 4; ++k)
            same &= stored[k] == CornerTerrain(probe, k);
        if (same)
            continue; // its ground did not move
        cVX9NetworkCellInfo* c = mCache.CreateCell(id);
        SetVertexIndices(*c);
        piece->GetVertexHeights(c->heights);
        c->networkTypes = 1u << t;
        c->occupant = static_cast<cIVX9NetworkOccupant*>(piece);
        c->planned = false;
        c->dragStep = -1;
        c->inserted = c->inSolveSet = true;
        c->edgeFlags[t] = piece->GetEdgeTypesFlag(t);
        c->RecomputeEdgesFromAllTypes();
        for (int k = 0; k < 4; ++k) {
            const float line = CornerTerrain(*c, k) - mDepth;
            c->ranges[k][0] = kUndergroundLowestHardRange, c->ranges[k][1] = line;
            c->ranges[4 + k][0] = c->ranges[4 + k][1] = line;
        }
        mSmoothing.insert(id);
        AppendSolved(*c, piece->PieceId(), piece->GetRotationAndFlip());
    }
    mTotalSteps = 2, mStraightSteps = 1, mValidSteps = 2;
    const std::set<uint32> changed = mSmoothing;
    const bool solved = !mSolved.empty() && SmoothenUnderground(2);
    std::vector<cJNAutoRefCount<cVX9UndergroundOccupant>> updated;
    std::vector<cIVX9Occupant*> doomed;
    // Solved: every piece of the region takes its new heights. Not: only the changed cells are
    // looked at, and each stays only as far below the ground as a piece must lie.
    const std::set<uint32>& cells = solved ? mSmoothing : changed;
    for (uint32 id : cells) {
        cVX9NetworkCellInfo* c = mCache.GetCell(id);
        cJNAutoRefCount<cVX9UndergroundOccupant> piece = c ? FindUndergroundOccupant(c->x, c->z, NetworkKWIID()) : nullptr;
        if (!piece)
            continue;
        float terrain[4];
        for (int k = 0; k < 4; ++k)
            terrain[k] = CornerTerrain(*c, k);
        bool stays = true;
        if (solved) {
            for (int k = 0; k < 4; ++k)
                c->heights[k] = GetUndergroundVertexHt(int32(c->vertexIndices[k]));
            piece->SetVertexHeights(c->heights);
        } else {
            float h[4];
            piece->GetVertexHeights(h);
            for (int k = 0; k < 4 && stays; ++k)
                stays = terrain[k] >= h[k] + mPieceDepth + mIntersectionHeight;
        }
        if (stays) {
            piece->SetTerrainHeights(terrain);
            updated.push_back(piece);
        } else {
            piece->AddRef();
            doomed.push_back(piece->AsOccupant());
        }
        auto it = std::find(pieces.begin(), pieces.end(), static_cast<cVX9NetworkOccupant*>(piece.get()));
        if (it != pieces.end()) {
            (*it)->Release();
            pieces.erase(it);
        }
    }
    const uint32 removed = uint32(doomed.size());
    if (!doomed.empty()) {
        // Straight out of the city: the network manager has no pipe or subway tool to re-solve
        // their neighbours with yet.
        if (QP::spOccupantManager)
            for (cIVX9Occupant* o : doomed)
                QP::spOccupantManager->RemoveOccupant(o, false, 0);
        for (cIVX9Occupant* o : doomed)
            o->Release();
    }
    for (auto& piece : updated) {
        RebuildGeometry(*piece, true);
        piece->SetUsable(false);
        piece->ReleasePathInfo();
        piece->SetUsable(true);
    }
    for (cVX9NetworkOccupant* p : pieces)
        p->Release();
    pieces.clear();
    mSolved.clear();
    mSmoothing.clear();
    return removed;
}
