#include "model3d/instance/y3d_animated_from_key.h"

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "model3d/sprites/y3d_model_instance_animated_sprite.h"
#include "persist/interfaces/kw_persist_resource_manager.h"

bool GetAnimatedModelFromResourceKey(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out) {
    switch (key.mType) {
    case kY3DResModelType:
        return GetMeshAnimFromResourceKey(key, out);
    case kY3DSpriteAnimType:
        return GetSpriteAnimFromResourceKey(key, out);
    default:
        *out = nullptr;
        return false;
    }
}

bool GetMeshAnimFromResourceKey(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out) {
    *out = nullptr;
    cJNAutoRefCount<cIY3DResModel> model;
    if (!QP::spRM || !QP::spRM->GetResource(key, kIY3DResModelIID, model.AsPPVoidParam(), 0, nullptr) || !model)
        return false;
    if (!model->GetModelInstance(0, out)) {
        *out = nullptr;
        return false;
    }
    return *out != nullptr;
}

bool GetSpriteAnimFromResourceKey(const cKWPersistResourceKey& key, cIY3DModelInstanceAnimated** out) {
    if (!Y3DMakeSpriteAnim(key, out)) {
        *out = nullptr;
        return false;
    }
    return true;
}
