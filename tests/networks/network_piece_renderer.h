// A city renderer and texture factory for the pieces' drawing tests: the factory knows the
// network textures it is given and counts every request; the renderer records each triangle call
// (the texture's key, the indices, the wrap mode, the corners as they were, the state set) and the
// shades. Installed while alive; the pieces' shared textures are let go when it goes.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "networks/pieces/vx9_network_occupant.h"
#include "networks/pieces/vx9_network_piece_textures.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/interfaces/vx9_renderer_interface.h"

namespace nettest {

class PieceRenderer final : public cIVX93DRender, public cIY3DTextureBindingFactory {
public:
    struct Binding final : cY3DTextureBinding {
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return ++refs; }
        uint32 Release() override { return --refs; }
        uint32 key = 0;
        uint32 refs = 0;
    };
    struct Call {
        uint32 key = 0;
        std::vector<uint16> indices;
        uint32 wrap = 0;
        std::vector<VX9ColouredVertex> vertices;
        uint64 state = 0;
        bool selfLit = false;
    };

    explicit PieceRenderer(std::set<uint32> keys = {}) {
        for (uint32 k : keys)
            Know(k);
        QP::spRenderer = this;
        QP::spTextureBindingFactory = this;
    }
    ~PieceRenderer() {
        cVX9NetworkOccupant::ReleaseTextures();
        cVX9NetworkOccupant::ChangeZoomLevel(5);
        QP::spRenderer = nullptr;
        QP::spTextureBindingFactory = nullptr;
    }
    PieceRenderer(const PieceRenderer&) = delete;
    PieceRenderer& operator=(const PieceRenderer&) = delete;

    void Know(uint32 key) { bindings[key].key = key; }
    // The references the pieces' cache holds on all bindings.
    uint32 Held() const {
        uint32 n = 0;
        for (const auto& [k, b] : bindings)
            n += b.refs;
        return n;
    }
    std::vector<uint32> Keys() const {
        std::vector<uint32> out;
        for (const Call& c : calls)
            out.push_back(c.key);
        return out;
    }

    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }

    // ---- Renderer ----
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
    bool PackRenderState(const int32 a[14], uint64& packed) override { return PackRenderState(a, 0.0f, packed); }
    int32 GetZoomLevel(const VX9DrawContext*) override { return zoom; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
    // A state is told by its depth function, blending and alpha reference.
    bool PackRenderState(const int32 a[14], float reference, uint64& packed) override {
        packed = (uint64(uint32(a[7])) << 40) | (uint64(uint32(a[4])) << 32) | uint64(uint32(int32(reference * 100.0f)));
        return true;
    }
    void SetRenderState(VX9DrawContext*, uint64 packed) override { state = packed; }
    void SetSelfLitShade(VX9DrawContext*, const float colour[3]) override {
        selfLit = true;
        shade[0] = colour[0], shade[1] = colour[1], shade[2] = colour[2];
    }
    void ResetShade(VX9DrawContext*) override { selfLit = false, ++resets; }
    bool DrawTriangles(VX9DrawContext*, cY3DTextureBinding* binding, const VX9ColouredVertex* vertices,
                       uint32 vertexCount, const uint16* indices, uint32 indexCount, uint32 wrap) override {
        Call c;
        c.key = static_cast<Binding*>(binding)->key;
        c.indices.assign(indices, indices + indexCount);
        c.wrap = wrap;
        c.vertices.assign(vertices, vertices + vertexCount);
        c.state = state;
        c.selfLit = selfLit;
        calls.push_back(c);
        return true;
    }
    bool PickBox(cVX9PickContext*, const float min[3], const float max[3]) override {
        for (int i = 0; i < 3; ++i)
            pickMin[i] = min[i], pickMax[i] = max[i];
        return true;
    }

    // ---- Texture factory ----
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        asked.push_back(key.mInstance);
        *out = nullptr;
        if (key.mType != kVX9NetworkTextureType || key.mGroup != kVX9NetworkTextureGroup)
            return false;
        auto it = bindings.find(key.mInstance);
        if (it == bindings.end())
            return false;
        it->second.AddRef();
        *out = &it->second;
        return true;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo* out) const override {
        *out = {};
        return true;
    }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->key;
    }

    int32 zoom = 3;
    std::map<uint32, Binding> bindings;
    std::vector<uint32> asked;
    std::vector<Call> calls;
    uint64 state = 0;
    bool selfLit = false;
    float shade[3] = {};
    int resets = 0;
    float pickMin[3] = {}, pickMax[3] = {};
};

// The states the pieces ask for, as the renderer above packs them.
inline constexpr uint64 kBlendedState = (3ull << 40) | (1ull << 32) | 10;
inline constexpr uint64 kOpaqueState = (3ull << 40) | uint64(uint32(-100));
inline constexpr uint64 kHighlightState = (2ull << 40) | (1ull << 32) | 10;

} // namespace nettest
