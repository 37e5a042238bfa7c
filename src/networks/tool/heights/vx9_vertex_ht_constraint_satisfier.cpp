#include "networks/tool/heights/vx9_vertex_ht_constraint_satisfier.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr float kCloseTolerance = 0.01f;

// Intersects with the closing rule; false when the result is empty.
bool IntersectRange(cVX9VertexHtConstraintSatisfier::tHtRange& r, float lo, float hi) {
    if (!std::isnan(lo))
        r.lo = std::max(r.lo, lo);
    if (!std::isnan(hi))
        r.hi = std::min(r.hi, hi);
    if (r.hi < r.lo) {
        if (r.lo - r.hi <= kCloseTolerance) {
            r.hi = r.lo;
            return true;
        }
        return false;
    }
    return true;
}

} // namespace

cVX9VertexHtConstraintSatisfier::~cVX9VertexHtConstraintSatisfier() { Shutdown(); }

bool cVX9VertexHtConstraintSatisfier::Init(float lowest, float highest) {
    if (mInitialized)
        return false;
    mInitialized = true;
    mResult = true;
    mDefault = {lowest, highest};
    return true;
}

bool cVX9VertexHtConstraintSatisfier::Shutdown() {
    if (mInitialized) {
        DeleteTemporaryData();
        mSolved.clear();
        mWalk = mSolved.end();
        mInitialized = false;
    }
    return true;
}

void cVX9VertexHtConstraintSatisfier::DeleteTemporaryData() {
    mUnsolved.clear();
    mByWidth.clear();
    mEqualities.clear();
    mEqualityOf.clear();
    mSlopes.clear();
    mSmooths.clear();
    mMidFixed.clear();
    mEndFixed.clear();
    mLinks.clear();
    mSlopeIndex.clear();
    mMidIndex.clear();
    mEndIndex.clear();
    mSmoothIndex.clear();
    mPotentiallySolved.clear();
}

void cVX9VertexHtConstraintSatisfier::SetRange(int32 id, tVert& v, tHtRange range) {
    mByWidth.erase({v.range.hi - v.range.lo, id});
    v.range = range;
    const float width = range.hi - range.lo;
    mByWidth.insert({std::isnan(width) ? -1.0f : width, id});
}

cVX9VertexHtConstraintSatisfier::tVert* cVX9VertexHtConstraintSatisfier::Unsolved(int32 v) {
    auto it = mUnsolved.find(v);
    return it == mUnsolved.end() ? nullptr : &it->second;
}

void cVX9VertexHtConstraintSatisfier::AddVertexToSolve(int32 vertex, float initialHeight) {
    if (vertex < 0 || mUnsolved.count(vertex))
        return;
    tVert v;
    v.range = mDefault;
    v.initial = std::isfinite(initialHeight) ? initialHeight : 0.0f;
    mUnsolved[vertex] = v;
    const float width = mDefault.hi - mDefault.lo;
    mByWidth.insert({std::isnan(width) ? -1.0f : width, vertex});
}

void cVX9VertexHtConstraintSatisfier::InsertFixedVertex(int32 vertex, float height) {
    AddVertexToSolve(vertex, height);
    InsertRangeConstraint(vertex, height, height);
}

void cVX9VertexHtConstraintSatisfier::InsertRangeConstraint(int32 vertex, float lowest, float highest) {
    tVert* v = Unsolved(vertex);
    if (!v)
        return;
    v->flags |= kRange;
    tHtRange r = v->range;
    if (!IntersectRange(r, lowest, highest)) {
        // Left empty: the solve fails at this vertex.
        r.lo = std::max(v->range.lo, lowest);
        r.hi = std::min(v->range.hi, highest);
    }
    SetRange(vertex, *v, r);
}

void cVX9VertexHtConstraintSatisfier::InsertPreferredValueConstraint(int32 vertex, float value) {
    if (tVert* v = Unsolved(vertex)) {
        v->flags |= kPreferredValue;
        v->preferred = value;
    }
}

void cVX9VertexHtConstraintSatisfier::InsertPreferredRangeConstraint(int32 vertex, float lowest, float highest) {
    if (tVert* v = Unsolved(vertex)) {
        v->flags |= kPreferredRange;
        v->preferredRange = {lowest, highest};
    }
}

