// The terrain view tests' world: a started terrain (see terrain/terrain_world.h) with ground types
// laid by hand, a terrain view started on it, a draw context over a recording driver (which can
// offer a vertex buffer of any size and type), a host that records what registers with it, and
// footprints laid by hand so a test chooses exactly what the frame sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gdriver/interfaces/kw_gdriver_extensions.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "persist/interfaces/kw_persist_resource_key.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "render/recording_gdriver.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/terrain_world.h"
#include "terrain/view/lnd_terrain_view_3d.h"

namespace viewtest3 {

// The driver's vertex buffer: a block of memory of `capacity` vertices of one type; each draw keeps
// a copy of its vertices and indices.
class FakeVertexBuffer : public cIKWGDriverVertexBufferExtension {
public:
    struct Draw {
        std::vector<tLNDSurfaceItem> vertices;
        std::vector<uint16> indices;
    };
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIKWGDriverVertexBufferExtensionIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIKWGDriverVertexBufferExtension*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    uint32 GetVertexBufferName(eGDVertexFormat) override { return 7; }
    eGDVertexFormat VertexBufferType(uint32) override { return type; }
    uint32 MaxVertices(uint32) override { return capacity; }
    void* GetVertices(uint32, uint32 count) override {
        if (refuse || count > capacity)
            return nullptr;
        memory.assign(size_t(count), tLNDSurfaceItem());
        ++opened;
        return memory.data();
    }
    void* ContinueVertices(uint32, uint32) override { return nullptr; }
    void ReleaseVertices(uint32) override { ++released; }
    bool DrawPrims(uint32, eGDPrimType, void*, uint32) override { return false; }
    bool DrawPrimsIndexed(uint32, eGDPrimType, uint32 count, uint16* indices, void* vertices, uint32 bytes) override {
        Draw d;
        const auto* v = static_cast<const tLNDSurfaceItem*>(vertices);
        d.vertices.assign(v, v + bytes / sizeof(tLNDSurfaceItem));
        d.indices.assign(indices, indices + count);
        draws.push_back(std::move(d));
        return true;
    }
    void Reset() override {}

    uint32 refs = 1;
    uint32 capacity = 100000;
    eGDVertexFormat type = kGDVertexFormatV3F_C4UB_2T2F;
    bool refuse = false;
    int opened = 0, released = 0;
    std::vector<tLNDSurfaceItem> memory;
    std::vector<Draw> draws;
};

// The recording driver, offering the vertex buffer while `offerBuffer` is set.
class BufferedDriver : public rendertest::RecordingGDriver {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid == kIKWGDriverVertexBufferExtensionIID)
            return offerBuffer && buffer.QueryInterface(iid, out);
        return RecordingGDriver::QueryInterface(iid, out);
    }
    // The calls whose text starts with `prefix`.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0;
        return n;
    }
    bool offerBuffer = false;
    FakeVertexBuffer buffer;
};

// Texture bindings whose driver texture is their resource instance; only the instances in `known`
// exist (all when it is empty).
class FakeBindings : public cIY3DTextureBindingFactory {
public:
    class Binding final : public cY3DTextureBinding {
    public:
        explicit Binding(uint32 i) : id(i) {}
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return ++refs; }
        uint32 Release() override { return --refs; }
        uint32 id;
        uint32 refs = 1;
    };
    ~FakeBindings() {
        for (Binding* b : made)
            delete b;
    }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override { return Make(key.mInstance, out); }
    bool GetBinding(uint32 instance, cY3DTextureBinding** out) override { return Make(instance, out); }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* binding) const override {
        return static_cast<const Binding*>(binding)->id;
    }
    // Bindings still held by their users.
    int Held() const {
        int n = 0;
        for (const Binding* b : made)
            n += b->refs > 0;
        return n;
    }
    std::set<uint32> known;
    std::vector<Binding*> made;

private:
    bool Make(uint32 instance, cY3DTextureBinding** out) {
        *out = nullptr;
        if (!known.empty() && !known.count(instance))
            return false;
        made.push_back(new Binding(instance));
        *out = made.back();
        return true;
    }
};

