// The terrain view's frame on Mesa through SDL's offscreen video driver: the ground of a 257 x 257
// vertex map (rolling hills, two ground textures in patches) drawn by the view at the closest zoom
// (a window of 16 x 12 cells in the middle) and at the farthest (the whole map), against the same
// vertex arrays, rows and spans drawn with plain client-array GL calls in the same context (goal:
// the view within 1.3 times the plain calls); and re-preparing the vertices after a 16 x 16 edit,
// which copies only the edited rows, against copying the whole map.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "gdriver/offscreen_gl_driver.h"
#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "platform/desktop/display.h"
#include "render/context/vx9_draw_context.h"
#include "render/properties/vx9_render_properties.h"
#include "terrain/city_terrain.h"
#include "terrain/lnd_terrain.h"
#include "terrain/lnd_terrain_tuning.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "terrain/water/lnd_surface_water.h"

namespace {

// Mesa's software rasteriser takes and frees large blocks every frame, and whether the C library
// hands them back to the system (and faults them in again next frame) depends on what ran before:
// the first far-zoom benchmark of a run was three times slower whichever path it measured. The
// thresholds are pinned so that every benchmark meets the same allocator.
const bool kTerrainViewBenchAllocatorPinned = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    return true;
}();

constexpr int32 kCells = 256;

// Bindings whose driver texture is the scene's texture of the land type (1 or 2).
class SceneBindings final : public cIY3DTextureBindingFactory {
public:
    class Binding final : public cY3DTextureBinding {
    public:
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 2; }
        uint32 Release() override { return 1; }
        uint32 texture = 0;
    };
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey& key, cY3DTextureBinding** out) override {
        const uint32 id = key.mInstance & 0xFF;
        *out = id == 1 ? &bindings[0] : id == 2 ? &bindings[1] : nullptr;
        return *out != nullptr;
    }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override {
        return static_cast<const Binding*>(b)->texture;
    }
    Binding bindings[2];
};

struct Scene : terraintest::CityTerrain {
    Scene() {
        driver = benchgl::StartOffscreenDriver(error);
        if (!error.empty())
            return;
        // Two 128 x 128 textures.
        std::vector<uint32> texels(128 * 128);
        for (int t = 0; t < 2; ++t) {
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = ((i / 128 / 8 + i % 128 / 8 + size_t(t)) & 1) ? 0xff6a8a40u : 0xff405a30u;
            bindings.bindings[t].texture = driver->CreateTexture(kGDInternalRGBA8, 128, 128, 1, kGDTextureHintNone);
            driver->LoadTextureLevel(bindings.bindings[t].texture, 0, 0, 0, 128, 128, kGDTexFormatBGRA,
                                     kGDTypeUnsignedByte, 0, texels.data());
        }
        QP::spTextureBindingFactory = &bindings;
        LNDTuning().texturesUsed = {1, 2};

        // The land: rolling hills, texture 2 in patches over texture 1, blended at the patch edges.
        MakeCityTerrain(kCells, kCells);
        terrain->Init();
        for (int32 z = 0; z <= kCells; ++z)
            for (int32 x = 0; x <= kCells; ++x) {
                tLNDVertexInfo& v = terrain->Vertex(terrain->GetVertIndex(x, z));
                v.altitude = 60.0f + 25.0f * std::sin(float(x) * 6.2831853f / 32.0f) * std::cos(float(z) * 6.2831853f / 64.0f);
                const bool patch = ((x / 12) + (z / 9)) % 3 == 0;
                v.landTypes[0] = {uint16(patch ? 2 : 1), 200};
                v.landTypes[1] = {uint16(patch ? 1 : 2), 55};
                v.landTypes[2] = {};
                for (int c = 0; c < 6; ++c)
                    v.litColor[c] = uint8(c < 3 ? 210 : 60);
            }
        water->ResetWaterToSeaLevel(terrain->CityRect());
        terrain->FindMinAndMaxHeights();

        view = new cLNDTerrainView3D;
        view->AddRef();
        LNDSetViewObjectHost(&host);
        view->Init(terrain);

        camera->SetViewport(800, 600);
        camera->SetOrtho(-400, 400, -300, 300, 1, 20000);
        dc.driver = driver;
        dc.renderProperties = properties;
        dc.Init();
        driver->SetViewport(0, 0, 800, 600);
    }
    ~Scene() {
        if (view) {
            view->Shutdown();
            view->Release();
        }
        LNDSetViewObjectHost(nullptr);
        StopCityTerrain();
        QP::spTextureBindingFactory = nullptr;
        if (driver) {
            driver->Shutdown();
            driver->Release();
        }
        platform::StopDisplay();
    }

