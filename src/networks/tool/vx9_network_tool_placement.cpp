// One placement pass over a drag, and the pieces it previews or builds.
#include <algorithm>
#include <limits>

#include "framework/core/qp_pointers.h"
#include "networks/crews/vx9_network_construction_crew.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_occupant_with_prebuilt_model.h"
#include "networks/placement/vx9_network_filters.h"
#include "networks/placement/vx9_network_routines.h"
#include "networks/remap/vx9_network_remap_tables.h"
#include "networks/tool/preview/vx9_network_preview.h"
#include "networks/tool/vx9_network_tool.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "props/vx_res_exemplar_interfaces.h"
#include "terrain/interfaces/lnd_terrain_interface.h"

namespace {

constexpr uint32 kPlacementLandfillType = 0x6A11BD2B;
constexpr float kPlacementAltitude[kVX9NetworkTypeTotal] = {0, 0, 15.5f, 0, 0, 0, 0, 0, 15.5f, 15.5f, 0, 0, 0};

cVX9NetworkOccupant* PlacementPieceOf(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9NetworkOccupant> face;
    if (!occupant || !occupant->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
        return nullptr;
    return dynamic_cast<cVX9NetworkOccupant*>(face.get());
}

constexpr float kSupportEighthTurn = 0.7853975f;
constexpr float kSupportSixteenthTurn = 3.14159265f / 16.0f;
constexpr uint32 kSupportRaisedTypes = 0x4 | 0x40; // Highway, Avenue

uint32 SupportRotateRight(uint32 w, uint32 bits) {
    bits &= 31;
    return bits == 0 ? w : (w >> bits) | (w << (32 - bits));
}

bool SupportEdgeIn(uint32 w, uint32 edge) { return ((w >> (8 * edge)) & 7) != 0; }

// The turn of a curve's support, in sixteenths of a turn: the edge word brought into the piece's
// orientation, then turned until its first two bytes both hold an edge.
int32 SupportCurveSixteenths(uint32 e, uint8 orientation) {
    uint32 w = e;
    if (orientation & 0x80)
        w = cVX9TileNeighborhoodCompact(w).GetMirrorImageEquivalent().word;
    w = SupportRotateRight(w, 8 * (orientation & 3));
    int32 r = 0;
    for (int i = 0; i < 4 && !(SupportEdgeIn(w, 0) && SupportEdgeIn(w, 1)); ++i) {
        w = SupportRotateRight(w, 8);
        r -= 4;
    }
    auto mod16 = [](int32 v) { return ((v % 16) + 16) % 16; };
    const int32 d0 = int32(w & 3), d1 = int32((w >> 8) & 3);
    int32 a = mod16(r + 4 - 2 * d0), b = mod16(r + 8 - 2 * d1);
    if (w & 0xF8)
        a = d0 == 2 ? ((w & 0x10) ? a - 1 : a + 1) : a + d0 - 2;
    if (w & 0xF800)
        b = d1 == 2 ? ((w & 0x1000) ? b - 1 : b + 1) : b + d1 - 2;
    int32 p = std::min(a, b);
    const int32 q = std::max(a, b);
    if (q - p > 8)
        p += 16;
    return p + q + 8;
}

struct tPlacementPens {
    int32 straight, diagonal;
};

void MarkPiecesUsable(const std::vector<cVX9NetworkOccupant*>& pieces) {
    for (cVX9NetworkOccupant* p : pieces) {
        p->ClearNetworkFlag(kVX9NetworkPieceTranslucent);
        p->SetUsable(true);
    }
}

} // namespace

// ---- checks ----

bool cVX9NetworkTool::IsTerrainOK(uint32 x, uint32 z) const {
    if (!mTerrain || !mTerrain->CellHasWater(x, z))
        return true;
    const cVX9NetworkCellInfo* c = const_cast<cVX9NetworkTool*>(this)->GetCellInfo(VX9PackNetworkCellId(x, z));
    return c && c->connectionNode;
}

bool cVX9NetworkTool::IdentifyStartingConditions(int32& valid) const {
    if (mDraggedCells.empty() || IsTerrainOK(mDraggedCells[0].x, mDraggedCells[0].y))
        return true;
    valid = 0;
    return false;
}

bool cVX9NetworkTool::CheckForGoodTerrain(int32& valid) const {
    for (int32 i = 0; i < valid && size_t(i) < mSteps.size(); ++i) {
        if (mSteps[size_t(i)].kind != 0)
            continue;
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last; ++k)
            if (!IsTerrainOK(mDraggedCells[k].x, mDraggedCells[k].y)) {
                valid = i;
                return false;
            }
    }
    return true;
}

