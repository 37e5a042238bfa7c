#include "networks/tool/vx9_network_tool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "city/city/vx9_city_interface.h"
#include "framework/core/qp_pointers.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/placement/vx9_network_filters.h"
#include "networks/tool/preview/vx9_network_preview.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "props/strings/vx9_load_string.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/lnd_surface_water_interface.h"
#include "util/text/jn_string.h"

namespace {

constexpr float kToolPlaceholderRange = 4.2535293e37f;

cVX9NetworkOccupant* ToolPieceOf(cIVX9Occupant* occupant) {
    cJNAutoRefCount<cIVX9NetworkOccupant> face;
    if (!occupant || !occupant->QueryInterface(kIVX9NetworkOccupantIID, face.AsPPVoidParam()))
        return nullptr;
    return dynamic_cast<cVX9NetworkOccupant*>(face.get());
}

} // namespace

cVX9NetworkTool::cVX9NetworkTool(uint32 type) : mType(type < kVX9NetworkTypeTotal ? type : 0) {}

cVX9NetworkTool::~cVX9NetworkTool() {
    Shutdown();
}

bool cVX9NetworkTool::QueryInterface(uint32 iid, void** out) {
    if (iid != kIVX9NetworkToolIID && iid != kIKWUnknownIID && iid != kIKWMessageTarget2IID)
        return false;
    *out = static_cast<cIKWMessageTarget2*>(this);
    AddRef();
    return true;
}

bool cVX9NetworkTool::DoMessage(cIKWMessage2* message) {
    if (message && message->GetType() == kMsgViewChanged) {
        const auto* settings = static_cast<const int32*>(static_cast<cIKWMessage2Standard*>(message)->GetVoid2());
        if (settings)
            mViewZoom = settings[0];
    }
    return true;
}

uint32 cVX9NetworkTool::Release() {
    if (mRefs <= 1) {
        delete this;
        return 0;
    }
    return --mRefs;
}

bool cVX9NetworkTool::Init() {
    if (mInitialized)
        return true;
    mInfo = &nVX9NetworkTypes::TypeInfo(mType);
    mParams = mInfo->params;
    const uint32 own = 1u << mType;
    mConnectableMask = (own & kVX9SurfaceNetworkMask) ? kVX9SurfaceNetworkMask : own;
    mFilter = new cVX9NetworkORFilter(mConnectableMask);
    mTerrain = QP::spTerrain;
    if (mTerrain) {
        mCellsX = mTerrain->CellCountX();
        mCellsZ = mTerrain->CellCountZ();
        mCellWidth = mTerrain->CellWidth();
    }
    mCellsX = std::clamp(mCellsX, 0, 0xFFFF);
    mCellsZ = std::clamp(mCellsZ, 0, 0xFFFF);
    mVertsX = mCellsX + 1;
    mVertsZ = mCellsZ + 1;
    mPreview = new cVX9NetworkPreview;
    mPreview->AddRef();
    if (QP::spMS2)
        QP::spMS2->AddNotification(this, kMsgViewChanged);
    mInitialized = true;
    return true;
}

bool cVX9NetworkTool::Shutdown() {
    if (!mInitialized)
        return true;
    if (QP::spMS2)
        QP::spMS2->RemoveNotification(this, kMsgViewChanged);
    ClearOccupantHighlights();
    mAnchors.clear();
    mDraggedCells.clear();
    ClearCellPreviews();
    mFilter = nullptr;
    mTerrain = nullptr;
    if (mPreview) {
        mPreview->Release();
        mPreview = nullptr;
    }
    mCache.Clear();
    mInitialized = false;
    return true;
}

void cVX9NetworkTool::Reset() {
    mCache.Clear();
    ClearOccupantHighlights();
    ClearCellPreviews();
    mAnchors.clear();
    mDraggedCells.clear();
    mSteps.clear();
    mTotalSteps = mStraightSteps = mValidSteps = 0;
    ClearFailureReason();
}

void cVX9NetworkTool::SetValidStepCount(int32 n) {
    mValidSteps = n;
    SetTerrainHilight();
}

bool cVX9NetworkTool::GetLastValidPoint(tPoint& out) const {
    if (mValidSteps < 1 || size_t(mValidSteps) > mSteps.size())
        return false;
    out = mDraggedCells[mSteps[size_t(mValidSteps) - 1].last];
    return true;
}

float cVX9NetworkTool::TerrainAltitude(int32 vertex) const {
    return mTerrain ? mTerrain->GetAltitude(vertex) : 0.0f;
}

float cVX9NetworkTool::GetNetworkVertexHt(int32 vertex) const {
    float h = 0;
    if (mNetworkHeights.GetHeight(vertex, h))
        return h;
    if (vertex >= kVX9ConnectionNodeVertexOffset)
        vertex -= kVX9ConnectionNodeVertexOffset;
    return TerrainAltitude(vertex);
}