    // Looks at the middle of the map from the south-east, the whole map or a small window of it.
    void Aim(bool closest) {
        const float middle = 16.0f * kCells / 2.0f;
        const float half = closest ? 96.0f : 2600.0f;
        camera->SetOrtho(-half, half, -half * 0.75f, half * 0.75f, 1, 40000);
        camera->SetPosition(cY3DVector3(middle + 6000, 8000, middle + 6000));
        camera->LookAt(cY3DVector3(middle, 0, middle), cY3DVector3(0, 1, 0));
        const float w = closest ? 16.0f * 16 : 16.0f * kCells, d = closest ? 16.0f * 12 : 16.0f * kCells;
        const float x0 = middle - w / 2, z0 = middle - d / 2;
        tLNDFrustumFootprint f;
        const float p[4][2] = {{x0, z0}, {x0 + w, z0}, {x0 + w, z0 + d}, {x0, z0 + d}};
        f.SetOutline(p, 4);
        f.plane[1] = 1.0f;
        f.plane[3] = 1.0e6f;
        view->SetFootprints(f, f);
        zoom = closest ? 4 : 0;
    }
    void Clear() {
        driver->ClearColor(0.5f, 0.6f, 0.8f, 1.0f);
        driver->ClearDepth(1.0);
        driver->Clear(kGDClearColor | kGDClearDepth);
        dc.SetDefaultRenderStateUnilaterally();
        dc.SetCamera(camera);
    }
    void ViewFrame() {
        Clear();
        dc.pass = 0;
        dc.zoom = zoom;
        dc.rotation = 0;
        view->Update(&dc);
        driver->ColorMask(true);
        GL().Finish();
    }