bool cVX9NetworkTool::CheckForReservedTiles(uint32 x, uint32 z, uint32 type) const {
    if (!QP::spOccupantManager)
        return false;
    tVX9OccupantList list;
    const int32 lo[2] = {int32(x), int32(z)}, hi[2] = {int32(x), int32(z)};
    QP::spOccupantManager->GetOccupantsByStandardCityCells(list, lo, hi, 0u, 0xFFFFFFFF);
    bool reserved = false;
    for (cIVX9Occupant* o : list) {
        if (o->GetType() == kPlacementLandfillType) {
            reserved = true;
        } else if (o->GetType() == kVX9OccupantTypeNetwork) {
            const cVX9NetworkOccupant* p = PlacementPieceOf(o);
            if (p && p->IsImmovable() && !(p->HasAnyNetworkFlag(kVX9NetworkPieceConnectionNode) && p->IsOfType(type)))
                reserved = true;
        }
    }
    QP::spOccupantManager->ReleaseOccupantList(list);
    return reserved;
}

void cVX9NetworkTool::CheckForReservedTiles(int32& valid, uint32 type) const {
    for (int32 i = 0; i < valid && size_t(i) < mSteps.size(); ++i) {
        if (mSteps[size_t(i)].kind == 3)
            continue;
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last; ++k)
            if (CheckForReservedTiles(mDraggedCells[k].x, mDraggedCells[k].y, type)) {
                valid = i;
                return;
            }
    }
}

int32 cVX9NetworkTool::UpdateOccupantHighlights(int32 valid) {
    if (valid == 0) {
        ClearOccupantHighlights();
        return 0;
    }
    std::vector<VX9Point<int32>> cells;
    for (int32 i = 0; i < valid && size_t(i) < mSteps.size(); ++i) {
        if (mSteps[size_t(i)].kind == 3)
            continue;
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last; ++k) {
            const tPoint p = mDraggedCells[k];
            const cVX9NetworkCellInfo* c = mCache.GetCell(VX9PackNetworkCellId(p.x, p.y));
            if (c && c->connectionNode)
                continue;
            cells.push_back({int32(p.x), int32(p.y)});
        }
    }
    mDemolitionRegion.reset();
    tVX9OccupantRefSet next;
    int64 cost = 0;
    const bool computed =
        cVX9NetworkRoutines::ComputeDemolitionRegionForPlacementCells(cells, mDemolitionRegion, cost, next, mFilter.get());
    cVX9NetworkRoutines::UpdateHighlights(mHighlighted, next);
    mHighlighted.swap(next);
    mDemolitionCost = computed ? cost : 0;
    return computed ? valid : valid - 1;
}

void cVX9NetworkTool::DestroyHilightedOccupants() {
    if (mDemolitionRegion) {
        cJNAutoRefCount<cVX9DemolishByNetworksOccupantFilter> spare(new cVX9DemolishByNetworksOccupantFilter);
        tVX9DemolishRegionRequest request;
        request.region = mDemolitionRegion.get();
        request.demolish = true;
        request.keep = spare.get();
        int64 cost = 0;
        tVX9OccupantRefSet demolished;
        VX9NetworkDemolishRegion(request, cost, demolished);
    }
    ClearOccupantHighlights();
}

// ---- the pass ----

