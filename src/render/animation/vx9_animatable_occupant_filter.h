// The occupants whose models can animate: those whose model class is one of the two animated
// classes (0xEA123BE1, 0xAA123BF9) and that are not told never to animate (property 0x4A70D491);
// the visible ones among them carry occupant flag 4 besides.
//
// Which classes an occupant's models can have is the model maker's knowledge: it installs its test
// when it starts. Until then no occupant counts as animatable.
#pragma once

#include "ground/types.h"
#include "occupants/filters/vx9_occupant_filter.h"

inline constexpr uint32 kVX9ModelClassAnimated = 0xEA123BE1;
inline constexpr uint32 kVX9ModelClassAnimatedAlt = 0xAA123BF9;
inline constexpr uint32 kVX9PropertyNeverAnimate = 0x4A70D491;

// True when one of the `count` classes is a model class the occupant can have.
using tVX9ModelClassTest = bool (*)(cIVX9Occupant* occupant, const uint32* classes, uint32 count);
void VX9SetModelClassTest(tVX9ModelClassTest test);
tVX9ModelClassTest VX9GetModelClassTest();

class cVX9AnimatableOccupantFilter : public cVX9OccupantFilter {
public:
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
};

class cVX9VisibleAnimatableOccupantFilter final : public cVX9AnimatableOccupantFilter {
public:
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override;
};
