// How a model resource answers GetModelInstance: a new instance of the instance class, holding the
// model's frame (its meshes and materials), the frame's number and the model it came from. Every
// model resource makes its instances this way, so that they start alike.
#pragma once

#include <new>

#include "ground/types.h"

// The instance (one reference for the caller) of the model's frame through the interface `tFace`;
// false, *out null, when the model has no such frame or the heap is exhausted (the instance classes'
// operator new answers null, and the copy of the frame is refused whole). The model is taken as its
// own class, so that a final model's GetModelFrame is called directly.
template <class tInstance, class tModel, class tFace>
bool Y3DMakeFrameInstance(tModel* model, uint32 frame, tFace** out) {
    *out = nullptr;
    auto* instance = new tInstance();
    if (instance == nullptr)
        return false;
    instance->AddRef();
    // The frame's meshes and materials are copied into the instance: with no memory left for them
    // the instance is let go of and none is made, as with no memory for the instance itself.
    bool framed = false;
    try {
        framed = model->GetModelFrame(frame, &instance->ModelData());
    } catch (const std::bad_alloc&) {
    }
    if (!framed) {
        instance->Release();
        return false;
    }
    instance->SetCurrentFrame(static_cast<uint16>(frame));
    instance->SetModelResource(model);
    *out = instance;
    return true;
}
