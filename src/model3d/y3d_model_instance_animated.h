// The animated face of a model instance (one model of an occupant's placeable object): a model
// whose frames a prop chooses from its state or advances on the animation tick. A model that does
// not answer this interface id through QueryInterface is not animated, and its prop leaves it as it
// is; while the model library is absent no placeable object holds any model at all.
#pragma once

#include "framework/object/kw_unknown.h"
#include "util/base/types.h"

inline constexpr uint32 kIY3DModelInstanceAnimatedIID = 0xA818EDD8;

class cY3DModelInstanceAnimated : public cIKWUnknown {
public:
    virtual void SetFrame(int32 frame) = 0;
    // Advances the animation by the elapsed time (milliseconds).
    virtual void DoAutoFrameUpdate(float elapsedMs) = 0;

protected:
    ~cY3DModelInstanceAnimated() = default;
};
