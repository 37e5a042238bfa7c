// The game's one limit timer, for simulation loops that must stop when a slice of time is used up
// and carry on at their next call. cVX9LimitTimer is a deadline on the processor's time base
// (rdtsc); cVX9DynamicLimitTimer counts a loop's work items and reads the time base only when its
// counter, growing by the loop's check interval per item, reaches a multiple of 1024. Each loop
// keeps a history (a static of its own) that learns how often to look: after 16 slices in a row
// with more than 20 clock reads the interval halves, after 4 with 1 to 4 reads it doubles, within
// 1 to 1024; a slice with no read changes nothing. Tests drive the time base through the monotonic
// clock seam of os/clock.h.
#pragma once

#include "ground/types.h"

struct cVX9LimitTimer {
    // Milliseconds per cycle of the time base and back, calibrated by the scheduler.
    static inline double sCyclesToMillisecsCoeff = 1e-6;
    static inline double sMillisecsToCyclesCoeff = 1e6;

    // A deadline `milliseconds` from now (negative or not a number: now).
    static cVX9LimitTimer FromNow(double milliseconds);
    // A deadline that is never reached in practice.
    static cVX9LimitTimer Unlimited();

    uint64 deadline = 0;
};

// What a loop has learnt: its check interval (a power of two, 1 to 1024) and its trend.
struct tVX9TimerHistory {
    uint32 step = 1024;
    int32 trend = 0;
};

class cVX9DynamicLimitTimer {
public:
    cVX9DynamicLimitTimer(const cVX9LimitTimer& limit, tVX9TimerHistory& history)
        : mDeadline(limit.deadline), mStep(history.step), mHistory(&history) {}
    // Adapts the history to this slice; the loop lets it go on every way out.
    ~cVX9DynamicLimitTimer();
    cVX9DynamicLimitTimer(const cVX9DynamicLimitTimer&) = delete;
    cVX9DynamicLimitTimer& operator=(const cVX9DynamicLimitTimer&) = delete;

    // Asked before each work item: true once the deadline has passed (and from then on).
    bool IsExpired() {
        mCount += mStep;
        if ((mCount & 1023) == 0 && !mExpired)
            mExpired = Passed();
        return mExpired;
    }
    // What is left of the slice in milliseconds (negative once it is past).
    int32 GetRemainingMilliseconds() const;
    // The clock reads the slice has made so far.
    uint64 GetClockReads() const { return mCount >> 10; }

private:
    bool Passed() const;

    uint64 mDeadline;
    uint64 mCount = 0;
    uint32 mStep;
    bool mExpired = false;
    tVX9TimerHistory* mHistory;
};