void cVX9VertexHtConstraintSatisfier::InsertEqualityConstraint(int32 a, int32 b) {
    tVert* va = Unsolved(a);
    tVert* vb = Unsolved(b);
    if (!va || !vb || a == b)
        return;
    va->flags |= kEquality;
    vb->flags |= kEquality;
    auto ia = mEqualityOf.find(a), ib = mEqualityOf.find(b);
    if (ia == mEqualityOf.end() && ib == mEqualityOf.end()) {
        auto set = mEqualities.insert(mEqualities.end(), tSet{a, b});
        mEqualityOf[a] = mEqualityOf[b] = set;
    } else if (ib == mEqualityOf.end()) {
        ia->second->insert(b);
        mEqualityOf[b] = ia->second;
    } else if (ia == mEqualityOf.end()) {
        ib->second->insert(a);
        mEqualityOf[a] = ib->second;
    } else if (ia->second != ib->second) {
        const tSetList::iterator first = ia->second, second = ib->second;
        for (int32 w : *second) {
            first->insert(w);
            mEqualityOf[w] = first;
        }
        mEqualities.erase(second);
    }
}

void cVX9VertexHtConstraintSatisfier::InsertSlopeConstraint(int32 a, int32 b, float d) {
    if (a == b)
        return;
    tVert* va = Unsolved(a);
    if (va)
        va->flags |= kSlope;
    tVert* vb = Unsolved(b);
    if (vb)
        vb->flags |= kSlope;
    if (!va || !vb)
        return;
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto found = mSlopeIndex.find(key);
    if (found != mSlopeIndex.end()) {
        mSlopes[found->second].d = std::min(mSlopes[found->second].d, d);
        return;
    }
    const uint32 index = uint32(mSlopes.size());
    mSlopes.push_back({a, b, d});
    mSlopeIndex[key] = index;
    mLinks[a].slopes.push_back(index);
    mLinks[b].slopes.push_back(index);
}

void cVX9VertexHtConstraintSatisfier::InsertSmoothnessConstraint(int32 a, int32 b, int32 c, float s) {
    if (a == b || b == c || a == c)
        return;
    tVert* v[3] = {Unsolved(a), Unsolved(b), Unsolved(c)};
    for (tVert* p : v)
        if (p)
            p->flags |= kSmooth;
    if (!v[0] || !v[1] || !v[2])
        return;
    const auto key = std::make_tuple(b, std::min(a, c), std::max(a, c));
    auto found = mSmoothIndex.find(key);
    if (found != mSmoothIndex.end()) {
        mSmooths[found->second].s = std::min(mSmooths[found->second].s, s);
        return;
    }
    const uint32 index = uint32(mSmooths.size());
    mSmooths.push_back({a, b, c, s});
    mSmoothIndex[key] = index;
    for (int32 w : {a, b, c})
        mLinks[w].smooths.push_back(index);
}

bool cVX9VertexHtConstraintSatisfier::Narrow(int32 w, float lo, float hi, tSet& next) {
    tVert* v = Unsolved(w);
    if (!v)
        return true;
    tHtRange r = v->range;
    if (!IntersectRange(r, lo, hi))
        return false;
    if (r.lo != v->range.lo || r.hi != v->range.hi) {
        SetRange(w, *v, r);
        next.insert(w);
    }
    return true;
}

bool cVX9VertexHtConstraintSatisfier::AddMidFixed(int32 a, int32 c, float lo, float hi) {
    const auto key = std::make_pair(std::min(a, c), std::max(a, c));
    auto found = mMidIndex.find(key);
    if (found != mMidIndex.end()) {
        tMidFixed& m = mMidFixed[found->second];
        m.lo = std::max(m.lo, lo);
        m.hi = std::min(m.hi, hi);
        return !(m.hi < m.lo);
    }
    const uint32 index = uint32(mMidFixed.size());
    mMidFixed.push_back({a, c, lo, hi});
    mMidIndex[key] = index;
    mLinks[a].mids.push_back(index);
    mLinks[c].mids.push_back(index);
    return true;
}

