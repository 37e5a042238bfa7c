// A stopwatch with selectable units over the platform's monotonic clock, and the processor-cycle
// count with the ratios that turn cycles into time.
//
// The stopwatch keeps whole milliseconds in 64-bit integers: the time of earlier runs plus, while it
// runs, the time since the last start. Every unit is converted from that millisecond total, so a
// microseconds timer advances in steps of 1,000. Only Start, Stop, Restart and the GetElapsedTime
// forms read the clock.
#pragma once

#include "ground/types.h"

class cJNTimer {
public:
    enum Units : uint32 {
        kMicroseconds = 3,
        kMilliseconds = 4,
        kSeconds = 5,
        kMinutes = 6,
    };

    // Stopped, elapsed 0; also sets the cycle ratio from the platform's processor clock rate.
    explicit cJNTimer(Units units);
    ~cJNTimer() = default;

    Units GetUnits() const { return mUnits; }
    // Stores the units and resets the timer.
    void SetUnits(Units units);

    bool IsTimerRunning() const { return mRunning; }
    // The clock in whole milliseconds at the last start (0 before the first): a caller that checks a
    // restarted timer against a limit very often compares the clock with StartedAtMs() + limit.
    uint64 StartedAtMs() const { return mStartMs; }
    // Starts a run now; a timer that already runs loses the time since its previous start. The time
    // of earlier runs stays.
    void Start();
    // Adds the current run to the total and stops; nothing when stopped.
    void Stop();
    // Stopped, elapsed 0.
    void Reset();
    // Drops the earlier runs and starts.
    void Restart();

    // The elapsed time in the timer's units, truncated to 32 bits. The microseconds form multiplies
    // the low 32 bits of the millisecond total by 1,000 in 32-bit arithmetic, so it wraps after
    // 2^32 µs (about 71.6 minutes); use the 64-bit form for long runs. 0 for unknown units.
    uint32 GetElapsedTime() const;
    // The elapsed time in the timer's units; false (out untouched) for unknown units.
    bool GetElapsedTime(uint64& out) const;
    // The millisecond total in single precision, scaled to the units; false (out untouched) for
    // unknown units.
    bool GetElapsedTime(float& out) const;
    // Sets the time of earlier runs from a value in the timer's units (microseconds are cut to whole
    // milliseconds). A running timer goes on adding its current run. Unknown units: no change.
    void SetElapsedTime(uint64 t);
    // The same from a float; negative and not-a-number values count as 0, values too large for the
    // total as the largest total.
    void SetElapsedTime(float t);

    // Waits until n of this timer's units have passed. The thread sleeps the time still missing,
    // rounded up to whole milliseconds, and looks again; it never spins, so a wait below one
    // millisecond sleeps one millisecond.
    void Delay(uint32 n) const;

    // The processor-cycle count since system start-up. Nothing when out is null.
    static void GetTimerCycle(uint64* out);
    // Seconds per processor cycle; 0 until the first timer is constructed.
    static double GetSecondsToTimerCyclesRatio();
    // Milliseconds per processor cycle; 0 until the first timer is constructed.
    static double GetMillisecondsToCPUCyclesRatio();

private:
    uint64 TotalMilliseconds() const;

    // Nanoseconds per processor cycle, set by every constructor.
    static double sCyclesToNano;

    Units mUnits;
    bool mRunning = false;
    uint64 mStartMs = 0;       // the clock in milliseconds at the last start
    uint64 mAccumulatedMs = 0; // the earlier runs, or a value set directly
};
