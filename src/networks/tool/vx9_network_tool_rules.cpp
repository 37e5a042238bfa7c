// Which piece goes into each cell: the solve set, the tile rules of every type, and cells two
// types share.
#include <algorithm>

#include "networks/pieces/vx9_network_occupant.h"
#include "networks/tool/vx9_network_tool.h"

namespace {

constexpr uint8 kSolvePriority[kVX9NetworkTypeTotal] = {3, 5, 6, 2, 1, 0, 4, 1, 7, 7, 3, 0, 5};
constexpr uint32 kSolveElevatedMask = 0x304;
constexpr uint32 kSolveRoadLikeMask = 0x849;

// Every edge whose low four bits are set in a has the same low four bits in b.
bool AreMajorEdgeTypesSubsetOfMask(uint32 a, uint32 b) {
    const uint32 m = (((a + 0x0F0F0F0Fu) & 0x10101010u) >> 4) * 15u;
    return ((a ^ b) & m) == 0;
}

// A lot's connection piece is solved only to edges between the least and the most its lot takes.
bool ConnectionNodeTakes(const cVX9NetworkCellInfo& c, uint32 type) {
    const auto* piece = dynamic_cast<const cVX9NetworkOccupant*>(c.occupant.get());
    uint32 least = 0, most = 0;
    const uint32 word = c.edgeFlags[type];
    return piece != nullptr && (piece->GetNetworkFlag() & 0x1FFF) == (c.networkTypes & 0x1FFF) &&
           piece->GetConnectionNodeEdgeTypes(least, most) && (word & ~0x07070707u) == 0 &&
           AreMajorEdgeTypesSubsetOfMask(least, word) && AreMajorEdgeTypesSubsetOfMask(word, most);
}

uint32 LowestType(uint32 flags) {
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
        if (flags & (1u << t))
            return t;
    return 12;
}

// The cells of the network tool's records as tile rules see them, for one type.
class cToolTileNeighborhood final : public cVX9TileNeighborhood {
public:
    cToolTileNeighborhood(int32 x, int32 z, cVX9NetworkTool& tool, uint32 type, bool ignoreOthers)
        : mX(x), mZ(z), mTool(tool), mType(type), mBlocking(ignoreOthers ? 0 : (0x1FFFu & ~(1u << type))) {
        ComputeCompactRepresentation(0, mCentre);
    }
    bool IsValidSolutionPos(uint8 meta) override {
        int32 dx = 0, dz = 0;
        if (!nVX9MetaPos::ConvertMetaToRelativePos(meta, dx, dz))
            return false;
        const int32 x = mX + dx, z = mZ + dz;
        if (x < 0 || z < 0 || x >= mTool.CellCountX() || z >= mTool.CellCountZ())
            return false;
        const cVX9NetworkCellInfo* c = mTool.GetCellInfo(VX9PackNetworkCellId(uint32(x), uint32(z)));
        return !c || (c->networkTypes & mBlocking) == 0;
    }
    void ComputeCompactRepresentation(uint8 meta, uint32& out) override {
        out = 0;
        int32 dx = 0, dz = 0;
        if (!nVX9MetaPos::ConvertMetaToRelativePos(meta, dx, dz))
            return;
        const int32 x = mX + dx, z = mZ + dz;
        if (x < 0 || z < 0 || x >= mTool.CellCountX() || z >= mTool.CellCountZ())
            return;
        if (const cVX9NetworkCellInfo* c = mTool.GetCellInfo(VX9PackNetworkCellId(uint32(x), uint32(z))))
            out = c->edgeFlags[mType];
    }

private:
    int32 mX, mZ;
    cVX9NetworkTool& mTool;
    uint32 mType;
    uint32 mBlocking;
};

bool IsEdgeTypeSubset(uint32 a, uint32 b) {
    const uint32 m = (((a & 0x02020202u) >> 1) | (a & 0x01010101u)) * 3u;
    return ((a ^ b) & m) == 0;
}

bool IsTypeOverridePermitted(uint32 a, uint32 b, int32 drawn) {
    if (kSolvePriority[a] != kSolvePriority[b])
        return kSolvePriority[a] < kSolvePriority[b];
    return int32(a) != drawn && int32(b) == drawn;
}

} // namespace

void cVX9NetworkTool::AppendSolved(cVX9NetworkCellInfo& cell, uint32 piece, uint8 orientation) {
    cell.solvedId = int32(mSolved.size());
    mSolved.push_back({piece, orientation, VX9PackNetworkCellId(cell.x, cell.z)});
}

