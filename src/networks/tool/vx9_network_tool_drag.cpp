// The drag steps and dragged cells of one segment, and the edges the drag gives its cells.
#include <algorithm>
#include <cstdlib>

#include "networks/tool/vx9_network_tool.h"

namespace {

struct tDragBound {
    int32 lo = 100000, hi = -100000;
    void Widen(int32 v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

int32 DragSign(int64 v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

} // namespace

bool cVX9NetworkTool::BreakIntoStraightAndDiagSegments(tPoint start, tPoint& end, int32& total, int32& straight,
                                                       uint32& straightDir, uint32& diagonalDir, bool& penAlongX,
                                                       bool snap, int32 straightPen, int32 diagonalPen) const {
    const int32 sx = DragSign(int64(end.x) - int64(start.x)), sz = DragSign(int64(end.y) - int64(start.y));
    int64 dx = std::llabs(int64(end.x) - int64(start.x)), dz = std::llabs(int64(end.y) - int64(start.y));
    auto setEnd = [&] {
        end.x = uint32(int64(start.x) + sx * dx);
        end.y = uint32(int64(start.y) + sz * dz);
    };
    if (dx == 1 && dz >= 3)
        dx = 0;
    else if (dz == 1 && dx >= 3)
        dz = 0;
    else if (dx == dz + 2 && dz != 0)
        dx = dz + 1;
    else if (dz == dx + 2 && dx != 0)
        dz = dx + 1;
    if (mParams.flagI != 0) {
        if (dx > dz)
            dz = 0;
        else
            dx = 0;
    } else if (snap) {
        if (dx > 2 * dz)
            dz = 0;
        else if (dz > 2 * dx)
            dx = 0;
        else {
            const int64 m = std::min(dx, dz);
            if (dx > dz && straightPen == 1)
                dx = m + 1, dz = m;
            else if (dz > dx && straightPen == 1)
                dx = m, dz = m + 1;
            else
                dx = dz = m;
        }
    }
    setEnd();
    total = int32(std::max(dx, dz) + 1);
    penAlongX = dx <= dz;
    if (dx <= dz)
        straightDir = sz > 0 ? 6 : 2;
    else
        straightDir = sx > 0 ? 4 : 0;
    diagonalDir = sx > 0 ? (sz > 0 ? 5 : 3) : (sz > 0 ? 7 : 1);
    if (dx != 0 && dz != 0) {
        straight = int32(std::llabs(dx - dz));
        if (diagonalPen == 1 && straight == 1 && total > 1)
            straight = 0;
    } else if (dx != 0) {
        straight = int32(dx + 1);
    } else {
        straight = int32(dz + 1);
    }
    return true;
}

bool cVX9NetworkTool::DrawNetworkLine(tPoint start, tPoint end, bool snap, uint32 type) {
    mSteps.clear();
    mDraggedCells.clear();
    mTotalSteps = mStraightSteps = 0;
    const cVX9NetworkTypeInfo& info = nVX9NetworkTypes::TypeInfo(type);
    // Every dragged cell stays inside the city.
    if (mCellsX <= 0 || mCellsZ <= 0)
        return false;
    start.x = std::min(start.x, uint32(mCellsX - 1));
    start.y = std::min(start.y, uint32(mCellsZ - 1));
    end.x = std::min(end.x, uint32(mCellsX - 1));
    end.y = std::min(end.y, uint32(mCellsZ - 1));
    bool penAlongX = false;
    BreakIntoStraightAndDiagSegments(start, end, mTotalSteps, mStraightSteps, mStraightDir, mDiagonalDir, penAlongX,
                                     snap, info.straightPenWidth, info.diagonalPenWidth);
    mXMajor = !penAlongX;
    if (mParams.flagI != 0 && mStraightSteps != mTotalSteps) {
        mTotalSteps = mStraightSteps = 0;
        return false;
    }
    ComputeDraggedCells(start, end, penAlongX, type);
    for (const tPoint& p : mDraggedCells)
        if (!InCity(p.x, p.y)) {
            mSteps.clear();
            mDraggedCells.clear();
            mTotalSteps = mStraightSteps = 0;
            return false;
        }
    return true;
}

void cVX9NetworkTool::ComputeDraggedCells(tPoint start, tPoint end, bool penAlongX, uint32 type) {
    const cVX9NetworkTypeInfo& info = nVX9NetworkTypes::TypeInfo(type);
    std::vector<tDragBound> bounds(1);
    int64 x = start.x, z = start.y;
    bool lastAlongX = true;
    mWalk.clear();
    for (;;) {
        mWalk.push_back({uint32(x), uint32(z)});
        bounds.back().Widen(int32(penAlongX ? x : z));
        if ((x == end.x && z == end.y) || int32(bounds.size()) > mTotalSteps)
            break;
        const int64 ddx = int64(end.x) - x, ddz = int64(end.y) - z;
        bool alongX;
        if (std::llabs(ddz) < std::llabs(ddx))
            alongX = true;
        else if (std::llabs(ddx) < std::llabs(ddz))
            alongX = false;
        else
            alongX = !lastAlongX;
        lastAlongX = alongX;
        if (alongX)
            x += DragSign(ddx);
        else
            z += DragSign(ddz);
        if ((!penAlongX && alongX) || (penAlongX && !alongX)) {
            if (int32(bounds.size()) >= mTotalSteps)
                break;
            bounds.emplace_back();
        }
    }
    bounds.resize(size_t(mTotalSteps));
    // Wide pens: extra cells on one side of each step.
    auto offsetFor = [&](int32 width) {
        const bool low = mXMajor ? (mDiagonalDir == 1 || mDiagonalDir == 3) : (mDiagonalDir == 1 || mDiagonalDir == 7);
        return low ? 1 - width : width - 1;
    };
    auto widen = [](tDragBound& b, int32 offset) {
        if (b.lo > b.hi)
            return;
        if (offset < 0)
            b.lo += offset;
        else
            b.hi += offset;
    };
    if (info.straightPenWidth >= 2)
        for (int32 i = 0; i < mStraightSteps && i < mTotalSteps; ++i)
            widen(bounds[size_t(i)], offsetFor(info.straightPenWidth));
    if (info.diagonalPenWidth >= 2 && mStraightSteps < mTotalSteps) {
        const int32 o = offsetFor(info.diagonalPenWidth), s = mStraightSteps, t = mTotalSteps;
        auto single = [&](int32 i) { return bounds[size_t(i)].lo == bounds[size_t(i)].hi; };
        if (s >= 1 || single(s))
            widen(bounds[size_t(s)], o);
        for (int32 i = s + 1; i <= t - 2; ++i)
            widen(bounds[size_t(i)], o);
        if (t - 1 > s && single(t - 1))
            widen(bounds[size_t(t - 1)], o);
    }
    mSteps.assign(size_t(mTotalSteps), tDraggedStep{});
    const int32 stepSign = mXMajor ? DragSign(int64(end.x) - int64(start.x)) : DragSign(int64(end.y) - int64(start.y));
    int64 coordinate = mXMajor ? start.x : start.y;
    for (int32 i = 0; i < mTotalSteps; ++i, coordinate += stepSign) {
        tDragBound b = bounds[size_t(i)];
        if (b.lo > b.hi)
            b.lo = b.hi = int32(mXMajor ? start.y : start.x);
        tDraggedStep& step = mSteps[size_t(i)];
        step.first = uint32(mDraggedCells.size());
        step.last = step.first + uint32(b.hi - b.lo);
        for (int32 v = b.lo; v <= b.hi; ++v)
            mDraggedCells.push_back(mXMajor ? tPoint{uint32(coordinate), uint32(v)} : tPoint{uint32(v), uint32(coordinate)});
    }
}