void cVX9NetworkTool::PlaceAllSegments(bool placing, bool snap, bool, uint32 type) {
    if (placing)
        mBuiltCost = 0;
    // Surface networks open behind a construction crew.
    cJNAutoRefCount<cVX9NetworkConstructionCrew> crew;
    if (placing && type < kVX9NetworkTypeTotal && ((kVX9SurfaceNetworkMask >> type) & 1)) {
        const cVX9NetworkTypeInfo& info = nVX9NetworkTypes::TypeInfo(type);
        crew = new cVX9NetworkConstructionCrew;
        crew->Init(uint32(std::max(1, info.straightPenWidth)), info.params.valueV, info.params.valueW,
                   info.params.valueX, info.params.valueY, info.params.valueZ);
    }
    mCrew = crew.get();
    for (size_t i = 0; i + 1 < mAnchors.size(); ++i) {
        DrawNetworkLine(mAnchors[i], mAnchors[i + 1], snap, type);
        ClearCellPreviews();
        PlaceNetwork(placing, snap, type);
    }
    mCrew = nullptr;
    if (crew)
        crew->BeginConstruction();
}

bool cVX9NetworkTool::PlaceNetwork(bool placing, bool, uint32 type) {
    if (mTotalSteps == 0)
        return true;
    mPlacing = placing;
    mCache.Push();
    mValidSteps = mTotalSteps;
    int32 n = mTotalSteps;
    auto check = [&](uint32 code) {
        if (n < mValidSteps) {
            mFailure = code;
            mValidSteps = 0;
            n = 0;
        }
    };
    IdentifyStartingConditions(n);
    check(kVX9NetworkFailStart);
    CheckForReservedTiles(n, type);
    check(kVX9NetworkFailReserved);
    n = UpdateOccupantHighlights(mValidSteps);
    check(kVX9NetworkFailReserved);
    CheckForGoodTerrain(n);
    check(kVX9NetworkFailStart);

    bool solved = false;
    if (mValidSteps > 0) {
        mSolveSet.clear();
        mSolved.clear();
        mCache.ResetSolvedCellIDs();
        CreateCellInfosForCurrentPlacementTiles(type);
        AssignEdgeMajorTypes(type);
        AddGroupingInfo(type);
        BuildSetOfCellsToBeSolved();
        if (type == 10)
            ResolveOneWayConflicts(type);
        n = SolveNetwork(int32(type));
        if (n < mValidSteps) {
            mFailure = kVX9NetworkFailRules;
        } else {
            uint32 noted = 0;
            mLastRadius = -1;
            for (int32 attempt = 0; attempt <= 3 && !solved; ++attempt) {
                if (!SmoothenNetwork(attempt))
                    noted = kVX9NetworkFailHeights;
                else if (CanTilesBeSupportedOnTerrain(type))
                    solved = true, mLastRadius = attempt;
                else
                    noted = kVX9NetworkFailTerrain;
            }
            if (!solved)
                mFailure = noted;
        }
        if (!solved) {
            mValidSteps = 0;
            mCache.Pop();
            mSolved.clear();
        }
    }
    if (!solved && mValidSteps == 0) {
        ClearOccupantHighlights();
        SetTerrainHilight();
        return true;
    }

    std::vector<cVX9NetworkOccupant*> made;
    if (placing) {
        // Priced as shown: the solved heights against the ground as it is before it moves.
        for (const tSolvedCell& s : mSolved)
            if (cVX9NetworkCellInfo* c = mCache.GetCell(s.cell))
                for (int k = 0; k < 4; ++k)
                    c->heights[k] = GetNetworkVertexHt(int32(c->vertexIndices[k]) +
                                                       (c->connectionNode ? kVX9ConnectionNodeVertexOffset : 0));
        const int64 cost = GetCostOfSolution();
        mBuiltCost = cost > std::numeric_limits<int64>::max() - mBuiltCost ? std::numeric_limits<int64>::max()
                                                                            : mBuiltCost + cost;
        DestroyHilightedOccupants();
        std::vector<uint32> changed;
        UpdateTerrainHeights(changed);
        MarkPositionChangedExistingOccupantsAsNewlySolved();
        MarkTerrainChangedExistingOccupantsAsNewlySolved(changed);
    } else {
        UpdatePositionChangedPreviewsForPreviousSegments();
    }
    if (mPreviewUpdate)
        InsertOccupantsForSolvedCells(&made);
    if (!placing) {
        for (cVX9NetworkOccupant* m : made)
            mPreviewOccupants.insert(cJNAutoRefCount<cIVX9Occupant>(m->AsOccupant()));
        if (mPreviewUpdate)
            SetTerrainHilight();
    } else {
        const tPlacementPens pens{nVX9NetworkTypes::TypeInfo(type).straightPenWidth,
                                           nVX9NetworkTypes::TypeInfo(type).diagonalPenWidth};
        if (mCrew && (mStraightSteps >= mValidSteps || mStraightSteps == 0 || (pens.straight == 1 && pens.diagonal == 1))) {
            std::vector<cVX9NetworkConstructionCrew::tStep> steps;
            for (int32 i = 0; i < mValidSteps && size_t(i) < mSteps.size(); ++i)
                steps.push_back({mSteps[size_t(i)].first, mSteps[size_t(i)].last, mSteps[size_t(i)].kind});
            mCrew->AddNetworkSegment(made, steps, mDraggedCells);
        }
        MarkPiecesUsable(made);
    }
    for (cVX9NetworkOccupant* m : made)
        m->Release();
    return true;
}