void cVX9NetworkTool::BuildSetOfCellsToBeSolved() {
    std::vector<uint32> list;
    for (const tDraggedStep& step : mSteps)
        for (uint32 k = step.first; k <= step.last && k < mDraggedCells.size(); ++k) {
            const uint32 id = VX9PackNetworkCellId(mDraggedCells[k].x, mDraggedCells[k].y);
            cVX9NetworkCellInfo* c = GetCellInfo(id);
            if (!c || c->immovable || &step - mSteps.data() >= mValidSteps)
                continue;
            if (mSolveSet.insert(id).second) {
                c->inSolveSet = true;
                list.push_back(id);
            }
        }
    ExpandToSolveSetBasedOnConnectivity(list, 4);
}

void cVX9NetworkTool::ExpandToSolveSetBasedOnConnectivity(std::vector<uint32> list, int32 rounds) {
    for (int32 r = 0; r < rounds && !list.empty(); ++r) {
        std::vector<uint32> next;
        for (uint32 id : list) {
            cVX9NetworkCellInfo* c = GetCellInfo(id);
            if (!c)
                continue;
            for (uint32 e = 0; e < 4; ++e) {
                if (!cVX9TileNeighborhoodCompact::HasConnectionOnEdge(c->combinedEdgeFlags, e))
                    continue;
                const int64 nx = int64(c->x) + nVX9Networks::kNextX[e], nz = int64(c->z) + nVX9Networks::kNextZ[e];
                if (!InCity(nx, nz))
                    continue;
                const uint32 nid = VX9PackNetworkCellId(uint32(nx), uint32(nz));
                if (mSolveSet.count(nid))
                    continue;
                cVX9NetworkCellInfo* n = GetCellInfo(nid);
                if (!n || n->immovable || n->tunnelInterior)
                    continue;
                mSolveSet.insert(nid);
                n->inSolveSet = true;
                next.push_back(nid);
            }
        }
        list.swap(next);
    }
}

void cVX9NetworkTool::BuildPaddedNetworkSet(const std::set<uint32>& source, std::set<uint32>& destination,
                                            uint32 pad) {
    for (uint32 id : source) {
        const int64 x = id & 0xFFFF, z = id >> 16;
        for (int64 cz = z - pad; cz <= z + int64(pad); ++cz)
            for (int64 cx = x - pad; cx <= x + int64(pad); ++cx) {
                if (!InCity(cx, cz))
                    continue;
                const uint32 cid = VX9PackNetworkCellId(uint32(cx), uint32(cz));
                const cVX9NetworkCellInfo* c = GetCellInfo(cid);
                if (c && (!c->immovable || cid == id))
                    destination.insert(cid);
            }
    }
}

void cVX9NetworkTool::ApplyNetworkRules(std::set<uint32>& pending, std::set<uint32>& failed,
                                        const cVX9TileEvaluator& evaluator, uint32 type) {
    while (!mSolveSet.empty() && !pending.empty()) {
        const uint32 id = *pending.begin();
        cVX9NetworkCellInfo* c = GetCellInfo(id);
        const std::vector<cVX9TileInfo>* tiles = nullptr;
        bool landed = false;
        if (c && (c->networkTypes & 0x1FFF) == (1u << type) && (!c->connectionNode || ConnectionNodeTakes(*c, type))) {
            cToolTileNeighborhood hood(int32(c->x), int32(c->z), *this, type, false);
            if (evaluator.Lookup(hood, tiles) && tiles) {
                for (const cVX9TileInfo& tile : *tiles) {
                    int32 tx = 0, tz = 0;
                    tile.GetCell(int32(c->x), int32(c->z), tx, tz);
                    if (!InCity(tx, tz))
                        continue;
                    const uint32 tid = VX9PackNetworkCellId(uint32(tx), uint32(tz));
                    const bool inPending = pending.count(tid) != 0, inFailed = failed.count(tid) != 0;
                    if (!(inPending || inFailed) || !mSolveSet.count(tid))
                        continue;
                    (inPending ? pending : failed).erase(tid);
                    mSolveSet.erase(tid);
                    if (cVX9NetworkCellInfo* t = GetCellInfo(tid))
                        AppendSolved(*t, tile.pieceId, tile.orientation);
                    if (tid == id)
                        landed = true;
                }
            }
        }
        if (!landed && pending.erase(id))
            failed.insert(id);
    }
}

