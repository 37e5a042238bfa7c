// Visits every cell of a rectangle exactly once, in a scrambled order.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class RandomIterator {
public:
    // The rectangle is inclusive (left = min x, top = min z, right = max x, bottom = max z);
    // a max below its min is raised to the min. Prepares a new walk.
    void SetRect(const cJNRect& rect);
    // The next cell, false once every cell has been returned.
    bool Next(int32& x, int32& z);

    // Prime mode (the default) steps through the cells by a prime stride from a random start;
    // list mode shuffles a list of the cells.
    void SetPrimeMode(bool prime) {
        mPrimeMode = prime;
        mRebuild = true;
    }
    // The seed of the random start (prime mode) or the shuffle (list mode). Defaults to the clock.
    void SetSeed(uint32 seed) {
        mSeed = seed;
        mSeeded = true;
    }
    uint32 Step() const { return mStep; }
    uint32 CellCount() const { return mCount; }

    // The stride for a walk over `count` cells: 1 or a prime, never dividing `count`.
    static uint32 StepFor(uint32 count);

private:
    void Prepare();

    enum : uint8 { kRunning = 1, kFinished = 2 };

    uint8 mState = kRunning;
    bool mPrimeMode = true;
    bool mRebuild = true;
    cJNRect mRect;
    uint32 mCount = 0;
    std::vector<std::pair<int32, int32>> mCells;
    uint32 mReturned = 0;
    uint32 mPosition = 0;
    uint32 mStep = 1;
    uint32 mSeed = 0;
    bool mSeeded = false;
};