bool cVX9NetworkTool::PlaceNetworkOccupants(uint32 x1, uint32 z1, uint32 x2, uint32 z2, bool place,
                                            int32 typeOverride) {
    const uint32 type = typeOverride >= 0 && typeOverride < int32(kVX9NetworkTypeTotal) ? uint32(typeOverride) : mType;
    if (mCellsX <= 0 || mCellsZ <= 0)
        return false;
    mInsertFlags = 3;
    mFailure = 0;
    const tPoint a{std::min(x1, uint32(mCellsX - 1)), std::min(z1, uint32(mCellsZ - 1))};
    const tPoint b{std::min(x2, uint32(mCellsX - 1)), std::min(z2, uint32(mCellsZ - 1))};
    mSteps.clear();
    mTotalSteps = mStraightSteps = 0;
    if (place)
        mCache.Clear();
    mAnchors = {a, b};
    bool result = DrawNetworkLine(a, b, false, type);
    if (result)
        result = PlaceNetwork(place, false, type);
    if (mFailure != 0)
        result = false;
    mAnchors.clear();
    mInsertFlags = 1;
    return result;
}

bool cVX9NetworkTool::PlaceNetworkOccupantById(uint32 x, uint32 z, uint32 pieceId, bool usable, uint32 type) {
    if (!InCity(x, z) || type >= kVX9NetworkTypeTotal)
        return false;
    cVX9NetworkCellInfo cell;
    cell.x = x, cell.z = z;
    cell.networkTypes = 1u << type;
    SetVertexIndices(cell);
    for (int k = 0; k < 4; ++k) {
        const float h = TerrainAltitude(int32(cell.vertexIndices[k]));
        cell.heights[k] = h;
        cell.ranges[k][0] = h - mParams.valueK, cell.ranges[k][1] = h + mParams.valueK;
    }
    const bool wasPlacing = mPlacing;
    mPlacing = true;
    std::vector<cVX9NetworkOccupant*> made;
    InsertNetworkOccupant(cell, tSolvedCell{pieceId, 2, 0}, &made);
    mPlacing = wasPlacing;
    for (cVX9NetworkOccupant* m : made) {
        if (usable) {
            m->SetUsable(true);
            m->ClearNetworkFlag(kVX9NetworkPieceTranslucent);
        }
        m->Release();
    }
    return !made.empty();
}

// ---- heights of pieces already there ----

void cVX9NetworkTool::UpdatePositionChangedPreviewsForPreviousSegments() {
    for (uint32 id : mSmoothing) {
        cVX9NetworkCellInfo* c = mCache.GetCell(id);
        if (!c)
            continue;
        bool moved = false;
        for (int k = 0; k < 4; ++k) {
            const float h = GetNetworkVertexHt(int32(c->vertexIndices[k]) + (c->connectionNode ? kVX9ConnectionNodeVertexOffset : 0));
            moved |= h != c->heights[k];
            c->heights[k] = h;
        }
        if (moved && c->solvedId < 0 && mPreview)
            mPreview->AdjustCellHeights(c->x, c->z, c->heights);
    }
}

void cVX9NetworkTool::MarkPositionChangedExistingOccupantsAsNewlySolved() {
    for (uint32 id : mSmoothing) {
        cVX9NetworkCellInfo* c = mCache.GetCell(id);
        if (!c)
            continue;
        bool moved = false;
        for (int k = 0; k < 4; ++k) {
            const float h = GetNetworkVertexHt(int32(c->vertexIndices[k]) + (c->connectionNode ? kVX9ConnectionNodeVertexOffset : 0));
            moved |= h != c->heights[k];
            c->heights[k] = h;
        }
        if (moved && c->solvedId < 0 && c->hasPiece && c->occupant)
            AppendSolved(*c, c->occupant->PieceId(), c->occupant->GetRotationAndFlip());
    }
}

