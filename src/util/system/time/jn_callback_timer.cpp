#include "util/system/time/jn_callback_timer.h"

#include "ground/kw_unknown.h"
#include "os/clock.h"
#include "os/main_thread_timers.h"

cJNCallbackTimer::~cJNCallbackTimer() {
    Stop();
    if (mTarget) {
        cIKWUnknown* target = mTarget;
        mTarget = nullptr;
        target->Release();
    }
    mIntegerFunction = nullptr;
    mPointerFunction = nullptr;
    mContext = 0;
}

bool cJNCallbackTimer::SetResolution(uint32 ms) {
    ChangeRunning(mResolution, ms);
    return true;
}

bool cJNCallbackTimer::GetResolution(uint32& out) const {
    out = mResolution;
    return true;
}

bool cJNCallbackTimer::SetPeriod(uint32 ms) {
    ChangeRunning(mPeriod, ms);
    return true;
}

bool cJNCallbackTimer::GetPeriod(uint32& out) const {
    out = mPeriod;
    return true;
}

void cJNCallbackTimer::ChangeRunning(uint32& field, uint32 value) {
    // The restart below stops the timer, which gives up its target: hold the target meanwhile and
    // hand the reference back to the restarted timer.
    cIKWUnknown* held = mTarget;
    if (held)
        held->AddRef();
    field = value;
    if (mRunning) {
        const bool oneShot = mOneShot;
        Stop();
        if (Start(0, nullptr, oneShot)) {
            mTarget = held;
            return;
        }
    }
    if (held)
        held->Release();
}

bool cJNCallbackTimer::StartPeriodic(uint32 ms, cIKWUnknown* target) {
    return Start(ms, target, false);
}

bool cJNCallbackTimer::StartOneShot(uint32 ms, cIKWUnknown* target) {
    return Start(ms, target, true);
}

bool cJNCallbackTimer::Start(uint32 ms, cIKWUnknown* target, bool oneShot) {
    if (mRunning || (!mIntegerFunction && !mPointerFunction))
        return false;
    if (ms != 0)
        mPeriod = ms;
    // A one-shot that has fired leaves its spent entry until Stop; a new start replaces it.
    if (mPlatformTimer != 0) {
        platform::RemoveMainThreadTimer(mPlatformTimer);
        mPlatformTimer = 0;
    }
    if (target) {
        target->AddRef();
        mTarget = target;
    }
    mRunning = true;
    mOneShot = oneShot;

    // The platform queue takes an interval of 0 as "once"; a periodic timer with a period of 0
    // fires on every pass of the frame loop instead.
    const uint32 interval = oneShot ? 0 : (mPeriod != 0 ? mPeriod : 1);
    platform::TimerId id = 0;
    try {
        id = platform::AddMainThreadTimer(mPeriod, interval, [this] { Fire(); });
    } catch (...) {
        id = 0;
    }
    if (id == 0) {
        mRunning = false;
        mOneShot = false;
        if (target) {
            mTarget = nullptr;
            target->Release();
        }
        return false;
    }
    mPlatformTimer = id;
    return true;
}

void cJNCallbackTimer::Fire() {
    cIKWUnknown* const target = mTarget;
    const bool oneShot = mOneShot;
    const IntegerCallback integerFunction = mIntegerFunction;
    const PointerCallback pointerFunction = mPointerFunction;
    const uintptr_t context = mContext;
    // The target stays alive for the call even when the function stops or destroys this timer.
    if (target)
        target->AddRef();
    if (oneShot) {
        if (mTarget) {
            mTarget->Release();
            mTarget = nullptr;
        }
        mRunning = false;
        mOneShot = false;
    }
    try {
        if (integerFunction)
            integerFunction(static_cast<uint32>(context));
        else if (pointerFunction)
            pointerFunction(reinterpret_cast<void*>(context));
    } catch (...) {
        // A failing callback must not take the frame loop down with it.
    }
    // This object may be gone by now: only locals from here on.
    if (target)
        target->Release();
}

bool cJNCallbackTimer::Stop() {
    if (mPlatformTimer == 0)
        return true;
    cIKWUnknown* const target = mTarget;
    mTarget = nullptr;
    mRunning = false;
    mOneShot = false;
    platform::RemoveMainThreadTimer(mPlatformTimer);
    mPlatformTimer = 0;
    // Last, since giving up the reference may destroy the object that owns this timer.
    if (target)
        target->Release();
    return true;
}

bool cJNCallbackTimer::SetCallbackFunction(IntegerCallback function, uint32 context) {
    mIntegerFunction = function;
    mPointerFunction = nullptr;
    mContext = context;
    return true;
}

bool cJNCallbackTimer::SetCallbackFunction(PointerCallback function, void* context) {
    mPointerFunction = function;
    mIntegerFunction = nullptr;
    mContext = reinterpret_cast<uintptr_t>(context);
    return true;
}

bool cJNCallbackTimer::EnableSharedTimerUse(bool) {
    return true;
}

uint32 cJNCallbackTimer::GetCurrentSystemMillisecondTime() {
    return static_cast<uint32>(platform::MonotonicMilliseconds());
}
