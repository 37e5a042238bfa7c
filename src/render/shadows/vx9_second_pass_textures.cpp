#include "render/shadows/vx9_second_pass_textures.h"

#include <functional>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "gdriver/interfaces/kw_gdriver_types.h"
#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/material/y3d_material.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "occupants/vx9_placeable_object.h"
#include "props/rules/vx9_render_properties.h"
#include "render/properties/vx9_render_property_ids.h"

namespace {

void ForEachMaterial(cIVX93DPlaceableObject* placeable, const std::function<void(cY3DMaterial&)>& visit) {
    if (!placeable)
        return;
    const uint32 count = placeable->GetModelCount();
    std::vector<cIKWUnknown*> models(count);
    const uint32 got = placeable->GetModels(models.data(), count);
    for (uint32 m = 0; m < got; ++m) {
        cJNAutoRefCount<cIY3DMeshAndMaterial> meshes;
        if (!models[m] || !models[m]->QueryInterface(kIY3DMeshAndMaterialIID, meshes.AsPPVoidParam()) || !meshes)
            continue;
        for (uint32 i = 0; i < meshes->MeshCount(); ++i)
            visit(meshes->Material(i));
    }
}

void SetSampling(cY3DTexStageInfo& stage, bool blendMode) {
    stage.wrapS = stage.wrapT = blendMode ? kGDTexClamp : kGDTexRepeat;
    stage.magFilter = stage.minFilter = blendMode ? kGDTexNearest : kGDTexLinear;
}

} // namespace

void ApplySecondPassTextureToModels(cIVX93DPlaceableObject* placeable, cY3DTextureBinding* texture,
                                    uint32 environmentMode, bool blendMode) {
    const float scale = QP::spRenderProperties ? QP::spRenderProperties->FloatValue(kRPSplatTextureScale) : 1.0f;
    ForEachMaterial(placeable, [&](cY3DMaterial& material) {
        material.stageCount = 2;
        cY3DTexStageInfo& stage = material.stages[1];
        stage.SetBinding(texture);
        stage.envMode = static_cast<uint8>(environmentMode);
        stage.flags = cY3DTexStageInfo::kFlagScale;
        stage.scale = scale;
        SetSampling(stage, blendMode);
    });
}

bool ApplySecondPassTextureSetToModels(cIVX93DPlaceableObject* placeable, uint32 instanceOffset,
                                       uint32 environmentMode, bool blendMode) {
    cIY3DTextureBindingFactory* factory = QP::spTextureBindingFactory;
    bool any = false;
    ForEachMaterial(placeable, [&](cY3DMaterial& material) {
        if (material.stageCount < 1 || !material.stages[0].GetBinding())
            return;
        material.stageCount = 1;
        material.stages[1].SetBinding(nullptr);
        cY3DTextureBindingInfo info;
        if (!factory || !factory->GetBindingInfo(material.stages[0].GetBinding(), &info) || info.instance == 0)
            return;
        cY3DTextureBinding* companion = nullptr;
        if (!factory->GetBinding(info.instance + instanceOffset, &companion) || !companion)
            return;
        material.stageCount = 2;
        cY3DTexStageInfo& stage = material.stages[1];
        stage.textureId = info.instance + instanceOffset;
        stage.SetBinding(companion);
        companion->Release(); // the stage holds its own reference
        stage.envMode = static_cast<uint8>(environmentMode);
        stage.coordSource = 0;
        stage.flags = 0;
        stage.scale = 1.0f;
        SetSampling(stage, blendMode);
        any = true;
    });
    return any;
}

bool ClearSecondPassTextures(cIVX93DPlaceableObject* placeable) {
    bool any = false;
    ForEachMaterial(placeable, [&](cY3DMaterial& material) {
        if (material.stageCount <= 1)
            return;
        material.stageCount = 1;
        material.stages[1].SetBinding(nullptr);
        any = true;
    });
    return any;
}

void RebindSecondPassTextures(cIVX93DPlaceableObject*) {}
