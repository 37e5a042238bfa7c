// The city view as other components see it: the global effect triggers. Absent (QP::spView3D
// null) until the city view exists; props waiting on a trigger then keep their trigger bit as it is.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIVX9Occupant;

inline constexpr uint32 kIVX9View3DWinIID = 0xFA47B3F9;
// Posted when a trigger is first asserted or last retracted: data word 1 the trigger id, data word
// 2 1 asserted, 0 retracted.
inline constexpr uint32 kVX9MsgEffectTrigger = 0xAA375FE8;

class cIVX9View3DWin : public cIKWUnknown {
public:
    virtual bool GetGlobalEffectTriggerState(uint32 triggerId) const = 0;
    // Whether the view filter in force includes the occupant.
    virtual bool IsOccupantInViewFilter(cIVX9Occupant* occupant) const { return false; }

protected:
    ~cIVX9View3DWin() = default;
};
