// Visits every cell of a rectangle exactly once, in a scrambled order, and its stored form: the
// simulators that spread their work over many days keep one and save it with the city.
//
// Stored form: s8 state (1 running, 2 finished), s8 prime mode, u8 list must be rebuilt, the
// rectangle as four s32 (x1, z1, x2, z2), s32 count, the list as a u32 length and u16 entries
// (x << 8) | z, s32 positions handed out, s32 current position, s32 step.
#pragma once

#include <vector>

#include "ground/types.h"
#include "util/data/jn_geometry.h"

class cIKWIStream;
class cIKWOStream;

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
    const cJNRect& Rect() const { return mRect; }
    bool IsPrimeMode() const { return mPrimeMode; }

    // The stride for a walk over `count` cells: 1 or a prime, never dividing `count`.
    static uint32 StepFor(uint32 count);

    // False when the stream failed, or when a list walk holds a cell that the stored form cannot
    // carry (a coordinate outside 0..255) or the walk has more cells than an s32 counts.
    bool Write(cIKWOStream& stream) const;
    // False when the stream ran short or the stored walk is not one this class makes: a state,
    // rectangle, count, list, position or step that does not fit the others. The iterator is then
    // left as it was.
    bool Read(cIKWIStream& stream);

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
