// The abstract base of objects that keep their own geometry and implement the model instance
// themselves: network pieces, pylons, construction sites, foundations, retaining walls, cell
// textures and sprites. It keeps the owner (one reference), the custom data, a reference count, the
// properties and the draw attributes. The geometry is in world space: GetBounds answers the world
// bounds, the transform is always the identity and setting one does nothing. Such an object is
// never picked by triangles, and Draw answers true without drawing; derived classes that draw
// override it. GetWorldBounds and GetSortValue are the derived class's.
//
// Everything here is inline: the occupants derive from it without linking to the model library.
#pragma once

#include "model3d/interfaces/y3d_model_instance_interface.h"

class cY3DModelInstanceBasic : public virtual cIY3DModelInstance {
public:
    cY3DModelInstanceBasic() = default;
    cY3DModelInstanceBasic(const cY3DModelInstanceBasic&) = delete;
    cY3DModelInstanceBasic& operator=(const cY3DModelInstanceBasic&) = delete;
    virtual ~cY3DModelInstanceBasic() {
        if (mOwner)
            mOwner->Release();
    }

    // Ids 0x26A68449 and 1: the model-instance face.
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIY3DModelInstanceIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIY3DModelInstance*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the object when the count is below 2.
    uint32 Release() override {
        if (mRefCount < 2) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }

    cIKWUnknown* GetOwner() const override { return mOwner; }
    void SetOwner(cIKWUnknown* owner) override {
        if (owner == mOwner)
            return;
        // The new owner is stored before the old one is released: the old one may hold the last
        // reference to this instance, and releasing it may take the instance with it.
        if (owner)
            owner->AddRef();
        cIKWUnknown* old = mOwner;
        mOwner = owner;
        if (old)
            old->Release();
    }
    void* GetCustomData() const override { return mCustomData; }
    void SetCustomData(void* data) override { mCustomData = data; }
    void GetBounds(cY3DBoundingBox& box) const override { GetWorldBounds(box); }
    void GetTransform(cY3DTransform& t) const override { t.MakeIdentity(); }
    void SetTransform(const cY3DTransform&) override {}
    bool Pick(cVX9PickContext*) override { return false; }
    bool Draw(VX9DrawContext*, bool) override { return true; }
    int32 GetProperties() const override { return mProperties; }
    void SetProperties(int32 properties) override { mProperties = properties; }
    VX9DrawAttributes GetDrawAttributes() const override { return mDrawAttributes; }
    void SetDrawAttributes(const VX9DrawAttributes& attributes) override { mDrawAttributes = attributes; }
    cIY3DResModel* GetResModel() const override { return nullptr; }

protected:
    cIKWUnknown* mOwner = nullptr; // one reference
    void* mCustomData = nullptr;
    uint32 mRefCount = 0;
    int32 mProperties = kY3DModelPropertyOpaque;
    VX9DrawAttributes mDrawAttributes;
};
