// The building site's timetable: how many simulation days each phase of a site takes, and how far
// a phase has come after some animation time. 500 ms of animation stand for one day of progress,
// so the scaffold moves smoothly between the days on which the site changes stage.
//
// The first-phase, segment-growth and removal day counts are each at most 1 day; the days the
// building takes (0 counts as 10) go to filling the segments, at least one day each. A phase of 0
// days is complete at once: its fraction is 1, also at time 0.
//
// Animation time comes in microseconds and is kept to the microsecond, so that frames of a
// fraction of a millisecond more than a whole number add up instead of being lost.
#pragma once

#include "ground/types.h"

struct VX9ConstructionTuning;

struct VX9ConstructionDays {
    uint32 firstPhase = 0;
    uint32 segmentGrowth = 0;
    uint32 removal = 0;
    uint32 segmentFill = 0;
};

// The day counts of a site whose scaffold starts at `ground`, reaches the building's base at
// `baseHeight` and its top at `top`, with `segments` segments (at least 1) and `buildingDays` from
// the building's profile.
VX9ConstructionDays VX9ConstructionDayCounts(const VX9ConstructionTuning& tuning, float ground, float baseHeight,
                                             float top, uint32 segments, uint32 buildingDays);

// min(t / days, 1), and 1 for a phase of 0 days.
float VX9ConstructionFraction(float t, uint32 days);

// The animation clock: whole milliseconds since the last daily step (the stored value) and the
// microseconds not yet making up a millisecond.
struct VX9ConstructionClock {
    uint32 ms = 0;
    uint32 remainderUs = 0;

    void Reset() { ms = 0, remainderUs = 0; }
    void AddMicroseconds(uint32 us);
    // The time in days of progress (500 ms a day).
    float Days() const { return static_cast<float>(ms) * 0.002f; }
};
