// A power pole as the surface water and the renderer see it: the city cell it stands in, whether it
// is only the placement preview, and its models. Power poles (occupant type 0x2890d4de) answer this
// face through QueryInterface; nothing answers it until the network occupants subsystem exists.
#pragma once

#include "ground/kw_unknown.h"
#include "occupants/filters/vx9_occupant_filter.h" // kVX9OccupantTypePowerPole
#include "ground/types.h"

class cIY3DModelInstance;

inline constexpr uint32 kIVX9PowerPoleOccupantIID = 0xA8C86142;

class cIVX9PowerPoleOccupant : public cIKWUnknown {
public:
    virtual void GetCell(int32& x, int32& z) const = 0;
    virtual bool IsPreview() const = 0;
    // The pole's models: at most `capacity` into `out`, one reference each, and their number in
    // `count` (a pole draws itself, so it hands out its own model). None from a pole without any.
    virtual void GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out, int32 capacity,
                                   int32& count) {
        count = 0;
    }

protected:
    ~cIVX9PowerPoleOccupant() = default;
};
