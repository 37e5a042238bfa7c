// The full model instance: one placed copy of a model resource, holding the meshes and materials
// of its current frame (as a mesh-and-material object), its transform, its model-space bounds
// (asked of the resource model on first use), draw attributes, owner and custom data.
//
// Instances are made by their resource model, which fills the lists with a frame and then records
// itself with SetModelResource; that also marks models drawn as transparent (blended, or additive
// with their depth writes switched off). World bounds are the model bounds carried through the
// transform; an instance without a resource model has no bounds (the empty box, in world space too).
#pragma once

#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/mesh/y3d_mesh_and_material.h"
#include "util/data/jn_fast_allocator.h"

class cY3DModelInstance : public cY3DMeshAndMaterial, public virtual cIY3DModelInstance {
public:
    cY3DModelInstance() = default;
    ~cY3DModelInstance() override;

    // 0x26A68449 gives the model-instance face; 0x26A68448 and 1 the mesh-and-material face.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return cY3DMeshAndMaterial::AddRef(); }
    uint32 Release() override { return cY3DMeshAndMaterial::Release(); }

    cIKWUnknown* GetOwner() const override { return mOwner; }
    void SetOwner(cIKWUnknown* owner) override;
    void* GetCustomData() const override { return mCustomData; }
    void SetCustomData(void* data) override { mCustomData = data; }
    void GetBounds(cY3DBoundingBox& box) const override;
    void GetWorldBounds(cY3DBoundingBox& box) const override;
    void GetTransform(cY3DTransform& t) const override { t = mTransform; }
    void SetTransform(const cY3DTransform& t) override { mTransform = t; }
    bool Pick(cVX9PickContext* context) override;
    bool Draw(VX9DrawContext* context, bool highlightPass) override;
    int32 GetProperties() const override { return mProperties; }
    void SetProperties(int32 properties) override { mProperties = static_cast<uint16>(properties); }
    VX9DrawAttributes GetDrawAttributes() const override { return mDrawAttributes; }
    void SetDrawAttributes(const VX9DrawAttributes& attributes) override { mDrawAttributes = attributes; }
    // The first word of the texture that the first material's first stage is bound to (the driver's
    // texture name); 0 without one.
    void GetSortValue(uint32& value) const override;
    cIY3DResModel* GetResModel() const override { return mResModel; }

    // Holds the model (a reference added, the old one released) and marks a transparent model.
    void SetModelResource(cIY3DResModel* model);
    // Asks the resource model for the model bounds; without one the bounds stay dirty.
    void RecalculateBounds() const;
    bool AreBoundsDirty() const { return mBoundsDirty; }

    // The model frame whose data the lists hold.
    uint16 GetCurrentFrame() const { return mCurrentFrame; }
    void SetCurrentFrame(uint16 frame) { mCurrentFrame = frame; }

    // Direct access for the owner of the instance.
    cY3DTransform& Transform() { return mTransform; }
    VX9DrawAttributes& DrawAttributes() { return mDrawAttributes; }

    JN_FAST_ALLOCATOR_OPERATORS(sModelInstanceAllocator)

protected:
    static cJNFastAllocator<cY3DModelInstance> sModelInstanceAllocator;

    // An additive first material (destination colour plus one) is drawn without depth writes and
    // with its texture unmodulated; true when the first material is additive.
    bool PrepareAdditiveMaterial();

    cIKWUnknown* mOwner = nullptr;       // one reference
    cIY3DResModel* mResModel = nullptr;  // one reference
    cY3DTransform mTransform;
    mutable cY3DBoundingBox mBounds;
    VX9DrawAttributes mDrawAttributes;
    void* mCustomData = nullptr;
    uint16 mCurrentFrame = 0;
    uint16 mProperties = kY3DModelPropertyOpaque;
    mutable bool mBoundsDirty = true;
};
