// The clock readings behind seeds taken "from the clock".
//
// Both generator classes seed themselves from the calendar time and the processor-time clock when
// asked for the seed 0xFFFFFFFF, and the fast generator reseeds its double state from the
// processor-time clock. They read both through this seam, so a test can make such seeds repeatable.
#pragma once

#include "ground/types.h"

// The seed value that asks a generator to seed itself from the clock.
inline constexpr uint32 kJNRandomSeedFromClock = 0xFFFFFFFFu;

struct sJNRandomClockSource {
    // Calendar time in seconds (the C library's time(0)), truncated to 32 bits.
    uint32 (*CalendarSeconds)();
    // The C library's processor-time clock (clock()), truncated to 32 bits.
    uint32 (*ProcessorTicks)();
};

// Replaces the clock readings; a null function in `source` keeps the system reading for that clock.
void JNSetRandomClockSource(const sJNRandomClockSource& source);
// Restores the system clocks.
void JNResetRandomClockSource();

uint32 JNRandomCalendarSeconds();
uint32 JNRandomProcessorTicks();
