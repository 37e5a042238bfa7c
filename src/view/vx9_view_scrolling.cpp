// Scroll state, its per-frame step and the velocity of the edges and keys.
#include "view/vx9_view_scrolling.h"

#include <cmath>

void cVX9ViewScrolling::Set(bool on, float angle, float speed) {
    mScrolling = on;
    mAngle = angle;
    mSpeed = speed;
    mSlowing = false;
}

void cVX9ViewScrolling::Stop() {
    if (!mScrolling)
        return;
    mSlowing = true;
    mDecrement = mTuning.relativeStop ? mTuning.stopFactor * mSpeed : mTuning.stopFactor;
    // A decrement of nothing (a tuning of 0, or a scroll at no speed) would never end the scroll.
    if (!(mDecrement > 0.0f)) {
        mScrolling = false;
        mSlowing = false;
    }
}

float cVX9ViewScrolling::Step(float seconds) {
    if (!mScrolling)
        return 0.0f;
    const float dt = std::isfinite(seconds) ? std::fmin(std::fmax(seconds, 0.0f), kMaxStepSeconds) : 0.0f;
    const float distance = mSpeed * dt * kUnitsPerSpeedSecond;
    if (mSlowing) {
        mSpeed -= mDecrement;
        if (mSpeed <= 0.0f) {
            mSpeed = 0.0f;
            mScrolling = false;
            mSlowing = false;
        }
    }
    return distance;
}

float cVX9ViewScrolling::AngleOf(int32 x, int32 y) {
    constexpr float kPi = 3.14159274f;
    static constexpr float kAngles[3][3] = {
        {5.0f * kPi / 4.0f, 3.0f * kPi / 2.0f, 7.0f * kPi / 4.0f},
        {kPi, 0.0f, 0.0f},
        {3.0f * kPi / 4.0f, kPi / 2.0f, kPi / 4.0f},
    };
    const int32 cx = x < 0 ? 0 : x > 0 ? 2 : 1, cy = y < 0 ? 0 : y > 0 ? 2 : 1;
    return kAngles[cy][cx];
}

void cVX9ViewScrolling::Recalculate(int32 zoom) {
    int32 x = mEdgeX, y = mEdgeY;
    if (mEdgePreference)
        mEdgeX = mEdgeY = 0;
    if (mKeyX != 0)
        x = mKeyX;
    if (mKeyY != 0)
        y = mKeyY;
    if (x == 0 && y == 0) {
        if (!mSlowing)
            Stop();
        return;
    }
    const bool keyboard = mKeyX != 0 || mKeyY != 0;
    const float speed = (keyboard ? mTuning.keyboardSpeed : mTuning.edgeSpeed) * std::pow(1.2f, float(zoom));
    Set(true, AngleOf(x, y), speed);
}
