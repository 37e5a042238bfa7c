// The animated face of a model instance (one model of an occupant's placeable object): a model
// whose frames a prop chooses from its state or advances on the animation tick.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

inline constexpr uint32 kIY3DModelInstanceAnimatedIID = 0xA818EDD8;

class cIY3DModelInstanceAnimated : public cIKWUnknown {
public:
    virtual void SetFrame(int32 frame) = 0;
    // Advances the animation by the elapsed time (milliseconds).
    virtual void DoAutoFrameUpdate(float elapsedMs) = 0;

protected:
    ~cIY3DModelInstanceAnimated() = default;
};
