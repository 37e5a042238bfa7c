// A recording city renderer and texture binding factory for the drawing tests of occupants.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_renderer_interface.h"

namespace occtest {

// The city renderer as the occupants that draw themselves see it: the textures it knows (the
// shared group's by instance, any other by its key's instance), and every triangle call with its
// texture and vertices.
class RecordingRenderer final : public cIVX93DRender, public cIY3DTextureBindingFactory {
public:
    struct Binding final : cY3DTextureBinding {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return ++refs; }
        uint32 Release() override { return --refs; }
        uint32 key = 0;
        uint32 refs = 0;
    };
    struct Call {
        uint32 key;
        std::vector<VX9ColouredVertex> vertices;
        uint32 indices;
    };
    void Know(uint32 key) { bindings[key].key = key; }
    void KnowScaffold() {
        for (uint32 id : {0x696F1000u, 0x696F2000u, 0x696F3000u, 0x696F4000u, 0x696F5000u})
            for (uint32 z = 0; z < 5; ++z)
                Know(id + z);
    }
    std::vector<uint32> Keys() const {
        std::vector<uint32> out;
        for (const Call& c : calls)
            out.push_back(c.key);
        return out;
    }
    uint32 Held() const {
        uint32 n = 0;
        for (const auto& [k, b] : bindings)
            n += b.refs;
        return n;
    }

    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsModelInserted(cIKWUnknown*) const override { return false; }
    bool InsertModel(cIKWUnknown*) override { return false; }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    int32 GetZoom() const override { return zoom; }
    void ForceFullRedraw() override {}
    bool PackRenderState(const int32*, uint64& packed) override { return packed = 1, true; }
    bool PackRenderState(const int32*, float, uint64& packed) override { return packed = 1, true; }
    int32 GetZoomLevel(const VX9DrawContext*) override { return zoom; }
    int32 GetRotationLevel(const VX9DrawContext*) override { return rotation; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
    bool DrawTriangles(VX9DrawContext*, cY3DTextureBinding* binding, const VX9ColouredVertex* vertices, uint32 count,
                       const uint16* indices, uint32 indexCount, uint32) override {
        for (uint32 i = 0; i < indexCount; ++i)
            EXPECT_LT(indices[i], count);
        calls.push_back({static_cast<Binding*>(binding)->key, std::vector<VX9ColouredVertex>(vertices, vertices + count),
                         indexCount});
        return true;
    }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        return GetBinding(key.mInstance, out);
    }
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override {
        asked.push_back(instance);
        *out = nullptr;
        auto it = bindings.find(instance);
        if (it == bindings.end())
            return false;
        it->second.AddRef();
        *out = &it->second;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo* out) const override { return *out = {}, true; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->key;
    }

    int32 zoom = 2, rotation = 0;
    std::map<uint32, Binding> bindings;
    std::vector<uint32> asked;
    std::vector<Call> calls;
};

} // namespace occtest