bool cVX9NetworkTool::SolveMultiTypeSeparation(uint32 cell, uint32 type, uint32& piece, uint8& orientation) {
    cVX9NetworkCellInfo* c = GetCellInfo(cell);
    if (!c)
        return false;
    for (const auto& evaluator : nVX9NetworkTypes::TypeInfo(type).evaluators) {
        if (!evaluator)
            return false;
        cToolTileNeighborhood hood(int32(c->x), int32(c->z), *this, type, true);
        const std::vector<cVX9TileInfo>* tiles = nullptr;
        if (evaluator->Lookup(hood, tiles) && tiles)
            for (const cVX9TileInfo& t : *tiles)
                if (t.metaPos == 0) {
                    piece = t.pieceId;
                    orientation = t.orientation;
                    return true;
                }
    }
    return false;
}

void cVX9NetworkTool::SolveMultiTypeIntersections(std::vector<uint32>& solvedIds, int32 drawn) {
    const std::vector<uint32> cells(mSolveSet.begin(), mSolveSet.end());
    for (uint32 id : cells) {
        cVX9NetworkCellInfo* c = GetCellInfo(id);
        if (!c || __builtin_popcount(c->networkTypes & 0x1FFF) != 2 || c->connectionNode)
            continue;
        const uint32 a = LowestType(c->networkTypes), b = LowestType(c->networkTypes & ~(1u << a) & 0x1FFF);
        const bool bOverA = IsTypeOverridePermitted(a, b, drawn);
        const uint32 high = bOverA ? b : a, low = bOverA ? a : b;
        uint32& lw = c->edgeFlags[low];
        const uint32 hw = c->edgeFlags[high];
        if (!IsEdgeTypeSubset(lw, hw)) {
            const bool lowElevated = (kSolveElevatedMask >> low) & 1, highElevated = (kSolveElevatedMask >> high) & 1;
            if (lowElevated == highElevated)
                for (uint32 e = 0; e < 4; ++e)
                    if (((lw >> (8 * e)) & 3) != 0 && ((lw >> (8 * e)) & 3) == ((hw >> (8 * e)) & 3))
                        lw &= ~(0xFFu << (8 * e));
            c->RecomputeEdgesFromAllTypes();
            for (uint32 e = 0; e < 4; ++e)
                for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
                    if (((kSolveRoadLikeMask >> t) & 1) && ((c->edgeFlags[t] >> (8 * e)) & 3))
                        c->oneWay = uint8(c->oneWay & ~(3u << (2 * e)));
            const nVX9NetworkTypes::tMixedTypeMap* map = nVX9NetworkTypes::MixedTypeSolutions(a, b);
            if (!map)
                continue;
            auto it = map->find({c->edgeFlags[a], c->edgeFlags[b]});
            if (it == map->end())
                continue;
            AppendSolved(*c, it->second.pieceId, it->second.orientation);
            solvedIds.push_back(id);
        } else if (nVX9NetworkTypes::TypeInfo(high).overrideMask & (1u << low)) {
            lw = 0;
            c->networkTypes = (c->networkTypes & ~0x1FFFu) | (1u << high);
            c->RecomputeEdgesFromAllTypes();
        }
    }
}

int32 cVX9NetworkTool::SolveNetwork(int32 type) {
    std::set<uint32> pending;
    BuildPaddedNetworkSet(mSolveSet, pending, 2);
    std::vector<uint32> mixed;
    SolveMultiTypeIntersections(mixed, type);
    for (uint32 id : mixed) {
        mSolveSet.erase(id);
        pending.erase(id);
    }
    for (uint32 t = 0; t < kVX9NetworkTypeTotal; ++t)
        for (const auto& evaluator : nVX9NetworkTypes::TypeInfo(t).evaluators) {
            if (!evaluator)
                break;
            std::set<uint32> failed;
            ApplyNetworkRules(pending, failed, *evaluator, t);
            if (!mSolveSet.empty())
                pending.insert(failed.begin(), failed.end());
        }
    int32 result = mTotalSteps;
    bool lowered = false;
    for (uint32 id : mSolveSet) {
        const cVX9NetworkCellInfo* c = mCache.GetCell(id);
        if (!c || !c->planned) {
            if (!lowered)
                result = mTotalSteps - 1;
            lowered = true;
        } else if (c->dragStep < result) {
            result = c->dragStep;
        }
    }
    return result;
}
