#include "city/simulator/vx9_limit_timer_calibrator.h"

#include "os/clock.h"

cVX9LimitTimerCalibrator::cVX9LimitTimerCalibrator()
    : mEstimate(static_cast<float>(1000.0 / double(platform::ProcessorClockFrequencyHz()))),
      mCyclesPerMicrosecond(platform::ProcessorClockFrequencyHz() / 1000000u),
      mSecondCycles((1000000 + 1) * mCyclesPerMicrosecond) {}

void cVX9LimitTimerCalibrator::Tick() {
    Tick(rdtsc());
}

void cVX9LimitTimerCalibrator::Tick(uint64 cycles) {
    // Both counts come from the one monotonic clock (a cycle is a nanosecond of it): one reading.
    // The counts whose microsecond is at most a second past the last sample's (never before it)
    // take no sample.
    if (cycles - mSecondStartCycles < mSecondCycles)
        return;
    const uint64 microseconds = cycles / mCyclesPerMicrosecond;
    const uint64 deltaCycles = cycles - mLastCycles;
    const double deltaMs = double(microseconds - mLastTimerMicroseconds) / 1000.0;
    if (mLastTimerMicroseconds != 0 && deltaCycles > 0)
        mEstimate = static_cast<float>(0.9 * mEstimate + 0.1 * (deltaMs / double(deltaCycles)));
    mLastCycles = cycles;
    mLastTimerMicroseconds = microseconds;
    mSecondStartCycles = microseconds * mCyclesPerMicrosecond;
}
