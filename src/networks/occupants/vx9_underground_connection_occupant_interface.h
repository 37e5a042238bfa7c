// The piece that joins a water pipe or subway tunnel to the building it serves, as the renderer sees
// it: its models. Pipe connections (occupant type 0x2a183167) and subway connections (0x8a13918a)
// answer this face through QueryInterface; nothing answers it until the network occupants subsystem
// exists, and an occupant that does not answer it gets no connection model.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIY3DModelInstance;

inline constexpr uint32 kIVX9UndergroundConnectionOccupantIID = 0x8A139184;

class cIVX9UndergroundConnectionOccupant : public cIKWUnknown {
public:
    // The connection's models: at most `capacity` into `out`, one reference each, and their number in
    // `count` (a connection draws itself, so it hands out its own model).
    virtual void GetModelInstances(int32 zoom, int32 rotation, cIY3DModelInstance** out, int32 capacity,
                                   int32& count) = 0;
    // Connections look the same from every view.
    virtual bool HasViewDependentModel() const { return false; }

protected:
    ~cIVX9UndergroundConnectionOccupant() = default;
};
