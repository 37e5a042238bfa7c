// The city view's continuous scrolling: a direction in screen terms (0 to the right, pi / 2
// downward) and a speed, either constant or slowing to a stop, and the velocity the screen edges and
// the keyboard scroll directions ask for. The window steps it once a frame with the frame's time;
// the distance it hands back is what the camera control scrolls by. Main thread only.
#pragma once

#include "ground/types.h"

struct sVX9ScrollTuning {
    float stopFactor = 1.0f;
    bool relativeStop = false;
    float edgeSpeed = 0.2f;
    float keyboardSpeed = 0.2f;
};

class cVX9ViewScrolling {
public:
    // The longest frame a step takes: a stall does not make the camera jump.
    static constexpr float kMaxStepSeconds = 0.5f;
    static constexpr float kUnitsPerSpeedSecond = 25.0f;

    // Starts (or changes) a constant-speed scroll, or ends one.
    void Set(bool on, float angle, float speed);
    // A running scroll slows to a stop over the next frames.
    void Stop();
    // One frame of `seconds`: the distance to scroll along Angle() (0 when idle). A slowing scroll
    // loses its decrement each frame and ends once its speed reaches 0.
    float Step(float seconds);

    // The directions of the screen edges and the keyboard (-1, 0, +1 on each axis) and the zoom give
    // the velocity; both directions 0 stops a constant-speed scroll. With edge scrolling on, the
    // stored edge directions are taken once and cleared.
    void Recalculate(int32 zoom);
    void SetEdge(int32 x, int32 y) {
        mEdgeX = x;
        mEdgeY = y;
    }
    void SetKeyboard(int32 x, int32 y) {
        mKeyX = x;
        mKeyY = y;
    }
    int32 EdgeX() const { return mEdgeX; }
    int32 EdgeY() const { return mEdgeY; }
    void SetEdgeScrollingPreference(bool on) { mEdgePreference = on; }
    void SetTuning(const sVX9ScrollTuning& tuning) { mTuning = tuning; }
    const sVX9ScrollTuning& Tuning() const { return mTuning; }

    bool IsScrolling() const { return mScrolling; }
    bool IsSlowing() const { return mSlowing; }
    float Angle() const { return mAngle; }
    float Speed() const { return mSpeed; }

    // The angle of a direction (x, y), each -1, 0 or +1, not both 0.
    static float AngleOf(int32 x, int32 y);

private:
    sVX9ScrollTuning mTuning;
    bool mScrolling = false;
    bool mSlowing = false;
    float mAngle = 0.0f;
    float mSpeed = 0.0f;
    float mDecrement = 0.0f;
    bool mEdgePreference = true;
    int32 mEdgeX = 0, mEdgeY = 0, mKeyX = 0, mKeyY = 0;
};