void cVX9NetworkTool::MarkTerrainChangedExistingOccupantsAsNewlySolved(const std::vector<uint32>& changed) {
    for (uint32 v : changed) {
        const int64 vx = v % uint32(mVertsX), vz = v / uint32(mVertsX);
        for (int64 cz = std::max<int64>(vz - 1, 0); cz <= std::min<int64>(vz, mCellsZ - 1); ++cz)
            for (int64 cx = std::max<int64>(vx - 1, 0); cx <= std::min<int64>(vx, mCellsX - 1); ++cx) {
                cVX9NetworkCellInfo* c = GetCellInfo(VX9PackNetworkCellId(uint32(cx), uint32(cz)));
                if (!c || c->solvedId >= 0 || !c->hasPiece || !c->occupant)
                    continue;
                for (int k = 0; k < 4; ++k)
                    mTerrainHeights.GetHeight(int32(c->vertexIndices[k]), c->heights[k]);
                AppendSolved(*c, c->occupant->PieceId(), c->occupant->GetRotationAndFlip());
            }
    }
}

// ---- pieces ----

void cVX9NetworkTool::InsertOccupantsForSolvedCells(std::vector<cVX9NetworkOccupant*>* out) {
    if (!mPlacing) {
        for (const tSolvedCell& s : mSolved) {
            cVX9NetworkCellInfo* c = mCache.GetCell(s.cell);
            if (!c)
                continue;
            for (int k = 0; k < 4; ++k)
                c->heights[k] = GetNetworkVertexHt(int32(c->vertexIndices[k]) + (c->connectionNode ? kVX9ConnectionNodeVertexOffset : 0));
            AddCellPreview(*c, s);
        }
        return;
    }
    const std::vector<tSolvedCell> solved = mSolved;
    for (const tSolvedCell& s : solved) {
        cVX9NetworkCellInfo* c = mCache.GetCell(s.cell);
        if (!c)
            continue;
        c->hasPiece = true;
        cVX9NetworkOccupant* existing = c->occupant ? dynamic_cast<cVX9NetworkOccupant*>(c->occupant.get()) : nullptr;
        if (existing && existing->HasAnyNetworkFlag(kVX9NetworkPieceConnectionNode)) {
            UpdateConnectionNode(*c, *existing, s);
        } else if (existing && existing->IsImmovable()) {
            // The piece stays; a one-way road over it takes the cell's directions.
            if ((c->networkTypes & (1u << 10)) && existing->GetOneWayDirections() != c->oneWay) {
                existing->SetOneWayDirections(c->oneWay);
                existing->SetUsable(false);
                existing->SetUsable(true);
            }
        } else {
            InsertNetworkOccupant(*c, s, out);
        }
    }
}

cIVXResExemplar* cVX9NetworkTool::GetOccupantExemplar(uint32 group, uint32 pieceId) const {
    cIKWPersistResourceManager* rm = QP::spRM;
    if (rm == nullptr)
        return nullptr;
    if (group == 0)
        group = mInfo != nullptr ? mInfo->exemplarGroup : nVX9NetworkTypes::TypeInfo(mType).exemplarGroup;
    void* out = nullptr;
    if (!rm->GetResource(cKWPersistResourceKey(kVX9ExemplarType, group, pieceId), kIVXResExemplarIID, &out, 0, nullptr))
        return nullptr;
    return static_cast<cIVXResExemplar*>(out);
}

