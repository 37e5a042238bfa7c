#include "util/data/random_iterator.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>

namespace {

constexpr uint32 kSteps[] = {
    1,     3,     5,     7,     11,    13,    17,    19,    23,    29,    31,    37,    41,    43,
    47,    53,    59,    61,    67,    71,    73,    79,    83,    89,    97,    101,   103,   107,
    109,   113,   179,   211,   257,   307,   373,   479,   577,   641,   719,   857,   977,   1063,
    1237,  1471,  1663,  1993,  2221,  2539,  2909,  3259,  3733,  4507,  5281,  5861,  6481,  6947,
    7573,  9013,  10103, 12227, 15683, 17431, 19801, 21569, 23633, 26003, 27529, 29683, 32051, 32611,
};
constexpr size_t kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);
static_assert(kStepCount == 70);

uint32 ClockSeed() {
    return static_cast<uint32>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

uint32 RandomIterator::StepFor(uint32 count) {
    if (count == 0)
        return 1;
    size_t i = count < 29 ? 0 : count < 71 ? 10 : count < 113 ? 20 : count < 857 ? 30 : count < 3259 ? 40
             : count < 12227 ? 50 : 60;
    while (i < kStepCount && kSteps[i] < count / 4)
        ++i;
    while (i < kStepCount && count % kSteps[i] == 0)
        ++i;
    if (i < kStepCount)
        return kSteps[i];
    // Past the table (very large rectangles): the first number from count / 4 up that shares no
    // factor with count still visits every cell once.
    uint32 step = std::max<uint32>(count / 4, 1);
    while (std::gcd(step, count) != 1)
        ++step;
    return step;
}

void RandomIterator::SetRect(const cJNRect& rect) {
    mRect = rect;
    mRect.right = std::max(rect.right, rect.left);
    mRect.bottom = std::max(rect.bottom, rect.top);
    mRebuild = true;
    Prepare();
}

void RandomIterator::Prepare() {
    mRebuild = false;
    mState = kRunning;
    mReturned = 0;
    mPosition = 0;
    const uint64 w = uint64(int64(mRect.right) - mRect.left + 1);
    const uint64 h = uint64(int64(mRect.bottom) - mRect.top + 1);
    // A walk covers at most 2^32 - 1 cells; city rectangles stay far below that. Each side holds
    // up to 2^32 cells, so the product is capped before it can wrap.
    mCount = w > 0xFFFFFFFFu / h ? 0xFFFFFFFFu : static_cast<uint32>(w * h);
    std::minstd_rand engine(mSeeded ? mSeed : ClockSeed());
    if (mPrimeMode) {
        mCells.clear();
        mStep = StepFor(mCount);
        mPosition = mCount ? static_cast<uint32>(engine() % mCount) : 0;
        return;
    }
    mCells.clear();
    mCells.reserve(mCount);
    for (uint64 x = 0; x < w; ++x)
        for (uint64 z = 0; z < h && mCells.size() < mCount; ++z)
            mCells.emplace_back(static_cast<int32>(mRect.left + int64(x)), static_cast<int32>(mRect.top + int64(z)));
    std::shuffle(mCells.begin(), mCells.end(), engine);
}

bool RandomIterator::Next(int32& x, int32& z) {
    if (mRebuild)
        Prepare();
    if (mState == kFinished || mReturned >= mCount) {
        mState = kFinished;
        return false;
    }
    if (mPrimeMode) {
        mPosition = static_cast<uint32>((uint64(mPosition) + mStep) % mCount);
        const uint64 w = uint64(int64(mRect.right) - mRect.left + 1);
        x = static_cast<int32>(mRect.left + int64(mPosition % w));
        z = static_cast<int32>(mRect.top + int64(mPosition / w));
    } else {
        x = mCells[mReturned].first;
        z = mCells[mReturned].second;
    }
    ++mReturned;
    return true;
}
