// The edges a drag gives its cells, the grouped edges of wide networks, and the directions of
// one-way roads: given along the drag, carried on into the one-way road the drag joins, and cleared
// where two directions meet head on.
#include <algorithm>
#include <map>

#include "networks/tool/vx9_network_tool.h"

namespace {

constexpr uint32 kOneWayRoadType = 10;

// The one-way value (1 towards +x or +z, 2 towards -x or -z) a drag in direction `dir` gives an
// edge of the row's axis: row 0 the x edges (0, 2), row 1 the z edges (1, 3).
constexpr uint8 kOneWayTypeForEdgeTable[2][8] = {{2, 2, 0, 1, 1, 1, 0, 2}, {0, 2, 2, 2, 0, 1, 1, 1}};

uint8 OneWayBits(uint8 byte, uint32 edge) { return uint8((byte >> (2 * (edge & 3))) & 3); }
uint8 WithOneWayBits(uint8 byte, uint32 edge, uint8 value) {
    const uint32 shift = 2 * (edge & 3);
    return uint8((byte & ~(3u << shift)) | (uint32(value & 3) << shift));
}
uint8 FlipOneWay(uint8 v) { return v == 1 ? 2 : v == 2 ? 1 : v; }

struct tOneWayWorkUnit {
    uint32 x = 0, z = 0;
    int32 from = -1; // the edge the unit was reached through; -1 for a cell of the drag's ends
};

} // namespace

uint8 cVX9NetworkTool::OneWayTypeForEdge(uint32 edge, uint32 direction) {
    return kOneWayTypeForEdgeTable[edge & 1][direction & 7];
}

void cVX9NetworkTool::AssignEdgeMajorTypes(uint32 type) {
    if (type >= kVX9NetworkTypeTotal)
        return;
    const int32 valid = std::min<int32>(mValidSteps, int32(mSteps.size()));
    std::map<uint32, int32> stepOf; // every valid dragged cell, with its step
    for (int32 i = 0; i < valid; ++i)
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last && k < mDraggedCells.size(); ++k)
            stepOf.emplace(VX9PackNetworkCellId(mDraggedCells[k].x, mDraggedCells[k].y), i);
    // The connections the drag itself makes, cell by cell, built fresh.
    std::map<uint32, cVX9TileNeighborhoodCompact> fresh;
    auto join = [&](uint32 id, uint32 edge) { fresh[id].SetEdgeCondition(edge, 2); };
    auto edgeTowards = [](tPoint a, tPoint b) -> uint32 {
        return b.x == a.x + 1 ? 2 : a.x == b.x + 1 ? 0 : b.y == a.y + 1 ? 3 : 1;
    };
    // The drag's path joins each cell to the next across their shared edge, so a diagonal run
    // becomes a staircase of straight edges and curves.
    for (size_t i = 0; i + 1 < mWalk.size(); ++i) {
        const uint32 a = VX9PackNetworkCellId(mWalk[i].x, mWalk[i].y), b = VX9PackNetworkCellId(mWalk[i + 1].x, mWalk[i + 1].y);
        if (!stepOf.count(a) || !stepOf.count(b))
            continue;
        const uint32 e = edgeTowards(mWalk[i], mWalk[i + 1]);
        join(a, e);
        join(b, (e + 2) & 3);
    }
    // Every line of a wide straight run goes on to the same line of the next step.
    const uint32 forward = (mStraightDir / 2) & 3, back = (forward + 2) & 3;
    const int32 straight = std::min(mStraightSteps, valid);
    for (int32 i = 0; i < straight; ++i)
        for (uint32 k = mSteps[size_t(i)].first; k <= mSteps[size_t(i)].last && k < mDraggedCells.size(); ++k) {
            const tPoint p = mDraggedCells[k];
            const uint32 id = VX9PackNetworkCellId(p.x, p.y);
            for (uint32 e : {forward, back}) {
                const int64 nx = int64(p.x) + nVX9Networks::kNextX[e], nz = int64(p.y) + nVX9Networks::kNextZ[e];
                if (!InCity(nx, nz))
                    continue;
                auto n = stepOf.find(VX9PackNetworkCellId(uint32(nx), uint32(nz)));
                if (n != stepOf.end() && n->second < straight && n->second == i + (e == forward ? 1 : -1))
                    join(id, e);
            }
        }
    for (const auto& [id, w] : fresh) {
        cVX9NetworkCellInfo* c = GetCellInfo(id);
        if (!c)
            continue;
        cVX9TileNeighborhoodCompact word(c->edgeFlags[type]);
        word.ResetEdgeMinorTypes();
        word.Merge(w);
        c->edgeFlags[type] = word.word;
        if (type == kOneWayRoadType)
            for (uint32 e = 0; e < 4; ++e) {
                if (!w.HasConnectionOnEdge(e))
                    continue;
                // Along the straight run its own direction; across it (the staircase of a
                // diagonal run) the diagonal's.
                uint8 v = OneWayTypeForEdge(e, mStraightDir);
                if (v == 0 || int32(stepOf[id]) >= mStraightSteps)
                    v = OneWayTypeForEdge(e, mDiagonalDir);
                c->oneWay = WithOneWayBits(c->oneWay, e, v);
            }
        c->RecomputeEdgesFromAllTypes();
    }
}

