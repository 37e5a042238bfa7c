// What every animated instance does alike, whatever it draws (meshes or sprites): advancing frames
// from elapsed time, and the highlight and self-lit switches of its draw attributes.
#pragma once

#include <cmath>

#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/math/y3d_transform.h"

namespace nY3D {

// Steps one catch-up update may take; an elapsed time so large that it owes more frames steps this
// many and drops the rest (an animation of any length has come round many times by then).
inline constexpr int32 kMaxCatchUpSteps = 65536;

// Adds elapsed x rate x direction to the accumulator and steps a frame for each whole one: one
// step, or with `catchUp` every step owed (at most kMaxCatchUpSteps); without it an update two or
// more frames behind steps once and stays a frame behind. `direction()` is read after each step
// (a play-once animation stops by setting it to 0): what is still owed keeps its size less the
// frame just stepped and follows the direction now in force, so that a ping-pong turn or a
// backwards run neither owes more frames after the step than before it nor waits for the
// accumulator to cross zero. 2 when a frame was stepped, else 0.
template <class tStep, class tDirection>
int32 AdvanceFrames(float& accumulator, float elapsed, float rate, bool catchUp, tStep step, tDirection direction) {
    if (rate == 0.0f)
        return 0;
    accumulator += elapsed * rate * float(direction());
    if (!std::isfinite(accumulator))
        accumulator = 0.0f;
    if (std::fabs(accumulator) < 1.0f)
        return 0;
    // One frame stepped off what is owed, in the direction the step left the animation going.
    const auto stepOne = [&] {
        const float owed = std::fabs(accumulator) - 1.0f;
        step();
        accumulator = owed * float(direction());
    };
    if (std::fabs(accumulator) < 2.0f) {
        stepOne();
    } else if (catchUp) {
        for (int32 steps = 0; std::fabs(accumulator) >= 1.0f; ++steps) {
            if (steps == kMaxCatchUpSteps || direction() == 0) {
                accumulator = std::fmod(accumulator, 1.0f);
                break;
            }
            stepOne();
        }
    } else {
        // One frame now and one owed, in the direction of play; none once the animation stopped.
        step();
        accumulator = float(direction());
    }
    return 2;
}

// Turns the transform by angles about X, Y and Z (radians); an axis given as `notGiven` is left out.
// All three given: the rotation is made from them at once. Otherwise the rotation starts again from
// none and each given axis turns it in order. True when anything was given.
inline bool OrientByAngles(cY3DTransform& t, const cY3DVector3& angles, float notGiven) {
    const bool given[3] = {angles.x != notGiven, angles.y != notGiven, angles.z != notGiven};
    const int count = given[0] + given[1] + given[2];
    if (count == 0)
        return false;
    if (count == 3) {
        cY3DMatrix3 m;
        m.From(angles.x, angles.y, angles.z);
        t.SetOrientation(m);
        return true;
    }
    if (t.GetFlags() & cY3DTransform::kRotation)
        t.ClearRotation();
    for (int axis = 0; axis < 3; ++axis) {
        if (!given[axis])
            continue;
        cY3DMatrix3& m = t.EditRotation();
        if (axis == 0)
            m.RotateX(angles.x);
        else if (axis == 1)
            m.RotateY(angles.y);
        else
            m.RotateZ(angles.z);
        t.MarkRotationChanged();
    }
    return true;
}

// Highlight on (any non-zero form) or off; 0 when nothing changed, else 2.
inline int32 SetHighlight(VX9DrawAttributes& a, int32 highlight) {
    const bool on = highlight != 0;
    const bool wasOn = (a.flags & VX9DrawAttributes::kHighlighted) != 0;
    if (on == wasOn && static_cast<uint8>(highlight) == a.highlight && highlight >= 0 && highlight <= 0xFF)
        return 0;
    if (on)
        a.flags |= VX9DrawAttributes::kHighlighted;
    else
        a.flags &= ~VX9DrawAttributes::kHighlighted;
    a.highlight = static_cast<uint8>(highlight);
    return 2;
}

// 0 when nothing changed, else 2.
inline int32 SetSelfIlluminated(VX9DrawAttributes& a, bool on) {
    const bool was = (a.flags & VX9DrawAttributes::kSelfIlluminated) != 0;
    if (was == on)
        return 0;
    if (on)
        a.flags |= VX9DrawAttributes::kSelfIlluminated;
    else
        a.flags &= ~VX9DrawAttributes::kSelfIlluminated;
    return 2;
}

} // namespace nY3D
