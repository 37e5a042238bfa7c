// The time limit of the simulators' timed steps. A step asks Continue() once per unit of work; the
// processor cycle counter (rdtsc, which tests drive through the monotonic clock seam) is read only
// when the work counter reaches a multiple of 1024, the counter growing by the step's check
// interval. When the step stops, its pacing record adapts the interval so that the counter is read
// about 5 to 20 times a call: more than 20 reads in a row of calls halves it, fewer than 5 doubles
// it (within 1 to 1024). What the step computes does not depend on where the grant cuts it.
#pragma once

#include "ground/types.h"

struct tVX9SimPacing {
    uint32 interval = 1024;
    int32 balance = 0;
};

class cVX9SimWorkLimit {
public:
    // A limit of `milliseconds` from now for a step paced by `pacing`.
    cVX9SimWorkLimit(tVX9SimPacing& pacing, uint32 milliseconds);
    // Adapts the pacing record to this call.
    ~cVX9SimWorkLimit();
    cVX9SimWorkLimit(const cVX9SimWorkLimit&) = delete;
    cVX9SimWorkLimit& operator=(const cVX9SimWorkLimit&) = delete;

    // Counts one unit of work; false once the grant is used up.
    bool Continue();

private:
    tVX9SimPacing& mPacing;
    uint64 mDeadline;
    uint64 mCounter = 0;
};