    // The rows and spans the view drew, with the view's own arrays, straight to GL: one untextured
    // draw a row, then each texture bound once and its spans drawn, in the view's blend state.
    void PlainFrame() {
        Clear();
        const sGLFunctions& gl = GL();
        const tLNDCullingRecord& r = view->DrawRecord();
        const tLNDSurfaceItem* points = view->Points().data();
        const int32 vx = kCells + 1;
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.Disable(GL_TEXTURE_2D);
        gl.Disable(GL_BLEND);
        auto arrays = [&](int32 z) {
            const tLNDSurfaceItem* v = points + size_t(z) * size_t(vx);
            gl.VertexPointer(3, GL_FLOAT, sizeof *v, &v->x);
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof *v, &v->r);
            gl.TexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
        };
        for (int32 z = r.firstTerrainRow; z < r.lastTerrainRow; ++z) {
            const int32 s = r.colStart[size_t(z)], e = r.colEnd[size_t(z)];
            if (e - 1 <= s)
                continue;
            arrays(z);
            gl.DrawElements(GL_TRIANGLES, (e - s - 1) * 6, GL_UNSIGNED_SHORT, view->RowTriangleIndices(z) + 6 * s);
        }
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
        gl.Enable(GL_TEXTURE_2D);
        for (int t = 0; t < 2; ++t) {
            gl.BindTexture(GL_TEXTURE_2D, names[t]);
            for (int32 z = r.firstTerrainRow; z < r.lastTerrainRow; ++z) {
                const int32 start = r.colStart[size_t(z)], end = r.colEnd[size_t(z)] - 1;
                arrays(z);
                for (const tLNDTextureSpanInfo& info : view->TextureSpans(z)) {
                    if (info.texture != uint32(t + 1))
                        continue;
                    for (const tLNDSpan& span : info.spans) {
                        const int32 s = std::max(span.start, start), e = std::min(span.end, end);
                        if (e > s)
                            gl.DrawElements(GL_TRIANGLES, (e - s) * 6, GL_UNSIGNED_SHORT,
                                            view->RowTriangleIndices(z) + 6 * s);
                    }
                }
            }
        }
        gl.Disable(GL_BLEND);
        GL().Finish();
    }

    cIKWGDriver* driver = nullptr;
    SceneBindings bindings;
    GLuint names[2] = {};
    cLNDTerrainView3D* view = nullptr;
    struct Host final : cILNDViewObjectHost {
        bool AddViewObject(cIVX9ViewObject3D*, int32, uint32) override { return true; }
        bool RemoveViewObject(cIVX9ViewObject3D*) override { return true; }
    } host;
    cJNAutoRefCount<cVX9RenderProperties> properties{new cVX9RenderProperties};
    cJNAutoRefCount<cY3DCamera> camera{new cY3DCamera};
    VX9DrawContext dc;
    int32 zoom = 0;
    std::string error;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ViewFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.Aim(state.range(0) != 0);
    // Through the driver's vertex buffer when it offers one, or through the draw context.
    scene.view->SetUseVertexBuffers(state.range(1) != 0);
    scene.ViewFrame(); // textures, lighting and spans of the first frame
    for (auto _ : state)
        scene.ViewFrame();
    scene.view->SetUseVertexBuffers(true);
    const tLNDCullingRecord& r = scene.view->DrawRecord();
    state.counters["rows"] = double(r.lastTerrainRow - r.firstTerrainRow);
}
BENCHMARK(BM_ViewFrame)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->ArgNames({"closest", "vertex_buffer"})
    ->Unit(benchmark::kMicrosecond);

void BM_PlainGLFrame(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.Aim(state.range(0) != 0);
    scene.ViewFrame();
    // The driver's texture objects for the scene's two textures.
    for (int t = 0; t < 2; ++t) {
        scene.driver->SetTexture(scene.bindings.bindings[t].texture, 0);
        const tLNDSurfaceItem* v = scene.view->Points().data();
        scene.driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_2T2F, 0, v);
        scene.driver->DrawArrays(kGDPrimTriangleList, 0, 3);
        scene.driver->ColorMask(true);
        GLint bound = 0;
        GL().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        scene.names[t] = GLuint(bound);
    }
    for (auto _ : state)
        scene.PlainFrame();
    // Put the state the driver's shadows expect back.
    GL().BindTexture(GL_TEXTURE_2D, scene.names[1]);
    scene.dc.SetDefaultRenderStateUnilaterally();
}
BENCHMARK(BM_PlainGLFrame)->Arg(1)->Arg(0)->ArgName("closest")->Unit(benchmark::kMicrosecond);

// A 16 x 16 edit announced by the terrain's message: only its rows are copied again.
void BM_RePrepareAfterEdit(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const bool whole = state.range(0) != 0;
    cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
    m->SetType(kLNDMessageTerrainHeightChanged);
    m->SetData1(whole ? LNDPackSpan(0, kCells) : LNDPackSpan(120, 135));
    m->SetData2(whole ? LNDPackSpan(0, kCells) : LNDPackSpan(120, 135));
    float h = 0.0f;
    for (auto _ : state) {
        h += 0.25f;
        for (int32 z = 120; z <= 135; ++z)
            for (int32 x = 120; x <= 135; ++x)
                scene.terrain->Vertex(scene.terrain->GetVertIndex(x, z)).altitude = 60.0f + h;
        scene.view->DoMessage(m);
    }
    state.counters["vertices"] = whole ? double((kCells + 1) * (kCells + 1)) : 256.0;
}
BENCHMARK(BM_RePrepareAfterEdit)->Arg(0)->Arg(1)->ArgName("whole_map")->Unit(benchmark::kMicrosecond);

} // namespace
