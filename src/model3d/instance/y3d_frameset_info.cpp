#include "model3d/instance/y3d_frameset_info.h"

void Y3DStepFrame(uint32 s, uint32 n, uint8 playMode, int32& c, int8& direction) {
    if (n <= 1)
        return;
    const int32 first = static_cast<int32>(s);
    const int32 last = static_cast<int32>(s + n - 1);
    if (direction > 0) {
        if (c + 1 <= last)
            ++c;
        else if (playMode == 3)
            c = first;
        else if (playMode == 2) {
            --c;
            direction = -1;
        } else
            direction = 0;
    } else if (direction < 0) {
        if (c > first)
            --c;
        else if (playMode == 3)
            c = last;
        else if (playMode == 2) {
            ++c;
            direction = 1;
        } else
            direction = 0;
    }
}

bool cFramesetInfo::SetStarts(const std::vector<uint16>& starts) {
    if (starts.size() < 2 || starts.size() > 0x10000)
        return false;
    for (size_t i = 1; i < starts.size(); ++i)
        if (starts[i] < starts[i - 1])
            return false;
    mStarts = starts;
    mSetCount = static_cast<uint16>(starts.size() - 1);
    mCurrentSet = 0;
    mFramesInSet = static_cast<uint16>(mStarts[1] - mStarts[0]);
    mCurrentFrame = mStarts[0];
    return true;
}

bool cFramesetInfo::SetFrameset(uint32 set) {
    if (set >= mSetCount)
        return false;
    mCurrentSet = static_cast<uint16>(set);
    mFramesInSet = static_cast<uint16>(mStarts[set + 1] - mStarts[set]);
    return true;
}

bool cFramesetInfo::SetFrame(int32 f) {
    const int32 n = mFramesInSet;
    if (n == 0)
        return false;
    if (f >= n || f < 0)
        f = ((f % n) + n) % n;
    mCurrentFrame = static_cast<uint16>(mStarts[mCurrentSet] + f);
    return true;
}

void cFramesetInfo::IncrementFrame() {
    if (mStarts.empty())
        return;
    const uint32 s = mStarts[mCurrentSet];
    int32 c = mCurrentFrame;
    // A frame left over from the set shown before lies outside this one: the step enters the set
    // at the end it plays from, instead of walking through the frames of another set.
    if (mFramesInSet > 0 && (uint32(c) < s || uint32(c) >= s + mFramesInSet)) {
        mCurrentFrame = static_cast<uint16>(mDirection < 0 ? s + mFramesInSet - 1 : s);
        return;
    }
    Y3DStepFrame(s, mFramesInSet, mPlayMode, c, mDirection);
    mCurrentFrame = static_cast<uint16>(c);
}
