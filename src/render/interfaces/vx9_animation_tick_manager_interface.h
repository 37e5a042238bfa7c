// The animation tick manager: the framework service (nJNSysServ::tAnimationTickManager) that hands
// registered targets the animation tick once per painted frame of the city view. Targets register
// under a priority; priorities fall into four buckets (192 and above, 128 to 191, 64 to 127, below
// 64) that tick on every, every second, every fourth and every eighth frame, each receiving the time
// since its own last tick. While no manager is registered the lookup yields null and nothing ticks.
//
// The tick message carries the elapsed time in microseconds as data word 2 and the same time in
// milliseconds as a float (its bits) in data word 3; its object and first pointer are the manager.
#pragma once

#include "ground/kw_unknown.h"
#include "ground/types.h"

class cIKWMessageTarget2;

inline constexpr uint32 kVX9MessageAnimationTick = 0x86AD10EE;
inline constexpr uint32 kIVX9AnimationTickManagerIID = 0x86AD10ED;
// A priority that stands for whichever bucket holds the target, where an operation accepts it.
inline constexpr uint32 kVX9AnyTickPriority = 0xFFFFFFFF;

class cIVX9AnimationTickManager : public cIKWUnknown {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Registers a target at a priority. A target already in that priority's bucket is left alone;
    // during a tick the registration waits for the tick's end.
    virtual bool AddTickableObject(cIKWMessageTarget2* target, uint32 priority) = 0;
    // Unregisters a target from the priority's bucket, or from whichever bucket holds it when it is
    // not there (or the priority is kVX9AnyTickPriority). Unknown targets are no error.
    virtual bool RemoveTickableObject(cIKWMessageTarget2* target, uint32 priority) = 0;
    virtual bool FindTickableObject(cIKWMessageTarget2* target, uint32 priority) = 0;
    virtual void SetNewPriority(cIKWMessageTarget2* target, uint32 priority) = 0;
    // One tick: the time step handed out, in microseconds, or 0 when nothing ticked (paused, or
    // called from inside a tick).
    virtual uint32 DoAnimationTick() = 0;
    virtual uint32 GetCurrentTickTime() = 0;
    virtual void SetMinAndMaxTickTimeDeltas(uint32 minimum, uint32 maximum) = 0;
    // Pauses nest: true adds one, false takes one away; returns the new count.
    virtual int32 PauseAnimationSystem(bool pause) = 0;
    virtual bool IsAnimationSystemPaused() = 0;
    virtual void EnableAutoStep(bool on, uint32 intervalMicroseconds) = 0;
    virtual void SetStepTickTimeDelta(uint32 microseconds) = 0;
    // Unpaused: pauses. Paused: the next tick runs once with the step delta.
    virtual void StepAnimationSystem() = 0;

protected:
    ~cIVX9AnimationTickManager() = default;
};