// ---- cell records ----

cIVX9NetworkOccupant* cVX9NetworkTool::NetworkPieceAt(uint32 x, uint32 z) const {
    if (!InCity(x, z) || !QP::spOccupantManager)
        return nullptr;
    cIVX9Occupant* found = nullptr;
    if (!QP::spOccupantManager->GetFirstOccupantByStandardCityCell(found, int32(x), int32(z), mFilter.get()) ||
        !found)
        return nullptr;
    cIVX9NetworkOccupant* face = nullptr;
    if (found->QueryInterface(kIVX9NetworkOccupantIID, reinterpret_cast<void**>(&face)) && face)
        face->Release(); // the manager keeps the piece
    found->Release();
    return face;
}

void cVX9NetworkTool::SetVertexIndices(cVX9NetworkCellInfo& c) const {
    const uint32 v = uint32(mVertsX);
    c.vertexIndices[0] = c.x + c.z * v;
    c.vertexIndices[1] = c.x + (c.z + 1) * v;
    c.vertexIndices[2] = c.x + 1 + (c.z + 1) * v;
    c.vertexIndices[3] = c.x + 1 + c.z * v;
}

cVX9NetworkCellInfo* cVX9NetworkTool::GetCellInfo(uint32 id) {
    if (cVX9NetworkCellInfo* c = mCache.GetCell(id))
        return c;
    return ComputeAndStoreCellInfo(id);
}

cVX9NetworkCellInfo* cVX9NetworkTool::ComputeAndStoreCellInfo(uint32 id) {
    const uint32 x = id & 0xFFFF, z = id >> 16;
    cIVX9NetworkOccupant* face = NetworkPieceAt(x, z);
    cVX9NetworkOccupant* piece = face ? dynamic_cast<cVX9NetworkOccupant*>(face) : nullptr;
    if (!piece)
        return nullptr;
    cVX9NetworkCellInfo* c = mCache.CreateCell(id);
    c->occupant = face;
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
        c->edgeFlags[t] = piece->IsOfType(t) ? piece->GetEdgeTypesFlag(t) : 0;
    c->oneWay = piece->GetOneWayDirections();
    c->networkTypes = piece->GetNetworkFlag() & 0x1FFF;
    c->planned = false;
    c->dragStep = -1;
    c->hasPiece = true;
    c->fromOccupant = true;
    c->intersection = piece->HasAnyNetworkFlag(kVX9NetworkPieceMultiCell);
    c->immovable = piece->IsImmovable();
    c->connectionNode = piece->HasAnyNetworkFlag(kVX9NetworkPieceConnectionNode);
    piece->GetVertexHeights(c->heights);
    for (auto& r : c->ranges)
        r[0] = -FLT_MAX, r[1] = FLT_MAX;
    SetVertexIndices(*c);
    c->solvedId = -1;
    c->RecomputeEdgesFromAllTypes();
    return c;
}

cVX9NetworkCellInfo* cVX9NetworkTool::CreatePlaceholderCellInfo(uint32 x, uint32 z, uint32 type) {
    const uint32 id = VX9PackNetworkCellId(x, z);
    if (cVX9NetworkCellInfo* c = GetCellInfo(id))
        return c;
    cVX9NetworkCellInfo* c = mCache.CreateCell(id);
    c->networkTypes = 1u << (type % kVX9NetworkTypeTotal);
    c->planned = true;
    c->dragStep = 0;
    SetVertexIndices(*c);
    const float t = nVX9NetworkTypes::TypeInfo(type).params.valueK;
    for (int k = 0; k < 4; ++k) {
        const float h = TerrainAltitude(int32(c->vertexIndices[k]));
        c->heights[k] = h;
        c->ranges[k][0] = h - t, c->ranges[k][1] = h + t;
        // The solver reads the preferred ranges of every cell: a placeholder prefers nothing.
        c->ranges[4 + k][0] = -kToolPlaceholderRange, c->ranges[4 + k][1] = kToolPlaceholderRange;
    }
    return c;
}

