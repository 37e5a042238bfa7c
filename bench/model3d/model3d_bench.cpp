// The model library's arithmetic where the renderer spends it: a million vertices carried through a
// placement transform, against a plain loop over float arrays doing the same arithmetic in the same
// order (the goal: within 1.1 times), and a million world points projected onto the viewport by
// an orthographic city-view camera.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/camera/y3d_camera.h"
#include "util/system/random/jn_random.h"

namespace {

constexpr size_t kVertices = 1000000;

std::vector<cY3DVector3> Points() {
    cJNRandom random(88);
    std::vector<cY3DVector3> points(kVertices);
    for (cY3DVector3& p : points)
        p = {static_cast<float>(random.RandomDoubleRangeUniform(-500, 500)),
             static_cast<float>(random.RandomDoubleRangeUniform(0, 200)),
             static_cast<float>(random.RandomDoubleRangeUniform(-500, 500))};
    return points;
}

cY3DTransform Placement() {
    cY3DMatrix3 r(nY3D::kIdentity);
    r.RotateY(0.7f);
    r.RotateX(-0.2f);
    cY3DTransform t;
    t.SetOrientation(r);
    t.SetTranslation({1024, 35, 2048});
    t.SetScale(1.25f);
    return t;
}

void BM_TransformVerticesY3D(benchmark::State& state) {
    // Laid out in memory as the plain loop's arrays are: the points, then a copy in, then out.
    const std::vector<cY3DVector3> points = Points();
    const std::vector<cY3DVector3> in(points);
    std::vector<cY3DVector3> out(kVertices);
    const cY3DTransform t = Placement();
    for (auto _ : state) {
        t.TransformPoints(in.data(), out.data(), kVertices);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The run must give each point exactly what Transformed gives it.
    for (size_t i = 0; i < kVertices; i += 9973)
        if (!(out[i] == t.Transformed(in[i]))) {
            state.SkipWithError("the run of points computes something else");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_TransformVerticesY3D)->Unit(benchmark::kMillisecond);

// One point at a time through Transformed, as code that places single points does.
void BM_TransformVerticesY3DOneByOne(benchmark::State& state) {
    const std::vector<cY3DVector3> in = Points();
    std::vector<cY3DVector3> out(kVertices);
    const cY3DTransform t = Placement();
    for (auto _ : state) {
        for (size_t i = 0; i < kVertices; ++i)
            out[i] = t.Transformed(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_TransformVerticesY3DOneByOne)->Unit(benchmark::kMillisecond);

// The same arithmetic, written out over plain floats: scale·(R·p) + t, rows left to right.
void BM_TransformVerticesPlainLoop(benchmark::State& state) {
    const std::vector<cY3DVector3> points = Points();
    std::vector<float> in(kVertices * 3), out(kVertices * 3);
    for (size_t i = 0; i < kVertices; ++i) {
        in[3 * i] = points[i].x;
        in[3 * i + 1] = points[i].y;
        in[3 * i + 2] = points[i].z;
    }
    const cY3DTransform t = Placement();
    float m[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = t.GetRotation()[r][c];
    const float s = t.GetScale();
    const float tx = t.GetTranslation().x, ty = t.GetTranslation().y, tz = t.GetTranslation().z;
    for (auto _ : state) {
        const float* p = in.data();
        float* o = out.data();
        for (size_t i = 0; i < kVertices; ++i, p += 3, o += 3) {
            o[0] = (m[0] * p[0] + m[1] * p[1] + m[2] * p[2]) * s + tx;
            o[1] = (m[3] * p[0] + m[4] * p[1] + m[5] * p[2]) * s + ty;
            o[2] = (m[6] * p[0] + m[7] * p[1] + m[8] * p[2]) * s + tz;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The two loops must agree to the bit, or the comparison means nothing.
    for (size_t i = 0; i < kVertices; i += 9973) {
        const cY3DVector3 y = t.Transformed(points[i]);
        if (y.x != out[3 * i] || y.y != out[3 * i + 1] || y.z != out[3 * i + 2]) {
            state.SkipWithError("the plain loop computes something else");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_TransformVerticesPlainLoop)->Unit(benchmark::kMillisecond);

void BM_CameraProject(benchmark::State& state) {
    const std::vector<cY3DVector3> in = Points();
    std::vector<cY3DVector3> out(kVertices);
    cJNAutoRefCount<cY3DCamera> camera(new cY3DCamera());
    camera->SetViewport(1280, 1024);
    camera->SetOrtho(-640, 640, -512, 512, 1, 4000);
    camera->SetPosition({1500, 1200, 1500});
    camera->LookAt({0, 0, 0}, {0, 1, 0});
    for (auto _ : state) {
        uint32 placed = 0;
        for (size_t i = 0; i < kVertices; ++i)
            placed += camera->Project(in[i], out[i]);
        benchmark::DoNotOptimize(placed);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kVertices));
}
BENCHMARK(BM_CameraProject)->Unit(benchmark::kMillisecond);

} // namespace
