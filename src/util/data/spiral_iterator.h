// Visits the cells of a rectangle in rings of growing distance around a start cell.
#pragma once

#include "ground/types.h"

class SpiralIterator {
public:
    // Bounds are inclusive; a max below its min is raised to the min.
    void SetBounds(int32 minX, int32 minZ, int32 maxX, int32 maxZ);
    // Starts a walk; a start outside the bounds yields nothing.
    void SetStart(int32 x, int32 z);
    // The next cell, or false when every cell of the bounds has been returned.
    bool Next(int32& x, int32& z);
    // The ring of the last cell returned: its Chebyshev distance from the start.
    uint32 GetRing() const { return mRing; }

private:
    void DoXZEnd();
    void SetNextEndpoint();
    void JumpToEnd();
    bool AtEnd() const { return mX == mEndX && mZ == mEndZ; }

    enum : uint8 { kStarted = 0, kRunning = 1, kFinished = 2 };
    enum : uint8 { kPastMaxX = 1, kPastMinX = 2, kPastMaxZ = 4, kPastMinZ = 8, kAllSides = 15 };

    // 64-bit so that legs may run past the edges of the 32-bit range.
    int64 mX = 0, mZ = 0;
    int64 mEndX = 1, mEndZ = 0;
    int64 mMinX = INT32_MIN, mMinZ = INT32_MIN, mMaxX = INT32_MAX, mMaxZ = INT32_MAX;
    int64 mStep = 1;
    uint8 mState = kStarted;
    bool mAlongX = true;
    uint8 mSideMask = 0;
    uint32 mRing = 0;
};