void cVX9NetworkTool::UpdateConnectionNode(cVX9NetworkCellInfo& c, cVX9NetworkOccupant& piece, const tSolvedCell& s) {
    // The lot's piece stays (the lot holds it) and takes the drag's edges and look in place.
    cJNAutoRefCount<cVX9NetworkOccupant> hold(&piece);
    uint32 lastEdges = 0;
    bool modelled = false;
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t) {
        if (!(c.networkTypes & (1u << t)))
            continue;
        piece.SetEdgeTypesFlag(t, c.edgeFlags[t]);
        if (cIVXResExemplar* e = GetOccupantExemplar(nVX9NetworkTypes::TypeInfo(t).exemplarGroup, s.pieceId)) {
            modelled = true;
            e->Release();
        }
        lastEdges = c.edgeFlags[t];
    }
    uint32 first = 0, second = 0;
    const bool usable = piece.GetConnectionNodeEdgeTypes(first, second) && second == lastEdges;
    const uint32 overridden = piece.GetConnectionPathIDOverride();
    piece.SetQuadDraw(s.pieceId, overridden == 0 ? s.orientation : piece.GetRotationAndFlip());
    piece.SetNetworkFlag(kVX9NetworkPieceHiddenGround);
    piece.ClearNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
    if (overridden == 0)
        piece.SetPathIDOverride(modelled ? s.pieceId : 0);
    if (cIVX9OccupantManager* occupants = QP::spOccupantManager) {
        occupants->RemoveOccupant(piece.AsOccupant(), false, 0);
        piece.SetUsable(false);
        c.inserted = occupants->InsertOccupant(piece.AsOccupant(), 0);
    } else {
        piece.SetUsable(false);
    }
    piece.SetUsable(usable);
}

bool cVX9NetworkTool::ChooseSupportModel(const cVX9NetworkCellInfo& c, const cVX9NetworkOccupantWithPreBuiltModel& piece,
                                         uint32 type, uint8 orientation, float offset[3], float& angle) const {
    const uint32 e = c.edgeFlags[type];
    const uint32 edges = VX9CountNonzeroEdges(e), mask = VX9GetActiveEdgeMask(e);
    float position[3];
    piece.GetPosition(position);
    const float y = position[1];
    const bool oddX = (c.x & 1) != 0, oddZ = (c.z & 1) != 0;
    auto vertically = [&] { return oddZ || AdjacentToOtherTypes(c.x, c.z, c.networkTypes, false); };
    auto horizontally = [&] { return oddX || AdjacentToOtherTypes(c.x, c.z, c.networkTypes, true); };
    if ((1u << type) & kSupportRaisedTypes) {
        // Pillars under the middle of the deck, between the two corners of the split.
        const float h = (c.heights[1] + c.heights[3]) * 0.5f - y;
        switch (e) {
        case 0x01030103: case 0x03010301: case 0x03000001: case 0x00000103: case 0x00010300: case 0x01030000:
            offset[0] = 0, offset[1] = h, offset[2] = 0, angle = kSupportEighthTurn;
            return true;
        case 0x02040200:
            if (!vertically())
                return false;
            [[fallthrough]];
        case 0x00040200: case 0x02040000:
            offset[0] = 8, offset[1] = h, offset[2] = 0, angle = 0;
            return true;
        case 0x04020002:
            if (!horizontally())
                return false;
            [[fallthrough]];
        case 0x04000002: case 0x04020000:
            offset[0] = 0, offset[1] = h, offset[2] = 8, angle = 0;
            return true;
        default:
            return false;
        }
    }
    float ox = 0, oz = 0;
    const bool subtypes = (e & 0xF8F8F8F8u) != 0;
    const bool neighbouring = mask == 3 || mask == 6 || mask == 9 || mask == 12;
    if (edges == 1 && (e & 0x01010101u) != 0) {
        const float a = (e & 0x00FFFF00u) ? 4.0f : -4.0f, b = (e & 0xFFFF0000u) ? 4.0f : -4.0f;
        if (e & 0x02020202u)
            ox = 0.65f * a + b, oz = 0.65f * b - a;
        else
            ox = 0.65f * b + a, oz = 0.65f * -a + b;
        angle = kSupportEighthTurn;
    } else if (e == 0x00000301) {
        ox = -4, oz = -4, angle = -kSupportEighthTurn;
    } else if (e == 0x00030100) {
        ox = 4, oz = -4, angle = -kSupportEighthTurn;
    } else if (edges == 2 && neighbouring && (subtypes || (e & 0x02020202u) != 0)) {
        ox = (mask == 6 || mask == 12) ? 4.0f : -4.0f;
        oz = (mask == 9 || mask == 12) ? 4.0f : -4.0f;
        angle = float(SupportCurveSixteenths(e, orientation)) * kSupportSixteenthTurn;
    } else if (edges >= 3 || (edges == 2 && subtypes) || (edges == 1 && (e & 0x02020202u) != 0)) {
        angle = 0;
    } else if ((e == 0x02000200 && vertically()) || (e == 0x00020002 && horizontally())) {
        angle = 0;
    } else {
        return false;
    }
    // Stood on the piece's surface under the pillar, sunk a little on steep pieces.
    float steepness = 0;
    const bool other = piece.HasNetworkFlag(kVX9NetworkPieceOtherDiagonal);
    for (uint32 k : {other ? 0u : 1u, other ? 2u : 3u}) {
        const auto& corner = piece.GetCorner(k);
        float n[3] = {0, 1, 0};
        piece.GetNormal(corner.x, corner.z, n);
        if (n[1] != 0)
            steepness = std::max(steepness, (std::fabs(n[0]) + std::fabs(n[2])) / std::fabs(n[1]));
    }
    float ground = y;
    piece.GetAltitude(position[0] + ox, position[2] + oz, ground);
    offset[0] = ox, offset[1] = (ground - y) - 0.65f * steepness, offset[2] = oz;
    return true;
}

