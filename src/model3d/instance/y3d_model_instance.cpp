#include "model3d/instance/y3d_model_instance.h"

#include "framework/core/qp_pointers.h"
#include "model3d/instance/y3d_instance_renderer.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_res_model_interface.h"

cJNFastAllocator<cY3DModelInstance> cY3DModelInstance::sModelInstanceAllocator;

cY3DModelInstance::~cY3DModelInstance() {
    if (mResModel)
        mResModel->Release();
    if (mOwner)
        mOwner->Release();
}

bool cY3DModelInstance::QueryInterface(uint32 iid, void** out) {
    if (iid == kIY3DModelInstanceIID) {
        *out = static_cast<cIY3DModelInstance*>(this);
        AddRef();
        return true;
    }
    return cY3DMeshAndMaterial::QueryInterface(iid, out);
}

void cY3DModelInstance::SetOwner(cIKWUnknown* owner) {
    if (owner == mOwner)
        return;
    if (owner)
        owner->AddRef();
    cIKWUnknown* old = mOwner;
    mOwner = owner;
    if (old)
        old->Release();
}

void cY3DModelInstance::RecalculateBounds() const {
    if (!mResModel)
        return;
    mResModel->GetModelBounds(mBounds);
    mBoundsDirty = false;
}

void cY3DModelInstance::GetBounds(cY3DBoundingBox& box) const {
    if (mBoundsDirty)
        RecalculateBounds();
    box = mBounds;
}

void cY3DModelInstance::GetWorldBounds(cY3DBoundingBox& box) const {
    GetBounds(box);
    nY3D::TransformBoundingBox(mTransform, box);
}

bool cY3DModelInstance::Pick(cVX9PickContext* context) {
    cIY3DInstanceRenderer* renderer = Y3DGetInstanceRenderer();
    return renderer && renderer->ModelPick(context, this, this);
}

bool cY3DModelInstance::Draw(VX9DrawContext* context, bool highlightPass) {
    cIY3DInstanceRenderer* renderer = Y3DGetInstanceRenderer();
    if (!renderer)
        return false;
    renderer->RenderModelInstance(context, this, this, &mDrawAttributes, highlightPass);
    return true;
}

void cY3DModelInstance::GetSortValue(uint32& value) const {
    value = 0;
    if (mData.materials.empty())
        return;
    const cY3DTextureBinding* binding = mData.materials[0].stages[0].GetBinding();
    if (binding && QP::spTextureBindingFactory)
        value = QP::spTextureBindingFactory->GetBindingSortValue(binding);
}

void cY3DModelInstance::SetModelResource(cIY3DResModel* model) {
    if (model != mResModel) {
        if (model)
            model->AddRef();
        cIY3DResModel* old = mResModel;
        mResModel = model;
        if (old)
            old->Release();
    }
    if (mData.materials.empty())
        return;
    const auto transparent = static_cast<uint16>((mProperties & ~kY3DModelPropertyOpaque) |
                                                 kY3DModelPropertyTransparent);
    if (PrepareAdditiveMaterial()) {
        // Additive: drawn without depth writes, self-lit, and with its texture replacing the colour.
        mProperties = transparent;
        mDrawAttributes.flags |= VX9DrawAttributes::kTranslucent | VX9DrawAttributes::kSelfIlluminated |
                                 VX9DrawAttributes::kAdditive;
    } else if (mData.materials[0].renderFlags & kY3DMaterialBlending) {
        mProperties = transparent;
    }
}

bool cY3DModelInstance::PrepareAdditiveMaterial() {
    if (mData.materials.empty())
        return false;
    cY3DMaterial& m = mData.materials[0];
    if (m.blendSource != kGDBlendDstColor || m.blendDest != kGDBlendOne)
        return false;
    m.renderFlags = static_cast<uint16>(m.renderFlags & ~kY3DMaterialDepthWrites);
    m.stages[0].envMode = 0;
    return true;
}
