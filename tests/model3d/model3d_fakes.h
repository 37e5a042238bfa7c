// Stand-ins for what model instances meet that the model library does not hold yet: a resource model
// whose frames are small meshes (frame f's triangle at x = f), a texture-binding factory whose
// bindings sort by a word the test chooses, and a resource manager (the real one) that hands the
// resource model out by key.
#pragma once

#include <cstring>
#include <map>
#include <new>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "model3d/instance/y3d_frame_instance.h"
#include "model3d/instance/y3d_model_instance_animated.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "persist/resources/kw_persist_resource_base.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"

namespace model3dtest {

class FakeResModel final : public cKWPersistResource, public cIY3DResModel {
public:
    explicit FakeResModel(uint16 frames, uint16 frameRate = 0) {
        info.frameCount = frames;
        info.frameRate = frameRate;
        info.meshCount = 1;
        material.valid = 1;
        material.renderFlags = 0x182;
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
    bool GetModelInstance(uint32 frame, cIY3DModelInstance** out) override {
        return Y3DMakeFrameInstance<cY3DModelInstance>(this, frame, out);
    }
    bool GetModelInstance(uint32 frame, cIY3DModelInstanceAnimated** out) override {
        return Y3DMakeFrameInstance<cY3DModelInstanceAnimated>(this, frame, out);
    }
    bool GetMeshAndMaterial(uint32, cIY3DMeshAndMaterial** out) override {
        *out = nullptr;
        return false;
    }
    void GetModelBounds(cY3DBoundingBox& box) override {
        ++boundsAsked;
        box = bounds;
    }
    bool GetModelFrame(uint32 frame, cY3DModelData* data) override {
        ++framesAsked;
        if (frame >= info.frameCount)
            return false;
        data->meshes.resize(1);
        data->materials.resize(1);
        cY3DMesh& mesh = data->meshes[0];
        auto* v = new cY3DVertexArray(kGDVertexFormatV3F, 12);
        v->SetCount(3);
        const float p[9] = {float(frame), 0, 0, float(frame), 1, 0, float(frame), 0, 1};
        std::memcpy(v->GetVertices(), p, sizeof(p));
        mesh.SetVertexArray(v);
        data->materials[0] = material;
        return true;
    }

    // The x of the current frame's mesh: which frame an instance holds.
    static float FrameShown(cY3DMeshAndMaterial& m) {
        float x;
        std::memcpy(&x, m.Mesh(0).GetVertexArray()->GetVertices(), sizeof(x));
        return x;
    }

    cY3DAnimInfo info;
    cY3DMaterial material;
    cY3DBoundingBox bounds{-1, 0, -2, 1, 3, 2};
    int boundsAsked = 0;
    int framesAsked = 0;
};

// Texture bindings whose sort value is a word the test gives.
class FakeBinding final : public cY3DTextureBinding {
public:
    explicit FakeBinding(uint32 word_) : word(word_) {}
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 word;
    uint32 refs = 0;
};

class FakeBindingFactory final : public cIY3DTextureBindingFactory {
public:
    FakeBindingFactory() { QP::spTextureBindingFactory = this; }
    ~FakeBindingFactory() { QP::spTextureBindingFactory = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding**) override { return false; }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const override {
        return static_cast<const FakeBinding*>(binding)->word;
    }
};

// The real resource manager with resources registered under their keys, as QP::spRM.
class ResourceManagerScope {
public:
    ResourceManagerScope() : rm(new cKWPersistResourceManager) { QP::spRM = rm.get(); }
    ~ResourceManagerScope() { QP::spRM = nullptr; }
    void Add(const cKWPersistResourceKey& key, FakeResModel* model) {
        model->SetKey(key);
        rm->RegisterResource(static_cast<cIKWPersistResource*>(model));
    }
    cJNAutoRefCount<cKWPersistResourceManager> rm;
};

} // namespace model3dtest