void cVX9NetworkTool::CreateCellInfosForCurrentPlacementTiles(uint32 type) {
    cILNDSurfaceWater* water = QP::spCity ? QP::spCity->GetSurfaceWater() : nullptr;
    for (int32 i = 0; i < mValidSteps && size_t(i) < mSteps.size(); ++i) {
        const tDraggedStep& step = mSteps[size_t(i)];
        for (uint32 k = step.first; k <= step.last && k < mDraggedCells.size(); ++k) {
            const tPoint p = mDraggedCells[k];
            const uint32 id = VX9PackNetworkCellId(p.x, p.y);
            cVX9NetworkCellInfo* c = GetCellInfo(id);
            if (!c) {
                c = mCache.CreateCell(id);
                c->networkTypes = 1u << type;
                SetVertexIndices(*c);
                for (int n = 0; n < 4; ++n) {
                    const float h = TerrainAltitude(int32(c->vertexIndices[n]));
                    c->heights[n] = h;
                    c->ranges[n][0] = h - mParams.valueK, c->ranges[n][1] = h + mParams.valueK;
                    c->ranges[4 + n][0] = -kToolPlaceholderRange, c->ranges[4 + n][1] = kToolPlaceholderRange;
                }
                c->immovable = step.kind != 0;
                c->tunnelInterior = step.kind == 3;
            } else {
                c->networkTypes |= 1u << type;
                for (int n = 0; n < 4; ++n) {
                    const float h = c->heights[n];
                    c->ranges[n][0] = h - mParams.valueF, c->ranges[n][1] = h + mParams.valueF;
                    c->ranges[4 + n][0] = h, c->ranges[4 + n][1] = h;
                }
                if (step.kind != 0)
                    c->immovable = true;
            }
            c->planned = true;
            c->dragStep = i;
            if (step.kind == 1)
                c->networkTypes |= kVX9NetworkPieceBridge;
            if (step.kind == 2)
                c->networkTypes |= kVX9NetworkPieceTunnel;
            if (water) {
                for (int n = 0; n < 4; ++n) {
                    int32 vx = 0, vz = 0;
                    vx = int32(c->vertexIndices[n] % uint32(mVertsX));
                    vz = int32(c->vertexIndices[n] / uint32(mVertsX));
                    const float flood = water->AltitudeAtWhichFloodingWillOccur(vx, vz);
                    if (c->ranges[n][0] < flood)
                        c->ranges[n][0] = flood;
                    if (c->ranges[4 + n][0] < flood)
                        c->ranges[4 + n][0] = flood;
                }
            }
        }
    }
}

bool cVX9NetworkTool::OccupantExists(uint32 x, uint32 z, uint32 flags, uint32& edges) {
    cVX9NetworkCellInfo* c = InCity(x, z) ? GetCellInfo(VX9PackNetworkCellId(x, z)) : nullptr;
    if (!c || !c->hasPiece || (c->networkTypes & flags) == 0)
        return false;
    edges = c->edgeFlags[mType];
    return true;
}

// ---- cost and failure ----

int64 VX9NetworkEarthCost(float moved, float costPerUnit) {
    const float product = moved * costPerUnit;
    if (!(product > 0.0f))
        return 0;
    const float rounded = std::nearbyint(product);
    return rounded >= 9.0e18f ? std::numeric_limits<int64>::max() : int64(rounded);
}

uint32 VX9NetworkSaturatedCost(int64 sum) {
    return sum >= int64(0xFFFFFFFFu) ? 0xFFFFFFFFu : uint32(std::max<int64>(sum, 0));
}

uint32 cVX9NetworkTool::GetCostOfSolution() const {
    int64 sum = 0;
    float earth = 0;
    auto* self = const_cast<cVX9NetworkTool*>(this);
    for (const tSolvedCell& s : mSolved) {
        const cVX9NetworkCellInfo* c = self->mCache.GetCell(s.cell);
        if (!c)
            continue;
        if (c->planned && !c->intersection) {
            uint32 most = 0;
            for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
                if (c->networkTypes & (1u << t))
                    most = std::max(most, nVX9NetworkTypes::TypeInfo(t).params.valueAA);
            sum += most;
        }
        for (int k = 0; k < 4; ++k)
            earth += std::fabs(TerrainAltitude(int32(c->vertexIndices[k])) - c->heights[k]);
    }
    const auto add = [&sum](int64 v) {
        sum = v > std::numeric_limits<int64>::max() - sum ? std::numeric_limits<int64>::max() : sum + v;
    };
    add(VX9NetworkEarthCost(earth, mParams.valueAD));
    add(std::max<int64>(mDemolitionCost, 0));
    return VX9NetworkSaturatedCost(sum);
}

std::string cVX9NetworkTool::GetFailureReasonString(uint32 code) {
    if (code == 0)
        return std::string();
    cJNString text;
    if (!VX9LoadString(text, kVX9NetworkFailureStringGroup, code, nullptr))
        return "## Missing failure reason string ##";
    return text.Data();
}

// ---- previews and highlights ----

void cVX9NetworkTool::ClearCellPreviews() {
    if (mPreview)
        mPreview->Clear();
    if (QP::spOccupantManager)
        for (const auto& o : mPreviewOccupants)
            QP::spOccupantManager->RemoveOccupant(o.get(), true, 0);
    mPreviewOccupants.clear();
}

void cVX9NetworkTool::ClearOccupantHighlights() {
    for (const auto& o : mHighlighted)
        o->SetHighlight(0, false);
    mHighlighted.clear();
    mDemolitionRegion.reset();
    mDemolitionCost = 0;
}

