#include "util/data/spiral_iterator.h"

#include <algorithm>

void SpiralIterator::SetBounds(int32 minX, int32 minZ, int32 maxX, int32 maxZ) {
    mMinX = minX;
    mMinZ = minZ;
    mMaxX = std::max(maxX, minX);
    mMaxZ = std::max(maxZ, minZ);
}

void SpiralIterator::SetStart(int32 x, int32 z) {
    mX = x;
    mZ = z;
    mEndX = int64(x) + 1;
    mEndZ = z;
    mAlongX = true;
    mStep = 1;
    mSideMask = 0;
    mRing = 0;
    mState = kStarted;
    if (x < mMinX || x > mMaxX || z < mMinZ || z > mMaxZ) {
        mState = kFinished;
        mSideMask = kAllSides;
    }
}

bool SpiralIterator::Next(int32& x, int32& z) {
    if (mState == kFinished)
        return false;
    if (mState == kStarted) {
        mState = kRunning;
        x = static_cast<int32>(mX);
        z = static_cast<int32>(mZ);
        return true;
    }
    if (mAlongX) {
        mX += mStep > 0 ? 1 : -1;
        if (mX > mMaxX || mX < mMinX)
            mX = mEndX;
    } else {
        mZ += mStep > 0 ? 1 : -1;
        if (mZ > mMaxZ || mZ < mMinZ)
            mZ = mEndZ;
    }
    if (AtEnd())
        DoXZEnd();
    if (mSideMask == kAllSides) {
        mState = kFinished;
        return false;
    }
    x = static_cast<int32>(mX);
    z = static_cast<int32>(mZ);
    return true;
}

// The turn at a leg's end: +x 1, +z 1, -x 2, -z 2, +x 3, +z 3, ...
void SpiralIterator::SetNextEndpoint() {
    if (mAlongX) {
        if (mStep > 0)
            ++mRing;
        mAlongX = false;
        mEndX = mX;
        mEndZ = mZ + mStep;
    } else {
        mStep = mStep > 0 ? -(mStep + 1) : -(mStep - 1);
        mAlongX = true;
        mEndX = mX + mStep;
        mEndZ = mZ;
    }
}

void SpiralIterator::JumpToEnd() {
    mX = mEndX;
    mZ = mEndZ;
}

// Called with the cell at the end of the current leg. Legs that lie wholly outside the bounds
// are skipped, marking the side they overshoot; the walk ends once all four sides are exhausted.
void SpiralIterator::DoXZEnd() {
    while (mSideMask != kAllSides) {
        uint8 overshot = 0;
        if (mAlongX)
            overshot = mStep > 0 ? (mX > mMaxX ? kPastMaxX : 0) : (mX < mMinX ? kPastMinX : 0);
        else
            overshot = mStep > 0 ? (mZ > mMaxZ ? kPastMaxZ : 0) : (mZ < mMinZ ? kPastMinZ : 0);
        if (overshot) {
            mSideMask |= overshot;
            SetNextEndpoint();
            JumpToEnd();
            continue;
        }
        const bool wasAlongX = mAlongX;
        const bool wasPositive = mStep > 0;
        SetNextEndpoint();
        if (wasAlongX)
            mZ = wasPositive ? std::max(mZ, mMinZ) : std::min(mZ, mMaxZ);
        else
            mX = wasPositive ? std::min(mX, mMaxX) : std::max(mX, mMinX);
        return;
    }
}