bool cVX9NetworkTool::AdjacentToOtherTypes(uint32 x, uint32 z, uint32 flags, bool alongX) const {
    const int64 ax = alongX ? int64(x) - 1 : x, az = alongX ? z : int64(z) - 1;
    const int64 bx = alongX ? int64(x) + 1 : x, bz = alongX ? z : int64(z) + 1;
    for (const auto& [nx, nz] : {std::pair<int64, int64>{ax, az}, std::pair<int64, int64>{bx, bz}}) {
        if (!InCity(nx, nz))
            continue;
        const cVX9NetworkCellInfo* n =
            const_cast<cVX9NetworkTool*>(this)->GetCellInfo(VX9PackNetworkCellId(uint32(nx), uint32(nz)));
        if (n && (n->networkTypes & 0x1FFF & ~flags) != 0)
            return true;
    }
    return false;
}

void cVX9NetworkTool::AddCellPreview(const cVX9NetworkCellInfo& c, const tSolvedCell& s) {
    if (!c.planned || !mPreview)
        return;
    const uint32 colour = c.intersection ? 0xFF0000FF : 0xFF664D00;
    mPreview->Erase(c.x, c.z);
    uint32 type = 0;
    while (type < kVX9NetworkTypeTotal && !(c.networkTypes & (1u << type)))
        ++type;
    type = std::min(type, kVX9NetworkTypeTotal - 1);
    uint8 turn = uint8(s.orientation & 0x83);
    uint32 texture = s.pieceId + uint32(mViewZoom);
    if (const cVX9NetworkRemapTables* remaps = VX9CurrentNetworkRemapTables())
        texture = remaps->MapPreviewTexture(texture, turn);
    mPreview->AddTexturedSelection(c.x, c.z, colour, c.heights, texture, turn & 3, (turn & 0x80) != 0,
                                   kPlacementAltitude[type], c.connectionNode);
}

void cVX9NetworkTool::ClearNetworkOccsFromCell(uint32 x, uint32 z) {
    if (!QP::spOccupantManager)
        return;
    tVX9OccupantList list;
    const int32 lo[2] = {int32(x), int32(z)}, hi[2] = {int32(x), int32(z)};
    QP::spOccupantManager->GetOccupantsByStandardCityCells(list, lo, hi, 0u, 0xFFFFFFFF);
    for (cIVX9Occupant* o : list)
        if (mFilter->IsOccupantIncluded(o))
            QP::spOccupantManager->RemoveOccupant(o, true, 0);
    QP::spOccupantManager->ReleaseOccupantList(list);
}

