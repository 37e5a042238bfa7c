#include "model3d/mesh/y3d_mesh_and_material.h"

cY3DMeshAndMaterial::~cY3DMeshAndMaterial() {
    // The materials first, then the meshes.
    mData.materials.clear();
    mData.meshes.clear();
}

bool cY3DMeshAndMaterial::QueryInterface(uint32 iid, void** out) {
    if (iid != kIY3DMeshAndMaterialIID && iid != kIKWUnknownIID)
        return false;
    *out = static_cast<cIY3DMeshAndMaterial*>(this);
    AddRef();
    return true;
}

uint32 cY3DMeshAndMaterial::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}
