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
    mEqualities.clear();
    mSlopes.clear();
    mSmooths.clear();
    mMidFixed.clear();
    mEndFixed.clear();
    mPotentiallySolved.clear();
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
    if (!IntersectRange(v->range, lowest, highest)) {
        // Left empty: the solve fails at this vertex.
        v->range.lo = std::max(v->range.lo, lowest);
        v->range.hi = std::min(v->range.hi, highest);
    }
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
    tSet* sa = nullptr;
    tSet* sb = nullptr;
    size_t ib = 0;
    for (size_t i = 0; i < mEqualities.size(); ++i) {
        if (mEqualities[i]->count(a))
            sa = mEqualities[i].get();
        if (mEqualities[i]->count(b)) {
            sb = mEqualities[i].get();
            ib = i;
        }
    }
    if (!sa && !sb)
        mEqualities.push_back(std::make_unique<tSet>(tSet{a, b}));
    else if (sa && !sb)
        sa->insert(b);
    else if (!sa && sb)
        sb->insert(a);
    else if (sa != sb) {
        sa->insert(sb->begin(), sb->end());
        mEqualities.erase(mEqualities.begin() + ptrdiff_t(ib));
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
    for (tSlope& s : mSlopes)
        if ((s.a == a && s.b == b) || (s.a == b && s.b == a)) {
            s.d = std::min(s.d, d);
            return;
        }
    mSlopes.push_back({a, b, d});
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
    for (tSmooth& k : mSmooths)
        if (k.b == b && ((k.a == a && k.c == c) || (k.a == c && k.c == a))) {
            k.s = std::min(k.s, s);
            return;
        }
    mSmooths.push_back({a, b, c, s});
}

bool cVX9VertexHtConstraintSatisfier::Narrow(int32 w, float lo, float hi, tSet& next) {
    tVert* v = Unsolved(w);
    if (!v)
        return true;
    const tHtRange before = v->range;
    if (!IntersectRange(v->range, lo, hi))
        return false;
    if (v->range.lo != before.lo || v->range.hi != before.hi)
        next.insert(w);
    return true;
}

bool cVX9VertexHtConstraintSatisfier::AddMidFixed(int32 a, int32 c, float lo, float hi) {
    for (tMidFixed& m : mMidFixed)
        if ((m.a == a && m.c == c) || (m.a == c && m.c == a)) {
            m.lo = std::max(m.lo, lo);
            m.hi = std::min(m.hi, hi);
            return !(m.hi < m.lo);
        }
    mMidFixed.push_back({a, c, lo, hi});
    return true;
}

bool cVX9VertexHtConstraintSatisfier::AddEndFixed(int32 e, int32 m, float lo, float hi) {
    for (tEndFixed& k : mEndFixed)
        if (k.e == e && k.m == m) {
            k.lo = std::max(k.lo, lo);
            k.hi = std::min(k.hi, hi);
            return !(k.hi < k.lo);
        }
    mEndFixed.push_back({e, m, lo, hi});
    return true;
}

bool cVX9VertexHtConstraintSatisfier::UpdateConstraints(int32 v, uint32 flags, bool fixed, float r, float R,
                                                        tSet& next) {
    const float h = r;
    if (flags & kEquality) {
        for (size_t i = 0; i < mEqualities.size(); ++i) {
            tSet& set = *mEqualities[i];
            if (!set.count(v))
                continue;
            for (int32 w : set)
                if (w != v && !Narrow(w, r, R, next))
                    return false;
            if (fixed) {
                for (int32 w : set)
                    if (tVert* p = Unsolved(w))
                        p->flags &= ~uint32(kEquality);
                mEqualities.erase(mEqualities.begin() + ptrdiff_t(i));
            }
            break;
        }
    }
    if (flags & kSlope) {
        for (size_t i = 0; i < mSlopes.size();) {
            const tSlope s = mSlopes[i];
            const int32 w = s.a == v ? s.b : s.b == v ? s.a : -1;
            if (w < 0) {
                ++i;
                continue;
            }
            if (!Narrow(w, r - s.d, R + s.d, next))
                return false;
            if (fixed)
                mSlopes.erase(mSlopes.begin() + ptrdiff_t(i));
            else
                ++i;
        }
    }
    if (flags & kSmooth) {
        for (size_t i = 0; i < mSmooths.size();) {
            const tSmooth k = mSmooths[i];
            bool ok = true, named = true;
            if (k.a == v)
                ok = fixed ? AddEndFixed(k.c, k.b, -k.s - h, k.s - h) : AddEndFixed(k.c, k.b, -k.s - R, k.s - r);
            else if (k.b == v)
                ok = fixed ? AddMidFixed(k.a, k.c, 2 * h - k.s, 2 * h + k.s) : AddMidFixed(k.a, k.c, 2 * r - k.s, 2 * R + k.s);
            else if (k.c == v)
                ok = fixed ? AddEndFixed(k.a, k.b, -k.s - h, k.s - h) : AddEndFixed(k.a, k.b, -k.s - R, k.s - r);
            else
                named = false;
            if (!ok)
                return false;
            if (named && fixed)
                mSmooths.erase(mSmooths.begin() + ptrdiff_t(i));
            else
                ++i;
        }
        for (size_t i = 0; i < mMidFixed.size();) {
            const tMidFixed m = mMidFixed[i];
            const int32 w = m.a == v ? m.c : m.c == v ? m.a : -1;
            if (w < 0) {
                ++i;
                continue;
            }
            if (!Narrow(w, m.lo - R, m.hi - r, next))
                return false;
            if (fixed)
                mMidFixed.erase(mMidFixed.begin() + ptrdiff_t(i));
            else
                ++i;
        }
        for (size_t i = 0; i < mEndFixed.size();) {
            const tEndFixed k = mEndFixed[i];
            bool ok = true;
            if (k.e == v)
                ok = Narrow(k.m, (r - k.hi) / 2, (R - k.lo) / 2, next);
            else if (k.m == v)
                ok = Narrow(k.e, k.lo + 2 * r, k.hi + 2 * R, next);
            else {
                ++i;
                continue;
            }
            if (!ok)
                return false;
            if (fixed)
                mEndFixed.erase(mEndFixed.begin() + ptrdiff_t(i));
            else
                ++i;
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
    tVert* chosen = nullptr;
    float best = FLT_MAX;
    for (auto& [id, vert] : mUnsolved) {
        const float width = vert.range.hi - vert.range.lo;
        if (width < 0 || std::isnan(width)) {
            mFailedVertex = id;
            return false;
        }
        if (width < best) {
            best = width;
            chosen = &vert;
            v = id;
            if (width == 0)
                break;
        }
    }
    if (!chosen) {
        // No vertex has a range narrow enough to pick from: the solve fails rather than guess.
        mFailedVertex = mUnsolved.empty() ? -1 : mUnsolved.begin()->first;
        return false;
    }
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
    chosen->range = {h, h};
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
        if (mResult && mUnsolved.count(v)) {
            mSolved[v] = h;
            mUnsolved.erase(v);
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