bool cVX9VertexHtConstraintSatisfier::AddEndFixed(int32 e, int32 m, float lo, float hi) {
    const auto key = std::make_pair(e, m);
    auto found = mEndIndex.find(key);
    if (found != mEndIndex.end()) {
        tEndFixed& k = mEndFixed[found->second];
        k.lo = std::max(k.lo, lo);
        k.hi = std::min(k.hi, hi);
        return !(k.hi < k.lo);
    }
    const uint32 index = uint32(mEndFixed.size());
    mEndFixed.push_back({e, m, lo, hi});
    mEndIndex[key] = index;
    mLinks[e].ends.push_back(index);
    mLinks[m].ends.push_back(index);
    return true;
}

bool cVX9VertexHtConstraintSatisfier::UpdateConstraints(int32 v, uint32 flags, bool fixed, float r, float R,
                                                        tSet& next) {
    const float h = r;
    if (flags & kEquality) {
        auto of = mEqualityOf.find(v);
        if (of != mEqualityOf.end()) {
            const tSetList::iterator set = of->second;
            for (int32 w : *set)
                if (w != v && !Narrow(w, r, R, next))
                    return false;
            if (fixed) {
                for (int32 w : *set) {
                    if (tVert* p = Unsolved(w))
                        p->flags &= ~uint32(kEquality);
                    mEqualityOf.erase(w);
                }
                mEqualities.erase(set);
            }
        }
    }
    auto linksAt = mLinks.find(v);
    if (linksAt == mLinks.end())
        return true;
    // The lists may grow while they are walked (derived constraints on other vertices); indices stay.
    if (flags & kSlope) {
        for (size_t i = 0; i < linksAt->second.slopes.size(); ++i) {
            tSlope& s = mSlopes[linksAt->second.slopes[i]];
            if (!s.alive)
                continue;
            const int32 w = s.a == v ? s.b : s.a;
            if (!Narrow(w, r - s.d, R + s.d, next))
                return false;
            if (fixed) {
                s.alive = false;
                mSlopeIndex.erase(std::make_pair(std::min(s.a, s.b), std::max(s.a, s.b)));
            }
        }
    }
    if (flags & kSmooth) {
        for (size_t i = 0; i < linksAt->second.smooths.size(); ++i) {
            const uint32 index = linksAt->second.smooths[i];
            if (!mSmooths[index].alive)
                continue;
            const tSmooth k = mSmooths[index];
            bool ok;
            if (k.a == v)
                ok = fixed ? AddEndFixed(k.c, k.b, -k.s - h, k.s - h) : AddEndFixed(k.c, k.b, -k.s - R, k.s - r);
            else if (k.b == v)
                ok = fixed ? AddMidFixed(k.a, k.c, 2 * h - k.s, 2 * h + k.s) : AddMidFixed(k.a, k.c, 2 * r - k.s, 2 * R + k.s);
            else
                ok = fixed ? AddEndFixed(k.a, k.b, -k.s - h, k.s - h) : AddEndFixed(k.a, k.b, -k.s - R, k.s - r);
            if (!ok)
                return false;
            if (fixed) {
                mSmooths[index].alive = false;
                mSmoothIndex.erase(std::make_tuple(k.b, std::min(k.a, k.c), std::max(k.a, k.c)));
            }
        }
        linksAt = mLinks.find(v);
        for (size_t i = 0; i < linksAt->second.mids.size(); ++i) {
            const uint32 index = linksAt->second.mids[i];
            if (!mMidFixed[index].alive)
                continue;
            const tMidFixed m = mMidFixed[index];
            const int32 w = m.a == v ? m.c : m.a;
            if (!Narrow(w, m.lo - R, m.hi - r, next))
                return false;
            if (fixed) {
                mMidFixed[index].alive = false;
                mMidIndex.erase(std::make_pair(std::min(m.a, m.c), std::max(m.a, m.c)));
            }
        }
        for (size_t i = 0; i < linksAt->second.ends.size(); ++i) {
            const uint32 index = linksAt->second.ends[i];
            if (!mEndFixed[index].alive)
                continue;
            const tEndFixed k = mEndFixed[index];
            const bool ok = k.e == v ? Narrow(k.m, (r - k.hi) / 2, (R - k.lo) / 2, next)
                                     : Narrow(k.e, k.lo + 2 * r, k.hi + 2 * R, next);
            if (!ok)
                return false;
            if (fixed) {
                mEndFixed[index].alive = false;
                mEndIndex.erase(std::make_pair(k.e, k.m));
            }
        }
    }
    return true;
}

