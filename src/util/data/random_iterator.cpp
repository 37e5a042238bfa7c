#include "util/data/random_iterator.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>

#include "util/io/kw_stream.h"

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

bool RandomIterator::Write(cIKWOStream& stream) const {
    if (mCount > uint32(INT32_MAX))
        return false;
    std::vector<uint16> list;
    if (!mPrimeMode) {
        list.reserve(mCells.size());
        for (const auto& [x, z] : mCells) {
            if (x < 0 || x > 255 || z < 0 || z > 255)
                return false;
            list.push_back(static_cast<uint16>((x << 8) | z));
        }
    }
    bool ok = stream.SetSint8(static_cast<int8>(mState)) && stream.SetSint8(mPrimeMode ? 1 : 0) &&
              stream.SetUint8(mRebuild ? 1 : 0) && stream.SetSint32(mRect.left) && stream.SetSint32(mRect.top) &&
              stream.SetSint32(mRect.right) && stream.SetSint32(mRect.bottom) &&
              stream.SetSint32(static_cast<int32>(mCount)) && stream.SetUint32(static_cast<uint32>(list.size()));
    for (size_t i = 0; ok && i < list.size(); ++i)
        ok = stream.SetUint16(list[i]);
    return ok && stream.SetSint32(static_cast<int32>(mReturned)) && stream.SetSint32(static_cast<int32>(mPosition)) &&
           stream.SetSint32(static_cast<int32>(mStep)) && !stream.GetError();
}

bool RandomIterator::Read(cIKWIStream& stream) {
    int8 state = 0, prime = 0;
    uint8 rebuild = 0;
    cJNRect rect;
    int32 count = 0;
    uint32 length = 0;
    if (!stream.GetSint8(state) || !stream.GetSint8(prime) || !stream.GetUint8(rebuild) ||
        !stream.GetSint32(rect.left) || !stream.GetSint32(rect.top) || !stream.GetSint32(rect.right) ||
        !stream.GetSint32(rect.bottom) || !stream.GetSint32(count) || !stream.GetUint32(length))
        return false;
    if ((state != kRunning && state != kFinished) || prime < 0 || prime > 1 || rebuild > 1 ||
        rect.right < rect.left || rect.bottom < rect.top || count < 0)
        return false;
    const uint64 w = uint64(int64(rect.right) - rect.left + 1);
    const uint64 h = uint64(int64(rect.bottom) - rect.top + 1);
    if (w > uint64(INT32_MAX) / h || w * h != uint64(count))
        return false;
    // A list walk stores each cell in 16 bits, so its rectangle lies within 0..255 both ways and
    // the list holds each of its cells once; a prime walk stores no list.
    const bool listMode = prime == 0;
    if (listMode ? (rect.left < 0 || rect.top < 0 || rect.right > 255 || rect.bottom > 255 ||
                    (length != uint32(count) && !(rebuild && length == 0)))
                 : length != 0)
        return false;
    if (length > stream.GetAvailable() / 2)
        return false;
    std::vector<std::pair<int32, int32>> cells;
    cells.reserve(length);
    std::vector<bool> seen(listMode ? 65536 : 0);
    for (uint32 i = 0; i < length; ++i) {
        uint16 entry = 0;
        if (!stream.GetUint16(entry))
            return false;
        const int32 x = entry >> 8, z = entry & 0xFF;
        if (x < rect.left || x > rect.right || z < rect.top || z > rect.bottom || seen[entry])
            return false;
        seen[entry] = true;
        cells.emplace_back(x, z);
    }
    int32 returned = 0, position = 0, step = 0;
    if (!stream.GetSint32(returned) || !stream.GetSint32(position) || !stream.GetSint32(step))
        return false;
    if (returned < 0 || returned > count || position < 0 || (count > 0 && position >= count) ||
        (count == 0 && position != 0))
        return false;
    // A prime walk steps by the stride this class picks for the count, so it visits every cell once
    // and never reads past the stride table.
    if (!listMode && !rebuild && uint32(step) != StepFor(uint32(count)))
        return false;
    if (listMode && step < 0)
        return false;
    mState = static_cast<uint8>(state);
    mPrimeMode = !listMode;
    mRebuild = rebuild != 0;
    mRect = rect;
    mCount = uint32(count);
    mCells = std::move(cells);
    mReturned = uint32(returned);
    mPosition = uint32(position);
    mStep = listMode ? uint32(step) : (rebuild ? StepFor(mCount) : uint32(step));
    return true;
}