void cVX9NetworkTool::AddGroupingInfo(uint32 type) {
    if (type >= kVX9NetworkTypeTotal || nVX9NetworkTypes::TypeInfo(type).straightPenWidth < 2)
        return;
    const uint32 toNext = mXMajor ? 3 : 2, toPrevious = mXMajor ? 1 : 0;
    const int32 n = std::min({mStraightSteps, mValidSteps, int32(mSteps.size())});
    for (int32 i = 0; i < n; ++i) {
        const tDraggedStep& step = mSteps[size_t(i)];
        for (uint32 k = step.first; k <= step.last && k < mDraggedCells.size(); ++k) {
            cVX9NetworkCellInfo* c = GetCellInfo(VX9PackNetworkCellId(mDraggedCells[k].x, mDraggedCells[k].y));
            if (!c)
                continue;
            cVX9TileNeighborhoodCompact word(c->edgeFlags[type]);
            if (k != step.last)
                word.SetEdgeCondition(toNext, uint8((word.GetEdgeCondition(toNext) & 0xF8) | 4));
            if (k != step.first)
                word.SetEdgeCondition(toPrevious, uint8((word.GetEdgeCondition(toPrevious) & 0xF8) | 4));
            c->edgeFlags[type] = word.word;
            c->RecomputeEdgesFromAllTypes();
        }
    }
}