void cVX9NetworkTool::SetTerrainHilight() {
    if (!mPreview)
        return;
    const float altitude = mType == 2 ? 15.5f : 0.0f;
    for (int32 i = mValidSteps; i < mTotalSteps && size_t(i) < mSteps.size(); ++i) {
        if (i == mValidSteps && mValidSteps != 0 && mValidSteps != mTotalSteps - 1)
            continue;
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last && k < mDraggedCells.size(); ++k) {
            const tPoint p = mDraggedCells[k];
            mPreview->Erase(p.x, p.y);
            mPreview->AddUntexturedSelection(p.x, p.y, 0x80FF0000, nullptr, altitude);
        }
    }
}

// ---- removal and re-solving ----

void cVX9NetworkTool::DestroyOccupantsAndResolve(const std::vector<cIVX9Occupant*>& pieces) {
    if (pieces.empty() || !QP::spOccupantManager)
        return;
    const bool wasPlacing = mPlacing;
    mPlacing = true;
    std::set<uint32> destroyed, resolve;
    std::vector<cJNAutoRefCount<cIVX9Occupant>> gone;
    for (cIVX9Occupant* o : pieces) {
        cVX9NetworkOccupant* p = ToolPieceOf(o);
        if (!p || std::any_of(gone.begin(), gone.end(), [&](const auto& g) { return g.get() == o; }))
            continue;
        gone.emplace_back(o);
        uint32 px = 0, pz = 0;
        p->GetOccupiedCell(px, pz);
        destroyed.insert(VX9PackNetworkCellId(px, pz));
        // The neighbours lose their edges toward the piece.
        for (uint32 d = 0; d < 4; ++d) {
            const int64 nx = int64(px) + nVX9Networks::kNextX[d], nz = int64(pz) + nVX9Networks::kNextZ[d];
            if (!InCity(nx, nz))
                continue;
            cVX9NetworkOccupant* n =
                dynamic_cast<cVX9NetworkOccupant*>(NetworkPieceAt(uint32(nx), uint32(nz)));
            if (!n)
                continue;
            const uint32 o2 = (d + 2) & 3;
            bool changed = false;
            for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t) {
                if (!p->IsOfType(t) || !n->IsOfType(t))
                    continue;
                if (((p->GetEdgeTypesFlag(t) >> (8 * d)) & 0xFF) == 0)
                    continue;
                n->SetEdgeType(t, o2, 0);
                changed = true;
                if (n->GetEdgeTypesFlag(t) == 0 && __builtin_popcount(n->GetNetworkFlag() & 0x1FFF) > 1)
                    n->ClearNetworkFlag(1u << t);
            }
            if (changed && !n->IsImmovable())
                resolve.insert(VX9PackNetworkCellId(uint32(nx), uint32(nz)));
        }
    }
    mCache.Clear();
    for (const auto& o : gone)
        QP::spOccupantManager->RemoveOccupant(o.get(), false, 0);
    for (uint32 id : destroyed)
        resolve.erase(id);
    // Solve the changed neighbours again against the heights of every piece around them.
    mSolveSet.clear();
    mSolved.clear();
    mNetworkHeights.Shutdown();
    mNetworkHeights.Init(0.0f, (mTerrain ? mTerrain->MaxAllowedHeight() : 0.0f) + 20.0f);
    for (uint32 id : resolve) {
        cVX9NetworkCellInfo* c = GetCellInfo(id);
        if (!c)
            continue;
        for (int k = 0; k < 4; ++k)
            mNetworkHeights.InsertFixedVertex(int32(c->vertexIndices[k]), c->heights[k]);
        mSolveSet.insert(id);
    }
    mValidSteps = 0;
    mSteps.clear();
    mDraggedCells.clear();
    mTotalSteps = mStraightSteps = 0;
    if (!mSolveSet.empty()) {
        mNetworkHeights.Solve();
        SolveNetwork(-1);
        std::vector<cVX9NetworkOccupant*> made;
        InsertOccupantsForSolvedCells(&made);
        for (cVX9NetworkOccupant* m : made) {
            m->SetUsable(true);
            m->ClearNetworkFlag(kVX9NetworkPieceTranslucent);
            m->Release();
        }
        // Cells no rule fits lose their piece.
        std::vector<cIVX9Occupant*> unsolved;
        for (uint32 id : mSolveSet)
            if (cIVX9NetworkOccupant* n = NetworkPieceAt(id & 0xFFFF, id >> 16))
                if (cIVX9Occupant* occ = n->AsOccupant())
                    unsolved.push_back(occ);
        mSolveSet.clear();
        if (!unsolved.empty())
            DestroyOccupantsAndResolve(unsolved);
    }
    mCache.Clear();
    mPlacing = wasPlacing;
}
