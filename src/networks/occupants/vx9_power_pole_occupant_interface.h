// A power pole as the surface water sees it: the city cell it stands in, and whether it is only the
// placement preview. Power poles (occupant type 0x2890d4de) answer this face through QueryInterface;
// nothing answers it until the network occupants subsystem exists.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

inline constexpr uint32 kIVX9PowerPoleOccupantIID = 0xA8C86142;
inline constexpr uint32 kVX9OccupantTypePowerPole = 0x2890D4DE;

class cIVX9PowerPoleOccupant : public cIKWUnknown {
public:
    virtual void GetCell(int32& x, int32& z) const = 0;
    virtual bool IsPreview() const = 0;

protected:
    ~cIVX9PowerPoleOccupant() = default;
};