void cVX9NetworkTool::InsertNetworkOccupant(cVX9NetworkCellInfo& c, const tSolvedCell& s,
                                            std::vector<cVX9NetworkOccupant*>* out) {
    // A piece id with an exemplar in one of the cell's types is drawn by that exemplar's model.
    cJNAutoRefCount<cIVXResExemplar> exemplar;
    for (uint32 t = 0; t < kVX9NetworkTypeTotal && !exemplar; ++t)
        if (c.networkTypes & (1u << t))
            if (cIVXResExemplar* e = GetOccupantExemplar(nVX9NetworkTypes::TypeInfo(t).exemplarGroup, s.pieceId)) {
                exemplar = e;
                e->Release();
            }
    const float w = mCellWidth;
    const float x = float(c.x) * w, z = float(c.z) * w;
    const float corners[4][3] = {{x, c.heights[0], z}, {x, c.heights[1], z + w}, {x + w, c.heights[2], z + w},
                                 {x + w, c.heights[3], z}};
    cVX9NetworkOccupantWithPreBuiltModel* modelled = exemplar ? new cVX9NetworkOccupantWithPreBuiltModel : nullptr;
    cJNAutoRefCount<cVX9NetworkOccupant> piece(modelled ? modelled : new cVX9NetworkOccupant);
    piece->SetNetworkFlag(mPlacing ? c.networkTypes : (c.networkTypes & 0xC0000));
    if (!piece->Init(corners))
        return;
    if (mPlacing) {
        piece->ClearNetworkFlag(kVX9NetworkPiecePreview);
        for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
            if (c.networkTypes & (1u << t))
                piece->SetEdgeTypesFlag(t, c.edgeFlags[t]);
        piece->SetOneWayDirections(c.oneWay);
    } else {
        piece->SetNetworkFlag(kVX9NetworkPiecePreview);
    }
    piece->SetNetworkFlag(kVX9NetworkPieceTranslucent);
    piece->SetCostOfDemolition(int64(mParams.valueAE));
    piece->SetQuadDraw(s.pieceId, s.orientation);
    if (modelled) {
        // The model stands for the quad.
        modelled->ClearNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
        modelled->SetNetworkFlag(kVX9NetworkPieceHiddenGround);
        const uint32 types = c.networkTypes & 0x1FFF;
        if (types != 0 && (types & (types - 1)) == 0) {
            const uint32 t = uint32(__builtin_ctz(types));
            if (IsShearedAlongItself(c.edgeFlags[t]))
                modelled->SetNetworkFlag(kVX9NetworkPieceOtherDiagonal);
            modelled->RecomputeShearTransform();
            float offset[3] = {0, 0, 0};
            float angle = 0;
            if (!mParams.listAF.empty() && ChooseSupportModel(c, *modelled, t, s.orientation, offset, angle)) {
                const size_t zoom = size_t(std::max(mViewZoom, 0));
                modelled->AddSupportModel(zoom < mParams.listAF.size() ? mParams.listAF[zoom] : mParams.listAF[0],
                                          angle, offset);
            }
        }
        const float origin[3] = {0, 0, 0};
        modelled->AddModel(exemplar.get(), origin, s.orientation);
    } else {
        piece->SetNetworkFlag(kVX9NetworkPieceFirstTriangle | kVX9NetworkPieceSecondTriangle);
        AddSupportStructuresToPiece(*piece, c, s.pieceId);
    }
    piece->ClearNetworkFlag(kVX9NetworkPieceImmovable);
    ClearNetworkOccsFromCell(c.x, c.z);
    c.inserted = QP::spOccupantManager && QP::spOccupantManager->InsertOccupant(piece->AsOccupant(), mInsertFlags);
    if (mPlacing)
        c.occupant = static_cast<cIVX9NetworkOccupant*>(piece.get());
    if (out && c.inserted) {
        piece->AddRef();
        out->push_back(piece.get());
    }
}

bool cVX9NetworkTool::IsShearedAlongItself(uint32 e) {
    // Straight runs and their ends are bent along the other diagonal.
    const uint32 edges = VX9CountNonzeroEdges(e), mask = VX9GetActiveEdgeMask(e);
    switch (edges) {
    case 1: {
        const uint32 d = e & 0x03030303u;
        return d == 0x00030000 || d == 0x00000100 || d == 0x00000003 || d == 0x01000000;
    }
    case 2:
        if (e == 0x01030000 || e == 0x00010300 || e == 0x00000103 || e == 0x03000001)
            return mask == 3 || mask == 12;
        return mask == 9 || mask == 6;
    case 4:
        return e == 0x01030103;
    default:
        return false;
    }
}
