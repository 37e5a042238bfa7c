// Frame sets: named runs of an animation's frames (a walk, a turn, a wave), and the play state
// within the current one. Set i covers the frames from start[i] up to start[i + 1] - 1; the current
// frame is an absolute frame number. Stepping follows the play mode: a loop wraps to the other end,
// ping-pong turns round, any other mode stops (direction 0) at the end.
#pragma once

#include <vector>

#include "ground/types.h"

class cFramesetInfo {
public:
    // `starts` holds the set count + 1 entries, non-decreasing; false (nothing changed) otherwise.
    bool SetStarts(const std::vector<uint16>& starts);

    // False when `set` is not below the set count. The current frame stays where it is.
    bool SetFrameset(uint32 set);
    // Frame f of the current set (taken modulo the set's length); false for an empty set.
    bool SetFrame(int32 f);
    // One step in the current direction within the current set; a frame outside the set (left by
    // SetFrameset) moves to the set's first frame, or its last when playing backwards.
    void IncrementFrame();

    uint16 GetCurrentSet() const { return mCurrentSet; }
    uint16 GetSetCount() const { return mSetCount; }
    uint16 GetFramesInSet() const { return mFramesInSet; }
    uint16 GetSetStart() const { return mStarts.empty() ? 0 : mStarts[mCurrentSet]; }
    uint16 GetCurrentFrame() const { return mCurrentFrame; }
    uint8 GetPlayMode() const { return mPlayMode; }
    void SetPlayMode(uint8 mode) { mPlayMode = mode; }
    int8 GetDirection() const { return mDirection; }
    void SetDirection(int8 direction) { mDirection = direction; }

private:
    uint16 mCurrentSet = 0;
    uint16 mSetCount = 0;
    uint16 mFramesInSet = 0;
    std::vector<uint16> mStarts;
    uint16 mCurrentFrame = 0;
    uint8 mPlayMode = 3;
    int8 mDirection = 1;
};

// One step over a run of n frames from s, as the play mode says; shared by frame sets and by
// models without them. Updates the frame and the direction.
void Y3DStepFrame(uint32 s, uint32 n, uint8 playMode, int32& frame, int8& direction);
