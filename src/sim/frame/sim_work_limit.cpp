#include "sim/frame/sim_work_limit.h"

#include <algorithm>

#include "city/simulator/vx9_limit_timer_calibrator.h"
#include "os/clock.h"

cVX9SimWorkLimit::cVX9SimWorkLimit(tVX9SimPacing& pacing, uint32 milliseconds)
    : mPacing(pacing),
      mDeadline(rdtsc() + uint64(double(milliseconds) * cVX9LimitTimer::sMillisecsToCyclesCoeff)) {}

cVX9SimWorkLimit::~cVX9SimWorkLimit() {
    const uint64 reads = mCounter / 1024;
    if (reads > 20 && ++mPacing.balance >= 16) {
        mPacing.balance = 0;
        mPacing.interval = std::max<uint32>(mPacing.interval / 2, 1);
    } else if (reads < 5 && --mPacing.balance <= -4) {
        mPacing.balance = 0;
        mPacing.interval = std::min<uint32>(mPacing.interval * 2, 1024);
    }
}

bool cVX9SimWorkLimit::Continue() {
    mCounter += mPacing.interval;
    if (mCounter % 1024 != 0)
        return true;
    return rdtsc() < mDeadline;
}
