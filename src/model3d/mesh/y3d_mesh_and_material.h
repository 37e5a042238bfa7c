// A list of meshes with the material each is drawn with: the data of one model frame
// (cY3DModelData, which the model resource fills) and the reference-counted object that carries it
// (cY3DMeshAndMaterial, interface 0x26A68448). Every model instance is one; the draw context walks
// the list mesh by mesh.
#pragma once

#include <vector>

#include "ground/kw_unknown.h"
#include "model3d/material/y3d_material.h"
#include "model3d/mesh/y3d_mesh.h"

inline constexpr uint32 kIY3DMeshAndMaterialIID = 0x26A68448;

// One mesh and one material per animated mesh of a model, for one frame.
struct cY3DModelData {
    std::vector<cY3DMesh> meshes;
    std::vector<cY3DMaterial> materials;
};

class cIY3DMeshAndMaterial : public cIKWUnknown {
public:
    virtual uint32 MeshCount() const = 0;
    // The i-th mesh or material; i below MeshCount (no range check).
    virtual const cY3DMesh& Mesh(uint32 i) const = 0;
    virtual cY3DMesh& Mesh(uint32 i) = 0;
    virtual const cY3DMaterial& Material(uint32 i) const = 0;
    virtual cY3DMaterial& Material(uint32 i) = 0;

protected:
    ~cIY3DMeshAndMaterial() = default;
};

class cY3DMeshAndMaterial : public cIY3DMeshAndMaterial {
public:
    cY3DMeshAndMaterial() = default;
    cY3DMeshAndMaterial(const cY3DMeshAndMaterial&) = delete;
    cY3DMeshAndMaterial& operator=(const cY3DMeshAndMaterial&) = delete;
    virtual ~cY3DMeshAndMaterial();

    // Ids 0x26A68448 and 1.
    bool QueryInterface(uint32 iid, void** out) override;
    uint32 AddRef() override { return ++mRefCount; }
    // Destroys the object when the count is below 2.
    uint32 Release() override;

    uint32 MeshCount() const override { return static_cast<uint32>(mData.meshes.size()); }
    const cY3DMesh& Mesh(uint32 i) const override { return mData.meshes[i]; }
    cY3DMesh& Mesh(uint32 i) override { return mData.meshes[i]; }
    const cY3DMaterial& Material(uint32 i) const override { return mData.materials[i]; }
    cY3DMaterial& Material(uint32 i) override { return mData.materials[i]; }

    cY3DModelData& ModelData() { return mData; }
    const cY3DModelData& ModelData() const { return mData; }

protected:
    cY3DModelData mData;
    uint32 mRefCount = 0;
};
