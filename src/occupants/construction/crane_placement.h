// Where a building site's tower crane stands and how it swings. An outer crane stands in one of the
// four strips of the lot beside the scaffold (sides 0 low z, 1 high x, 2 high z, 3 low x), facing
// the building, when its front arm reaches no farther than the lot's far edge and its back arm and
// post fit the strip; an inner crane stands on the building's long axis with the middle of its arm
// over the building's centre. Its swing covers the free half circle, or the arc its front arm can
// turn through without leaving the lot.
//
// The swing: state 0 turns from the start yaw to the target with a smooth start and stop over the
// move duration; states 1 and 2 pause 1000-1999 ms each; then the next target lies in the other half
// of the range, and the move takes the time of a full turn times the part of a turn it covers.
#pragma once

#include <functional>

#include "model3d/math/y3d_bounding_box.h"
#include "ground/types.h"

struct VX9ConstructionTuning;

// Per crane model 0-2: arm lengths from its bounds; a model of length 0 is never chosen.
struct VX9CraneMetrics {
    float length[3] = {0, 0, 0};
    float front[3] = {0, 0, 0};
    float back[3] = {0, 0, 0};
};

struct VX9CranePlacement {
    int32 side = -1; // -1: no crane
    int32 model = 0;
    float x = 0, z = 0;
    float yawMin = 0, yawMax = 0;
};

// A uniform draw in [0, n) for n > 0.
using tVX9CraneDraw = std::function<uint32(uint32 n)>;

// An outer crane in one of the lot's side strips (rects 0-3; the corners 4 and 6 bound the swing);
// the chosen strip loses the square the crane stands on.
VX9CranePlacement VX9PlaceOuterCrane(const VX9ConstructionTuning& tuning, const VX9CraneMetrics& metrics,
                                     const cY3DBoundingBox& scaffold, cY3DBoundingBox rects[8],
                                     const tVX9CraneDraw& draw);
// An inner crane over the building; `firstSide` is the coin flip (true: side 0 or 1).
VX9CranePlacement VX9PlaceInnerCrane(const VX9CraneMetrics& metrics, const cY3DBoundingBox& building,
                                     bool firstSide);

// The yaw a crane is given when it is made: the middle of its range.
float VX9CraneInitialYaw(float yawMin, float yawMax);
// The model's turn for a yaw: half a turn more, brought into (0, 2 pi].
float VX9CraneModelAngle(float yaw);

struct VX9CraneSwing {
    int32 state = 2;
    uint32 timer = 1;
    uint32 duration = 0;
    float target = 0;
    float start = 0;

    // Starts as a new site does: pausing at the range's minimum, so that the first step picks a
    // target in the upper half.
    void Start(float yawMin, float yawMax);
    // Advances by `ms`; the yaw to show while turning (nothing changes the yaw in a pause).
    bool Step(uint32 ms, float yawMin, float yawMax, float fullTurnMs, const tVX9CraneDraw& draw, float& yaw);
};
