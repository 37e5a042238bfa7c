// The animation tick manager: the framework service (nJNSysServ::tAnimationTickManager) that hands
// registered targets the animation tick once per frame, in priority order. While the renderer has
// not registered it the lookup yields null and nothing is ticked.
//
// The tick message carries the elapsed time in microseconds as data word 2 and the same time in
// milliseconds as a float (its bits) in data word 3.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

class cIKWMessageTarget2;

inline constexpr uint32 kVX9MsgAnimationTick = 0x86AD10EE;

class cIVX9AnimationTickManager : public cIKWUnknown {
public:
    // Registers a target at a priority; false when it cannot.
    virtual bool AddTickableObject(cIKWMessageTarget2* target, uint32 priority) = 0;
    virtual bool RemoveTickableObject(cIKWMessageTarget2* target, uint32 priority) = 0;

protected:
    ~cIVX9AnimationTickManager() = default;
};
