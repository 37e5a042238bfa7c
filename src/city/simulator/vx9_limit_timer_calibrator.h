// Keeps an estimate of milliseconds per processor cycle for loops that limit their work by counting
// processor cycles instead of reading the clock. A processor cycle is a nanosecond of the monotonic
// clock here, so the estimate settles at 1e-6; it is still measured, once a second, as the loops
// elsewhere expect.
#pragma once

#include "city/simulator/vx9_limit_timer.h"
#include "ground/types.h"

class cVX9LimitTimerCalibrator {
public:
    cVX9LimitTimerCalibrator();
    // Takes a sample when more than a second passed since the last one.
    void Tick();
    // The same with the processor-cycle count the caller has just read.
    void Tick(uint64 cycles);
    float GetMillisecondsPerCycle() const { return mEstimate; }

private:
    float mEstimate;
    // Processor cycles per microsecond of the timer.
    uint64 mCyclesPerMicrosecond;
    uint64 mLastCycles = 0;
    uint64 mLastTimerMicroseconds = 0;
    // The cycle counts that fall within a second of the last sample's microsecond: from
    // mSecondStartCycles on, mSecondCycles of them (a comparison in place of a division per tick).
    uint64 mSecondStartCycles = 0;
    uint64 mSecondCycles;
};
