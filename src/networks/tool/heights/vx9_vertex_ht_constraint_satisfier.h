// Heights for the terrain vertices a network touches, found by interval propagation: each unsolved
// vertex carries a height range; equality, slope (|a - b| <= d), smoothness (|a - 2b + c| <= s) and
// range constraints narrow the ranges of their vertices whenever a range changes; when nothing
// narrows any more the vertex with the narrowest range is fixed (at its preferred value or its
// initial height clamped into its range) and the consequences are propagated again, until every
// vertex has a height or a range becomes empty.
//
// Vertices are non-negative ids; every container is ordered by id, so ties and results do not
// depend on hashing. Ranges that cross by at most 0.01 close to one value. A solve in which no
// vertex has a range narrower than the whole float range to pick from fails.
#pragma once

#include <list>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "ground/types.h"

class cVX9VertexHtConstraintSatisfier {
public:
    struct tHtRange {
        float lo = 0, hi = 0;
    };

    virtual ~cVX9VertexHtConstraintSatisfier();

    bool Init(float lowest, float highest);
    bool Shutdown();
    bool IsInitialized() const { return mInitialized; }

    void AddVertexToSolve(int32 vertex, float initialHeight);
    void InsertFixedVertex(int32 vertex, float height);
    void InsertRangeConstraint(int32 vertex, float lowest, float highest);
    void InsertPreferredValueConstraint(int32 vertex, float value);
    void InsertPreferredRangeConstraint(int32 vertex, float lowest, float highest);
    void InsertEqualityConstraint(int32 a, int32 b);
    void InsertSlopeConstraint(int32 a, int32 b, float d);
    void InsertSmoothnessConstraint(int32 a, int32 b, int32 c, float s);

    bool Solve();
    bool GetHeight(int32 vertex, float& out) const;
    void RewindSolvedVertexList() { mWalk = mSolved.begin(); }
    bool GetNextSolvedVertexAndItsHeight(int32& vertex, float& height);
    size_t SolvedCount() const { return mSolved.size(); }
    int32 FailedVertex() const { return mFailedVertex; }

private:
    enum : uint32 {
        kRange = 1, kPreferredValue = 2, kPreferredRange = 4, kEquality = 8, kSlope = 16, kSmooth = 32, kQueued = 64
    };
    struct tVert {
        tHtRange range;
        float preferred = 0;
        tHtRange preferredRange;
        float initial = 0;
        uint32 flags = kRange;
    };
    struct tSlope {
        int32 a, b;
        float d;
        bool alive = true;
    };
    struct tSmooth {
        int32 a, b, c;
        float s;
        bool alive = true;
    };
    struct tMidFixed {
        int32 a, c;
        float lo, hi;
        bool alive = true;
    };
    struct tEndFixed {
        int32 e, m;
        float lo, hi;
        bool alive = true;
    };
    // The constraints naming a vertex, by their place in their lists (so in the order they were
    // made, as a walk of the whole list from its front would meet them).
    struct tLinks {
        std::vector<uint32> slopes, smooths, mids, ends;
    };
    using tSet = std::set<int32>;
    using tSetList = std::list<tSet>;

    tVert* Unsolved(int32 v);
    // Every change of an unsolved vertex's range goes through here, to keep the vertices by width.
    void SetRange(int32 id, tVert& v, tHtRange range);
    void DeleteTemporaryData();
    bool Propagate(tSet current);
    bool UpdateConstraints(int32 v, uint32 flags, bool fixed, float r, float R, tSet& next);
    bool Narrow(int32 w, float lo, float hi, tSet& next);
    bool AddMidFixed(int32 a, int32 c, float lo, float hi);
    bool AddEndFixed(int32 e, int32 m, float lo, float hi);
    bool Pick(int32& v, float& h, bool& propagate);

    bool mInitialized = false;
    bool mResult = false;
    tHtRange mDefault;
    int32 mFailedVertex = -1;
    std::map<int32, float> mSolved;
    std::map<int32, tVert> mUnsolved;
    std::set<std::pair<float, int32>> mByWidth; // (width, id) of every unsolved vertex
    tSetList mEqualities;
    std::map<int32, tSetList::iterator> mEqualityOf;
    std::vector<tSlope> mSlopes;
    std::vector<tSmooth> mSmooths;
    std::vector<tMidFixed> mMidFixed;
    std::vector<tEndFixed> mEndFixed;
    std::map<int32, tLinks> mLinks;
    std::map<std::pair<int32, int32>, uint32> mSlopeIndex, mMidIndex, mEndIndex;
    std::map<std::tuple<int32, int32, int32>, uint32> mSmoothIndex;
    std::vector<std::pair<int32, float>> mPotentiallySolved;
    std::map<int32, float>::const_iterator mWalk = mSolved.end();
};