// Records what the view registers with the renderer.
class RecordingHost : public cILNDViewObjectHost {
public:
    bool AddViewObject(cIVX9ViewObject3D* object, int32 stage, uint32 priority) override {
        added.push_back({object, stage, priority});
        return true;
    }
    bool RemoveViewObject(cIVX9ViewObject3D* object) override {
        ++removed;
        return true;
    }
    struct Entry {
        cIVX9ViewObject3D* object;
        int32 stage;
        uint32 priority;
    };
    std::vector<Entry> added;
    int removed = 0;
};

// A rectangle footprint over [x0, x1] x [z0, z1] that sees every height.
inline tLNDFrustumFootprint Rect(float x0, float z0, float x1, float z1) {
    tLNDFrustumFootprint f;
    const float p[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    f.SetOutline(p, 4);
    f.plane[0] = 0.0f, f.plane[1] = 1.0f, f.plane[2] = 0.0f, f.plane[3] = 1.0e6f;
    return f;
}

class ViewWorld : public terraintest::TerrainWorld {
protected:
    ViewWorld() {
        LNDSetViewObjectHost(&host);
        QP::spTextureBindingFactory = &bindings;
    }
    ~ViewWorld() override {
        if (view) {
            view->Shutdown();
            view->Release();
            view = nullptr;
        }
        QP::spTextureBindingFactory = nullptr;
        LNDSetViewObjectHost(nullptr);
    }

    // A started terrain of the size, flat at `height`, every vertex on land type 1, and a view on it.
    void StartView(int32 cellsX = 8, int32 cellsZ = 8, float height = 50.0f) {
        Start(cellsX, cellsZ);
        Flat(height);
        for (int32 i = 0; i < terrain->VertexTotal(); ++i) {
            tLNDVertexInfo& v = terrain->Vertex(i);
            v.landTypes[0] = {1, 255};
            v.landTypes[1] = {};
            v.landTypes[2] = {};
            v.litColor[0] = v.litColor[1] = v.litColor[2] = 200;
            v.litColor[3] = v.litColor[4] = v.litColor[5] = 100;
        }
        for (uint32 id : {1u, 3u, 4u, 5u})
            LNDTuning().texturesUsed.insert(id);
        view = new cLNDTerrainView3D;
        view->AddRef();
        ASSERT_TRUE(view->Init(terrain));
        const float w = 16.0f * float(cellsX), d = 16.0f * float(cellsZ);
        view->SetFootprints(Rect(0, 0, w, d), Rect(0, 0, w, d));
        dc.driver = &driver;
        dc.renderProperties = properties;
        dc.Init();
        dc.SetDefaultRenderStateUnilaterally();
        camera->SetViewport(128, 128);
        camera->SetOrtho(-64, 64, -64, 64, 1, 1000);
        camera->SetPosition(cY3DVector3(64, 500, 64));
        camera->LookAt(cY3DVector3(64, 0, 64), cY3DVector3(0, 0, 1));
        dc.SetCamera(camera);
        driver.Forget();
    }
    // One frame of the pass.
    void Frame(int32 pass = 0, int32 zoom = 2, int32 rotation = 0) {
        dc.pass = pass;
        dc.zoom = zoom;
        dc.rotation = rotation;
        view->Update(&dc);
    }
    // The vertex row a surface draw was given: the row of its vertex pointer, -1 for none.
    int32 RowOf(const void* vertices) const {
        const auto* p = static_cast<const tLNDSurfaceItem*>(vertices);
        const tLNDSurfaceItem* base = view->Points().data();
        if (p < base || p >= base + view->Points().size())
            return -1;
        return int32((p - base) / (view->CellsX() + 1));
    }

    BufferedDriver driver;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    VX9DrawContext dc;
    RecordingHost host;
    FakeBindings bindings;
    cLNDTerrainView3D* view = nullptr;
};

} // namespace viewtest3
