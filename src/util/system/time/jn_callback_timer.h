// A timer that calls a plain function on the main thread, once or periodically.
//
// The timer sits in the platform's main-thread timer queue, which the frame loop services on every
// pass, so the function runs between frames on the main thread and needs no lock against the rest
// of it. The timer's operations are meant for the main thread too.
//
// A running timer may keep an object referenced (its target) so that the object outlives the timer's
// firings; the function does not receive it.
#pragma once

#include <cstdint>

#include "ground/types.h"

class cIKWUnknown;

class cJNCallbackTimer {
public:
    using IntegerCallback = void (*)(uint32);
    using PointerCallback = void (*)(void*);

    cJNCallbackTimer() = default;
    cJNCallbackTimer(const cJNCallbackTimer&) = delete;
    cJNCallbackTimer& operator=(const cJNCallbackTimer&) = delete;

    // Stops the timer and releases the target.
    virtual ~cJNCallbackTimer();
    // The resolution is kept and reported only; it does not change when the timer fires. A running
    // timer is restarted in its mode and keeps its target (see SetPeriod).
    virtual bool SetResolution(uint32 ms);
    virtual bool GetResolution(uint32& out) const;
    // The delay of a one-shot and the interval of a periodic timer. A running timer is stopped and
    // started again in the same mode with the new period, keeping its target.
    virtual bool SetPeriod(uint32 ms);
    virtual bool GetPeriod(uint32& out) const;
    // Starts the timer: the function runs every period (periodic) or once after the period
    // (one-shot). A non-zero `ms` becomes the period; 0 keeps the stored one. A given target gets one
    // reference for as long as the timer runs. False, with nothing referenced, when the timer already
    // runs, no function is set, or the platform will not take the timer.
    virtual bool StartPeriodic(uint32 ms, cIKWUnknown* target);
    virtual bool StartOneShot(uint32 ms, cIKWUnknown* target);
    // Removes the timer from the queue and releases the target; true in every case.
    virtual bool Stop();
    // True from a successful start until Stop, or until a one-shot has fired.
    virtual bool IsRunning() const { return mRunning; }
    // The function and the value passed to it. The integer and pointer forms share one slot: the
    // last one set is called.
    virtual bool SetCallbackFunction(IntegerCallback function, uint32 context);
    virtual bool SetCallbackFunction(PointerCallback function, void* context);
    // Timers are not shared on this platform; does nothing.
    virtual bool EnableSharedTimerUse(bool enable);

    // A millisecond clock of the system for timing by difference: the monotonic clock in
    // milliseconds, truncated to 32 bits (it wraps about every 49.7 days; subtract as unsigned).
    static uint32 GetCurrentSystemMillisecondTime();

private:
    bool Start(uint32 ms, cIKWUnknown* target, bool oneShot);
    // Stores a new resolution or period; a running timer restarts in its mode, keeping its target.
    void ChangeRunning(uint32& field, uint32 value);
    // Called from the platform's queue on the main thread.
    void Fire();

    IntegerCallback mIntegerFunction = nullptr;
    PointerCallback mPointerFunction = nullptr;
    uintptr_t mContext = 0;
    uint32 mResolution = 100;
    uint32 mPeriod = 1000;
    bool mRunning = false;
    bool mOneShot = false;
    uint64 mPlatformTimer = 0; // 0 when none is installed
    cIKWUnknown* mTarget = nullptr;
};