bool cVX9VertexHtConstraintSatisfier::Propagate(tSet current) {
    tSet next;
    while (!current.empty()) {
        for (int32 v : current) {
            tVert* p = Unsolved(v);
            if (!p)
                return false;
            const tHtRange r = p->range;
            if (r.hi < r.lo || std::isnan(r.lo) || std::isnan(r.hi)) {
                mFailedVertex = v;
                return false;
            }
            const bool fixed = r.lo == r.hi;
            if (!UpdateConstraints(v, p->flags, fixed, r.lo, r.hi, next)) {
                mFailedVertex = v;
                return false;
            }
            p = Unsolved(v);
            if (fixed && p && !(p->flags & kQueued)) {
                p->flags |= kQueued;
                mPotentiallySolved.emplace_back(v, r.lo);
            }
        }
        current.clear();
        current.swap(next);
    }
    return true;
}

bool cVX9VertexHtConstraintSatisfier::Pick(int32& v, float& h, bool& propagate) {
    if (!mPotentiallySolved.empty()) {
        v = mPotentiallySolved.back().first;
        h = mPotentiallySolved.back().second;
        mPotentiallySolved.pop_back();
        propagate = false;
        return true;
    }
    // The narrowest range; among equal widths the lowest id.
    if (mByWidth.empty())
        return false;
    const auto [width, id] = *mByWidth.begin();
    if (width < 0) {
        mFailedVertex = id;
        return false;
    }
    if (!(width < FLT_MAX)) {
        // No vertex has a range narrow enough to pick from: the solve fails rather than guess.
        mFailedVertex = id;
        return false;
    }
    v = id;
    tVert* chosen = Unsolved(id);
    const float m = chosen->range.lo, M = chosen->range.hi;
    if ((chosen->flags & kPreferredValue) && m <= chosen->preferred && chosen->preferred <= M) {
        h = chosen->preferred;
    } else {
        tHtRange target{m, M};
        if (chosen->flags & kPreferredRange) {
            tHtRange narrowed = target;
            if (IntersectRange(narrowed, chosen->preferredRange.lo, chosen->preferredRange.hi))
                target = narrowed;
        }
        h = std::clamp(chosen->initial, target.lo, target.hi);
    }
    propagate = m != M;
    SetRange(v, *chosen, {h, h});
    chosen->flags |= kQueued;
    return true;
}

bool cVX9VertexHtConstraintSatisfier::Solve() {
    tSet all;
    for (const auto& [id, vert] : mUnsolved)
        all.insert(id);
    mResult = Propagate(all);
    while (mResult) {
        if (mUnsolved.empty())
            break;
        int32 v = -1;
        float h = 0;
        bool propagate = false;
        if (!Pick(v, h, propagate)) {
            mResult = false;
            break;
        }
        if (propagate)
            mResult = Propagate(tSet{v});
        if (mResult) {
            auto it = mUnsolved.find(v);
            if (it != mUnsolved.end()) {
                mByWidth.erase({it->second.range.hi - it->second.range.lo, v});
                mUnsolved.erase(it);
                mSolved[v] = h;
            }
        }
    }
    DeleteTemporaryData();
    mWalk = mSolved.begin();
    return mResult;
}

bool cVX9VertexHtConstraintSatisfier::GetHeight(int32 vertex, float& out) const {
    auto it = mSolved.find(vertex);
    if (it == mSolved.end())
        return false;
    out = it->second;
    return true;
}

bool cVX9VertexHtConstraintSatisfier::GetNextSolvedVertexAndItsHeight(int32& vertex, float& height) {
    if (mWalk == mSolved.end())
        return false;
    vertex = mWalk->first;
    height = mWalk->second;
    ++mWalk;
    return true;
}
