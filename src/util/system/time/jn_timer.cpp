#include "util/system/time/jn_timer.h"

#include <limits>

#include "os/clock.h"

double cJNTimer::sCyclesToNano = 0.0;

cJNTimer::cJNTimer(Units units) : mUnits(units) {
    sCyclesToNano = 1e9 / static_cast<double>(platform::ProcessorClockFrequencyHz());
}

void cJNTimer::SetUnits(Units units) {
    mUnits = units;
    Reset();
}

void cJNTimer::Start() {
    mStartMs = platform::MonotonicMilliseconds();
    mRunning = true;
}

void cJNTimer::Stop() {
    if (!mRunning)
        return;
    mAccumulatedMs += platform::MonotonicMilliseconds() - mStartMs;
    mStartMs = 0;
    mRunning = false;
}

void cJNTimer::Reset() {
    mRunning = false;
    mStartMs = 0;
    mAccumulatedMs = 0;
}

void cJNTimer::Restart() {
    mAccumulatedMs = 0;
    Start();
}

uint64 cJNTimer::TotalMilliseconds() const {
    if (!mRunning)
        return mAccumulatedMs;
    return mAccumulatedMs + (platform::MonotonicMilliseconds() - mStartMs);
}

uint32 cJNTimer::GetElapsedTime() const {
    switch (mUnits) {
    case kMicroseconds:
        return static_cast<uint32>(TotalMilliseconds()) * 1000u;
    case kMilliseconds:
        return static_cast<uint32>(TotalMilliseconds());
    case kSeconds:
        return static_cast<uint32>(TotalMilliseconds() / 1000u);
    case kMinutes:
        return static_cast<uint32>(TotalMilliseconds() / 60000u);
    }
    return 0;
}

bool cJNTimer::GetElapsedTime(uint64& out) const {
    switch (mUnits) {
    case kMicroseconds:
        out = TotalMilliseconds() * 1000u;
        return true;
    case kMilliseconds:
        out = TotalMilliseconds();
        return true;
    case kSeconds:
        out = TotalMilliseconds() / 1000u;
        return true;
    case kMinutes:
        out = TotalMilliseconds() / 60000u;
        return true;
    }
    return false;
}

bool cJNTimer::GetElapsedTime(float& out) const {
    switch (mUnits) {
    case kMicroseconds:
        out = static_cast<float>(TotalMilliseconds()) * 1000.0f;
        return true;
    case kMilliseconds:
        out = static_cast<float>(static_cast<double>(TotalMilliseconds()));
        return true;
    case kSeconds:
        out = static_cast<float>(TotalMilliseconds()) / 1000.0f;
        return true;
    case kMinutes:
        out = static_cast<float>(TotalMilliseconds()) / 60000.0f;
        return true;
    }
    return false;
}

void cJNTimer::SetElapsedTime(uint64 t) {
    switch (mUnits) {
    case kMicroseconds:
        mAccumulatedMs = t / 1000u;
        return;
    case kMilliseconds:
        mAccumulatedMs = t;
        return;
    case kSeconds:
        mAccumulatedMs = t * 1000u;
        return;
    case kMinutes:
        mAccumulatedMs = t * 60000u;
        return;
    }
}

void cJNTimer::SetElapsedTime(float t) {
    float ms = 0.0f;
    switch (mUnits) {
    case kMicroseconds:
        ms = t / 1000.0f;
        break;
    case kMilliseconds:
        ms = t;
        break;
    case kSeconds:
        ms = t * 1000.0f;
        break;
    case kMinutes:
        ms = t * 60000.0f;
        break;
    default:
        return;
    }
    // A float outside the range of the total has no integer value: clamp rather than convert.
    constexpr float kLimit = 18446744073709551616.0f; // 2^64
    if (!(ms > 0.0f))
        mAccumulatedMs = 0;
    else if (ms >= kLimit)
        mAccumulatedMs = std::numeric_limits<uint64>::max();
    else
        mAccumulatedMs = static_cast<uint64>(ms);
}

void cJNTimer::Delay(uint32 n) const {
    cJNTimer watch(mUnits);
    watch.Start();
    for (;;) {
        uint64 elapsed = 0;
        if (!watch.GetElapsedTime(elapsed) || elapsed >= n)
            return;
        const uint64 missing = n - elapsed;
        uint64 ms = 0;
        switch (mUnits) {
        case kMicroseconds:
            ms = (missing + 999u) / 1000u;
            break;
        case kMilliseconds:
            ms = missing;
            break;
        case kSeconds:
            ms = missing * 1000u;
            break;
        case kMinutes:
            ms = missing * 60000u;
            break;
        }
        if (ms == 0)
            ms = 1;
        if (ms > std::numeric_limits<uint32>::max())
            ms = std::numeric_limits<uint32>::max();
        MacTools::Sleep(static_cast<uint32>(ms));
    }
}

void cJNTimer::GetTimerCycle(uint64* out) {
    if (out)
        *out = rdtsc();
}

double cJNTimer::GetSecondsToTimerCyclesRatio() {
    return 1e-9 * sCyclesToNano;
}

double cJNTimer::GetMillisecondsToCPUCyclesRatio() {
    return 1e-6 * sCyclesToNano;
}
