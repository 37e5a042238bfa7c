// A model of one frame for the prebuilt pieces' tests: a square of two indexed triangles in the
// position-texture layout, from y = -4 at x = -8 to y = 4 at x = 8 (z from -8 to 8), its blocks
// shared by every copy asked for.
#pragma once

#include <cstring>

#include "model3d/mesh/y3d_mesh_and_material.h"
#include "model3d/mesh/y3d_mesh_arrays.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "persist/resources/kw_persist_resource_base.h"

namespace rendernettest {

class SquareModel final : public cKWPersistResource, public cIY3DResModel {
public:
    SquareModel() {
        vertices = new cY3DVertexArray(kGDVertexFormatV3F_T2F, 20);
        vertices->AddRef();
        vertices->SetCount(4);
        const float v[4][5] = {{-8, -4, -8, 0, 0}, {-8, -4, 8, 0, 1}, {8, 4, 8, 1, 1}, {8, 4, -8, 1, 0}};
        std::memcpy(vertices->GetVertices(), v, sizeof(v));
        indices = new cY3DIndexArray;
        indices->AddRef();
        indices->Indices() = {0, 1, 2, 0, 2, 3};
        primitives = new cY3DPrimitiveArray;
        primitives->AddRef();
        primitives->Primitives() = {{kGDPrimTriangleList, 0, 6}};
    }
    ~SquareModel() override {
        vertices->Release();
        indices->Release();
        primitives->Release();
    }
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIY3DResModelIID) {
            *out = static_cast<cIY3DResModel*>(this);
            AddRef();
            return true;
        }
        return cKWPersistResource::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cKWPersistResource::AddRef(); }
    uint32 Release() override { return cKWPersistResource::Release(); }
    const cY3DAnimInfo* GetAnimInfo() const override { return &info; }
    bool GetModelInstance(uint32, cIY3DModelInstance** out) override { return *out = nullptr, false; }
    bool GetModelInstance(uint32, cIY3DModelInstanceAnimated** out) override { return *out = nullptr, false; }
    bool GetMeshAndMaterial(uint32, cIY3DMeshAndMaterial** out) override { return *out = nullptr, false; }
    void GetModelBounds(cY3DBoundingBox& box) override { box = cY3DBoundingBox(-8, -4, -8, 8, 4, 8); }
    bool GetModelFrame(uint32 frame, cY3DModelData* data) override {
        if (frame != 0)
            return false;
        data->meshes.resize(1);
        data->materials.resize(1);
        data->meshes[0].SetVertexArray(vertices);
        data->meshes[0].SetIndexArray(indices);
        data->meshes[0].SetPrimitiveArray(primitives);
        return true;
    }

    cY3DAnimInfo info;
    cY3DVertexArray* vertices;
    cY3DIndexArray* indices;
    cY3DPrimitiveArray* primitives;
};

} // namespace rendernettest