void cVX9NetworkTool::ResolveOneWayConflicts(uint32 type) {
    if (type >= kVX9NetworkTypeTotal || mValidSteps <= 0 || mSteps.empty())
        return;
    // Phase 1: from both ends of the drag the directions run on into the road it joins, one ring
    // of cells at a time, until a junction or a dead end stops them.
    std::vector<tOneWayWorkUnit> current, next;
    const size_t last = size_t(std::min<int32>(mValidSteps, int32(mSteps.size())) - 1);
    for (size_t s : {size_t(0), last})
        for (uint32 k = mSteps[s].first; k <= mSteps[s].last && k < mDraggedCells.size(); ++k)
            current.push_back({mDraggedCells[k].x, mDraggedCells[k].y, -1});
    auto addToSolveSet = [this](cVX9NetworkCellInfo& c, std::set<uint32>* extra) {
        if (c.inSolveSet)
            return;
        c.inSolveSet = true;
        const uint32 id = VX9PackNetworkCellId(c.x, c.z);
        mSolveSet.insert(id);
        if (extra)
            extra->insert(id);
    };
    // A cell is entered a few times at most, so a ring of one-way roads cannot keep the walk going.
    std::map<uint32, uint32> visits;
    while (!current.empty()) {
        next.clear();
        for (const tOneWayWorkUnit& unit : current) {
            const uint32 id = VX9PackNetworkCellId(unit.x, unit.z);
            cVX9NetworkCellInfo* c = GetCellInfo(id);
            if (!c || ++visits[id] > 4)
                continue;
            c->planned = true;
            addToSolveSet(*c, nullptr);
            const uint32 word = c->edgeFlags[type];
            const uint32 connected = VX9CountNonzeroEdges(word);
            if (connected != 1 && connected != 2)
                continue;
            // No tunnel piece exists in this city model yet, so no edge leads through one.
            int32 from = -1, out = -1;
            for (uint32 e = 0; e < 4; ++e) {
                if (OneWayBits(c->oneWay, e) == 0)
                    continue;
                const int64 nx = int64(c->x) + nVX9Networks::kNextX[e], nz = int64(c->z) + nVX9Networks::kNextZ[e];
                if (!InCity(nx, nz))
                    continue;
                const cVX9NetworkCellInfo* n = GetCellInfo(VX9PackNetworkCellId(uint32(nx), uint32(nz)));
                if (!n || n->intersection)
                    continue;
                if (n->planned && (from < 0 || from == int32(e)))
                    from = int32(e);
                else
                    out = int32(e);
            }
            if (from < 0 || out < 0)
                continue;
            uint8 v = OneWayBits(c->oneWay, uint32(from));
            if (out == (from ^ 1))
                v = FlipOneWay(v);
            if (OneWayBits(c->oneWay, uint32(out)) == v)
                continue;
            c->oneWay = WithOneWayBits(c->oneWay, uint32(out), v);
            const uint32 nx = uint32(int64(c->x) + nVX9Networks::kNextX[out]);
            const uint32 nz = uint32(int64(c->z) + nVX9Networks::kNextZ[out]);
            const uint32 opposite = (uint32(out) + 2) & 3;
            if (cVX9NetworkCellInfo* n = GetCellInfo(VX9PackNetworkCellId(nx, nz))) {
                n->oneWay = WithOneWayBits(n->oneWay, opposite, v);
                next.push_back({nx, nz, int32(opposite)});
            }
        }
        current.swap(next);
    }
    // Phase 2: a cell whose traffic would leave through one edge in two directions loses that
    // edge's direction, on both sides of the edge; the neighbour is solved again and checked in
    // the next round.
    std::set<uint32> s = mSolveSet, t;
    while (!s.empty()) {
        for (uint32 id : s) {
            cVX9NetworkCellInfo* c = GetCellInfo(id);
            if (!c)
                continue;
            uint8 seen[4] = {};
            for (uint32 e = 0; e < 4; ++e) {
                const uint8 bits = OneWayBits(c->oneWay, e);
                if (bits == 0)
                    continue;
                const uint32 k = (e + (c->edgeFlags[type] >> (8 * e) & 3)) & 3;
                const uint8 expected = (e < 2) == (k < 2) ? FlipOneWay(bits) : bits;
                if (seen[k] != 0 && seen[k] != expected) {
                    c->oneWay = WithOneWayBits(c->oneWay, k, 0);
                    const int64 nx = int64(c->x) + nVX9Networks::kNextX[k], nz = int64(c->z) + nVX9Networks::kNextZ[k];
                    if (InCity(nx, nz))
                        if (cVX9NetworkCellInfo* n = GetCellInfo(VX9PackNetworkCellId(uint32(nx), uint32(nz)))) {
                            n->oneWay = WithOneWayBits(n->oneWay, (k + 2) & 3, 0);
                            addToSolveSet(*n, &t);
                        }
                }
                seen[k] = expected;
            }
        }
        s.swap(t);
        t.clear();
    }
}
