#include "render/networks/vx9_network_model_source.h"

#include <algorithm>
#include <limits>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/math/y3d_bounding_box.h"
#include "model3d/math/y3d_transform.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "occupants/vx9_occupant_interface.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "persist/interfaces/kw_persist_resource_manager.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/networks/vx9_network_occupant_model_instance.h"

namespace {

// Where prebuilt models are kept when the key names no type and group of its own.
constexpr uint32 kNetworkModelType = 0x5AD0E817;
constexpr uint32 kNetworkModelGroup = 0xBADB57F1;

} // namespace

cVX9NetworkModelSource& VX9RendererNetworkModelSource() {
    static cVX9NetworkModelSource source;
    return source;
}

cIY3DResModel* cVX9NetworkModelSource::FindModel(const tVX9NetworkModelRequest& r) const {
    cIKWPersistResourceManager* rm = QP::spRM;
    if (r.occupant == nullptr || rm == nullptr)
        return nullptr;
    uint32 type = 0, group = 0;
    uint32 instance = r.instance;
    if (instance == 0)
        instance = cVX9ModelMakerUtility::GetModelInstanceID(r.occupant, r.zoom, r.rotation, r.pieceRotation,
                                                             !r.facing, &type, &group);
    if (instance == 0)
        return nullptr;
    void* model = nullptr;
    if (!rm->GetResource(cKWPersistResourceKey(type != 0 ? type : kNetworkModelType,
                                               group != 0 ? group : kNetworkModelGroup, instance),
                         kIY3DResModelIID, &model, 0, nullptr))
        return nullptr;
    return static_cast<cIY3DResModel*>(model);
}

cY3DTransform cVX9NetworkModelSource::Placement(const tVX9NetworkModelRequest& r) {
    cY3DMatrix3 turn(nY3D::kIdentity);
    turn.RotateY(r.angle);
    if (r.mirrored)
        for (int c = 0; c < 3; ++c)
            turn.m[0][c] = -turn.m[0][c];
    cY3DTransform placed;
    placed.SetOrientation(turn);
    placed.SetTranslation(cY3DVector3(r.translation[0], r.translation[1], r.translation[2]));
    return placed;
}

bool cVX9NetworkModelSource::MeasureModel(const tVX9NetworkModelRequest& r, float min[3], float max[3]) {
    cJNAutoRefCount<cIY3DResModel> model(FindModel(r));
    if (!model)
        return false;
    model->Release(); // FindModel's reference; `model` holds its own
    cY3DBoundingBox box;
    model->GetModelBounds(box);
    if (box.IsEmpty())
        return false;
    if (r.clip)
        box.min.y = std::max(box.min.y, std::min(r.clipBelow, box.max.y));
    nY3D::TransformBoundingBox(Placement(r), box);
    if (r.bend)
        box.min.y += std::min(r.bendDrop, 0.0f);
    for (int i = 0; i < 3; ++i) {
        min[i] = box.min[i];
        max[i] = box.max[i];
    }
    return true;
}

cIY3DModelInstance* cVX9NetworkModelSource::MakeModel(const tVX9NetworkModelRequest& r) {
    cJNAutoRefCount<cIY3DResModel> model(FindModel(r));
    if (!model)
        return nullptr;
    model->Release(); // FindModel's reference; `model` holds its own
    cJNAutoRefCount<cVX9NetworkOccupantModelInstance> made(new cVX9NetworkOccupantModelInstance);
    if (!made || !made->Init(model.get(), 0))
        return nullptr;
    made->SetTransform(Placement(r));

    if (r.bend) {
        if (r.light)
            made->Prelight();
        made->Deform(r.pieceRotation, r.mirrored, cY3DVector3(r.planeA[0], r.planeA[1], r.planeA[2]),
                     cY3DVector3(r.planeB[0], r.planeB[1], r.planeB[2]),
                     cY3DVector3(r.offset[0], r.offset[1], r.offset[2]), r.otherDiagonal);
        if (r.light)
            made->FlipAndLight(r.mirrored);
    } else {
        if (r.clip) {
            constexpr float kFar = std::numeric_limits<float>::max();
            const cY3DVector3 lo(-kFar, r.clipBelow, -kFar), hi(kFar, kFar, kFar);
            made->Clip(&lo, &hi, true);
        }
        if (r.light) {
            made->Prelight();
            made->FlipAndLight(r.mirrored);
        }
    }
    if (r.alpha != 255) {
        VX9DrawAttributes attributes = made->GetDrawAttributes();
        attributes.flags |= VX9DrawAttributes::kTranslucent;
        attributes.alpha = float(r.alpha) / 255.0f;
        made->SetDrawAttributes(attributes);
    }
    made->SetOwner(r.occupant);
    made->AddRef();
    return made.get();
}
