#include "model3d/material/y3d_material.h"

#include "model3d/interfaces/y3d_texture_binding.h"

cY3DTexStageInfo::cY3DTexStageInfo(const cY3DTexStageInfo& other) {
    *this = other;
}

cY3DTexStageInfo& cY3DTexStageInfo::operator=(const cY3DTexStageInfo& other) {
    SetBinding(other.mBinding);
    textureId = other.textureId;
    wrapS = other.wrapS;
    wrapT = other.wrapT;
    magFilter = other.magFilter;
    minFilter = other.minFilter;
    envMode = other.envMode;
    coordSource = other.coordSource;
    flags = other.flags;
    scale = other.scale;
    return *this;
}

cY3DTexStageInfo::~cY3DTexStageInfo() {
    SetBinding(nullptr);
}

void cY3DTexStageInfo::SetBinding(cY3DTextureBinding* binding) {
    if (binding == mBinding)
        return;
    if (binding)
        binding->AddRef();
    cY3DTextureBinding* old = mBinding;
    mBinding = binding;
    if (old)
        old->Release();
}

cY3DMaterial::cY3DMaterial(const cY3DMaterial& other) {
    *this = other;
}

cY3DMaterial& cY3DMaterial::operator=(const cY3DMaterial& other) {
    valid = other.valid;
    renderFlags = other.renderFlags;
    depthFunc = other.depthFunc;
    alphaFunc = other.alphaFunc;
    alphaRef = other.alphaRef;
    blendSource = other.blendSource;
    blendDest = other.blendDest;
    stageCount = other.stageCount;
    for (uint32 i = 0; i < kMaxStages; ++i)
        stages[i] = other.stages[i];
    return *this;
}

uint32 cY3DMaterial::Release() {
    const uint32 before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 1) {
        delete this;
        return 0;
    }
    return before - 1;
}
