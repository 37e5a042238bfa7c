#include "city/simulator/vx9_limit_timer.h"

#include <cmath>

#include "os/clock.h"

cVX9LimitTimer cVX9LimitTimer::FromNow(double milliseconds) {
    const double cycles = milliseconds * sMillisecsToCyclesCoeff;
    cVX9LimitTimer timer;
    // Beyond 2^63 cycles the deadline is as good as unlimited.
    const uint64 add = !(cycles > 0.0) ? 0 : cycles >= 9.2e18 ? 0x7FFFFFFFFFFFFFFFull : uint64(cycles);
    timer.deadline = rdtsc() + add;
    return timer;
}

cVX9LimitTimer cVX9LimitTimer::Unlimited() {
    cVX9LimitTimer timer;
    timer.deadline = rdtsc() + 0x7FFFFFFFFFFFFFFFull;
    return timer;
}

bool cVX9DynamicLimitTimer::Passed() const {
    return static_cast<int64>(mDeadline - rdtsc()) < 0;
}

int32 cVX9DynamicLimitTimer::GetRemainingMilliseconds() const {
    const double ms = double(static_cast<int64>(mDeadline - rdtsc())) * cVX9LimitTimer::sCyclesToMillisecsCoeff;
    return ms >= 2147483647.0 ? 2147483647 : ms <= -2147483648.0 ? int32(-2147483647 - 1) : int32(ms);
}

cVX9DynamicLimitTimer::~cVX9DynamicLimitTimer() {
    const uint64 checks = mCount >> 10;
    tVX9TimerHistory& h = *mHistory;
    if (checks > 20) {
        if (++h.trend >= 16) {
            h.trend = 0;
            if (h.step > 1)
                h.step /= 2;
        }
    } else if (checks >= 1 && checks < 5) {
        if (--h.trend <= -4) {
            h.trend = 0;
            if (h.step < 1024)
                h.step *= 2;
        }
    }
}
