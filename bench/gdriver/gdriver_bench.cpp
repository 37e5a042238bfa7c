// The 3D driver's cost over plain OpenGL, on Mesa through SDL's offscreen video driver: a frame of
// 10,000 small textured triangles in 100 batches (each batch binds the other of two textures)
// through the driver, against the same vertex arrays drawn with plain client-array GL calls in the
// same context; and the cost of a state call that repeats the current state.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdriver/offscreen_gl_driver.h"
#include "gdriver/driver/gdriver.h"
#include "gdriver/gl/gl_functions.h"
#include "platform/desktop/display.h"

namespace {

constexpr int kBatches = 100;
constexpr int kTrianglesPerBatch = 100;
constexpr int kVerticesPerBatch = kTrianglesPerBatch * 3;

struct Scene {
    Scene() {
        driver = benchgl::StartOffscreenDriver(error);
        if (!error.empty())
            return;
        // Two 64 x 64 textures.
        std::vector<uint32> texels(64 * 64);
        for (int t = 0; t < 2; ++t) {
            for (size_t i = 0; i < texels.size(); ++i)
                texels[i] = ((i / 64 + i % 64 + size_t(t)) & 1) ? 0xffffffffu : 0xff3060c0u;
            textures[t] = driver->CreateTexture(kGDInternalRGBA8, 64, 64, 1, kGDTextureHintNone);
            driver->LoadTextureLevel(textures[t], 0, 0, 0, 64, 64, kGDTexFormatBGRA, kGDTypeUnsignedByte, 0,
                                     texels.data());
        }
        // Small triangles spread over the frame, so the rasteriser's share stays small.
        vertices.resize(size_t(kBatches) * kVerticesPerBatch);
        for (size_t i = 0; i < vertices.size(); i += 3) {
            const float x = float((i / 3) % 390) * 2.0f;
            const float y = float((i / 3) / 390) * 20.0f;
            vertices[i] = {x, y, 0.5f, 0xffffffffu, 0, 0};
            vertices[i + 1] = {x + 2, y, 0.5f, 0xff80ff80u, 1, 0};
            vertices[i + 2] = {x, y + 2, 0.5f, 0xffff8080u, 0, 1};
        }
        driver->Flush();
    }
    ~Scene() {
        if (driver) {
            driver->Shutdown();
            driver->Release();
        }
        platform::StopDisplay();
    }

    void DriverFrame() {
        driver->TexStage(0);
        driver->Enable(kGDStateTexturing);
        driver->TexEnv(kGDTextureEnv, kGDTextureEnvMode, kGDTexEnvModulate);
        for (int b = 0; b < kBatches; ++b) {
            driver->SetTexture(textures[b & 1], 0);
            driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, vertices.data() + size_t(b) * kVerticesPerBatch);
            driver->DrawArrays(kGDPrimTriangleList, 0, kVerticesPerBatch);
        }
        driver->ColorMask(true); // draws what is queued
        GL().Finish();
    }

    // The same arrays straight to GL: the device's texture objects, client arrays, one draw a batch.
    void PlainFrame(const GLuint names[2]) {
        const sGLFunctions& gl = GL();
        gl.ActiveTexture(GL_TEXTURE0);
        gl.ClientActiveTexture(GL_TEXTURE0);
        gl.Enable(GL_TEXTURE_2D);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (int b = 0; b < kBatches; ++b) {
            const sVF_V3F_C4UB_T2F* v = vertices.data() + size_t(b) * kVerticesPerBatch;
            gl.BindTexture(GL_TEXTURE_2D, names[b & 1]);
            gl.VertexPointer(3, GL_FLOAT, sizeof *v, &v->x);
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof *v, &v->color);
            gl.TexCoordPointer(2, GL_FLOAT, sizeof *v, &v->u);
            gl.DrawArrays(GL_TRIANGLES, 0, kVerticesPerBatch);
        }
        GL().Finish();
    }

    cIKWGDriver* driver = nullptr;
    uint32 textures[2] = {};
    std::vector<sVF_V3F_C4UB_T2F> vertices;
    std::string error;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_TexturedBatchesThroughTheDriver(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state)
        scene.DriverFrame();
    state.SetItemsProcessed(state.iterations() * kBatches * kTrianglesPerBatch);
}
BENCHMARK(BM_TexturedBatchesThroughTheDriver)->Unit(benchmark::kMicrosecond);

void BM_TexturedBatchesWithPlainGL(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // The driver's own texture objects, made by its first frame.
    scene.DriverFrame();
    GLuint names[2] = {};
    GLint bound = 0;
    for (int t = 0; t < 2; ++t) {
        scene.driver->SetTexture(scene.textures[t], 0);
        const sVF_V3F_C4UB_T2F* v = scene.vertices.data();
        scene.driver->InterleavedArrays(kGDVertexFormatV3F_C4UB_T2F, 0, v);
        scene.driver->DrawArrays(kGDPrimTriangleList, 0, 3);
        scene.driver->ColorMask(true);
        GL().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        names[t] = GLuint(bound);
    }
    for (auto _ : state)
        scene.PlainFrame(names);
    state.SetItemsProcessed(state.iterations() * kBatches * kTrianglesPerBatch);
    // Put the state the driver's shadows expect back.
    GL().BindTexture(GL_TEXTURE_2D, names[1]);
}
BENCHMARK(BM_TexturedBatchesWithPlainGL)->Unit(benchmark::kMicrosecond);

// A state call that repeats the current state: the driver checks and returns, GL never sees it.
void BM_RepeatedStateCall(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.driver->DepthFunc(kGDTestLessEqual);
    for (auto _ : state)
        scene.driver->DepthFunc(kGDTestLessEqual);
}
BENCHMARK(BM_RepeatedStateCall);

void BM_RepeatedEnable(benchmark::State& state) {
    Scene& scene = TheScene();
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.driver->Enable(kGDStateBlending);
    for (auto _ : state)
        scene.driver->Enable(kGDStateBlending);
    scene.driver->Disable(kGDStateBlending);
}
BENCHMARK(BM_RepeatedEnable);

} // namespace
