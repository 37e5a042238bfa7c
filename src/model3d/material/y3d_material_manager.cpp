#include "model3d/material/y3d_material_manager.h"

#include <new>

#include "framework/object/game_class_ids.h"
#include "model3d/material/y3d_material.h"
#include "model3d/material/y3d_res_material.h"
#include "util/text/jn_string.h"

cY3DMaterialManager::cY3DMaterialManager() : cJNSystemService(kY3DMaterialManagerServiceID, kPriority) {}

bool cY3DMaterialManager::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DMaterialManagerIID) {
        *out = static_cast<cIY3DMaterialManager*>(this);
        AddRef();
        return true;
    }
    return cJNSystemService::QueryInterface(iid, out);
}

bool cY3DMaterialManager::CreateMaterial(const cY3DResMaterial& record, cY3DMaterial** out) {
    auto* m = new (std::nothrow) cY3DMaterial();
    if (!m) {
        *out = nullptr;
        return false;
    }
    m->renderFlags = static_cast<uint16>((record.renderFlags & 0xFFFF) | kY3DMaterialDepthWrites |
                                         kY3DMaterialColorWrites);
    m->depthFunc = record.depthFunc;
    m->alphaFunc = record.alphaFunc;
    m->alphaRef = static_cast<uint8>(record.alphaRef >> 8);
    m->blendSource = record.blendSource;
    m->blendDest = record.blendDest;
    // A record never holds more than two stages (the model reader refuses more).
    const uint32 stages = record.stageCount < cY3DMaterial::kMaxStages ? record.stageCount : cY3DMaterial::kMaxStages;
    m->stageCount = static_cast<uint8>(stages);
    for (uint32 i = 0; i < cY3DMaterial::kMaxStages; ++i) {
        cY3DTexStageInfo& stage = m->stages[i];
        if (i < stages) {
            const cY3DResTexInfo& from = record.stages[i];
            stage.textureId = from.textureId;
            stage.wrapS = from.wrapS;
            stage.wrapT = from.wrapT;
            stage.magFilter = from.magFilter;
            stage.minFilter = from.minFilter;
            stage.coordSource = kGDTexCoordSet0;
        } else {
            stage.envMode = cY3DTexStageInfo::kEnvModeUnused;
        }
    }
    m->valid = 1;
    m->AddRef();
    *out = m;
    return true;
}

bool cY3DMaterialManager::CreateMaterialVariant(cY3DMaterial*, uint32, cY3DMaterial** out) {
    if (out)
        *out = nullptr;
    return false;
}

bool cY3DMaterialManager::GetStatsString(cIKWString& text) {
    return text.FromChar("Nothing to report");
}

bool cY3DMaterialManager::CreateMaterialInstance(uint32, cY3DMaterialInstance** out) {
    if (out)
        *out = nullptr;
    return false;
}

bool cY3DMaterialManager::CreateMaterialInstance(const char*, cY3DMaterialInstance** out) {
    if (out)
        *out = nullptr;
    return false;
}

cIKWUnknown* KWCOM_CreatecY3DMaterialManager() {
    return static_cast<cIY3DMaterialManager*>(new cY3DMaterialManager());
}

uint32 KWCOM_cY3DMaterialManagerCLSID() {
    return kY3DMaterialManagerCLSID;
}
