// The 2D buffers and the software draw path on a 1024 x 768 32-bit picture: filling and blitting
// against memset and memcpy of the same bytes, then random lines and antialiased polygons drawn
// through a draw context, reported per primitive.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/core/kw_app.h"
#include "framework/core/kw_framework.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "ground/auto_ref_count.h"

namespace {

constexpr uint32 kWidth = 1024, kHeight = 768;

cJNAutoRefCount<cKWBuffer> Picture(uint32 type = 9) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    b->Init(kWidth, kHeight, MakeColorType(type));
    return b;
}

void BM_BufferFill(benchmark::State& state) {
    auto b = Picture();
    uint32 colour = 0xFF204060;
    for (auto _ : state) {
        b->Fill(colour++, nullptr);
        benchmark::DoNotOptimize(b->GetColorSurfaceBits());
    }
    state.SetBytesProcessed(int64(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_BufferFill);

void BM_MemsetSameBytes(benchmark::State& state) {
    std::vector<uint8> bytes(size_t(kWidth) * kHeight * 4);
    int value = 0;
    for (auto _ : state) {
        std::memset(bytes.data(), value++, bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(bytes.size()));
}
BENCHMARK(BM_MemsetSameBytes);

void BM_BufferBlit(benchmark::State& state) {
    auto src = Picture(), dst = Picture();
    src->Fill(0xFF336699, nullptr);
    const cJNRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        dst->Blt(src, all, all, nullptr);
        benchmark::DoNotOptimize(dst->GetColorSurfaceBits());
    }
    state.SetBytesProcessed(int64(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_BufferBlit);

void BM_MemcpySameBytes(benchmark::State& state) {
    std::vector<uint8> from(size_t(kWidth) * kHeight * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64(state.iterations()) * int64(from.size()));
}
BENCHMARK(BM_MemcpySameBytes);

void BM_BufferBlit565To8888(benchmark::State& state) {
    auto src = Picture(5), dst = Picture();
    src->Fill(0x8410, nullptr);
    const cJNRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        dst->Blt(src, all, all, nullptr);
        benchmark::DoNotOptimize(dst->GetColorSurfaceBits());
    }
    state.SetItemsProcessed(int64(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_BufferBlit565To8888);

// A framework with a draw system, as the game has one, and a context on a 1024 x 768 picture.
class DrawFixture {
public:
    DrawFixture() {
        cKWFramework::sSetFrameWork(&framework);
        system = new cKWDrawSystem;
        framework.AddSystemService(system);
        system->Init();
        target = Picture();
        context = new cKWDrawContext;
        context->SetTarget(target);
    }
    ~DrawFixture() {
        context = nullptr;
        system->Shutdown();
        cKWFramework::sSetFrameWork(nullptr);
    }
    bool HasEngine() { return context->GetEngine() != nullptr; }

    cKWFramework framework;
    cKWDrawSystem* system;
    cJNAutoRefCount<cKWBuffer> target;
    cJNAutoRefCount<cKWDrawContext> context;
};

void BM_RandomLines(benchmark::State& state) {
    DrawFixture draw;
    if (!draw.HasEngine()) {
        state.SkipWithError("no software draw engine");
        return;
    }
    std::mt19937 random(46);
    std::uniform_real_distribution<float> x(-50.0f, kWidth + 50.0f), y(-50.0f, kHeight + 50.0f);
    std::vector<float> lines(10000 * 4);
    for (size_t i = 0; i < lines.size(); i += 2) {
        lines[i] = x(random);
        lines[i + 1] = y(random);
    }
    for (auto _ : state) {
        draw.context->SetColor(0xFF000000 | uint32(random()));
        draw.context->Draw(cIKWDrawContext::kDrawLine, lines.data(), int32(lines.size() / 2));
    }
    state.SetItemsProcessed(int64(state.iterations()) * 10000);
}
BENCHMARK(BM_RandomLines)->Unit(benchmark::kMillisecond);

void BM_AntialiasedPolygons(benchmark::State& state) {
    DrawFixture draw;
    if (!draw.HasEngine()) {
        state.SkipWithError("no software draw engine");
        return;
    }
    draw.context->SetAntialiasing(true);
    std::mt19937 random(47);
    std::uniform_real_distribution<float> x(0.0f, kWidth), y(0.0f, kHeight), size(4.0f, 48.0f);
    // Triangles of 4 to 48 pixels across, as a UI draws them (arrows, knobs, markers).
    std::vector<float> triangles;
    for (int i = 0; i < 1000; ++i) {
        const float cx = x(random), cy = y(random), s = size(random);
        triangles.insert(triangles.end(), {cx, cy - s / 2, cx + s / 2, cy + s / 2, cx - s / 2, cy + s / 3});
    }
    for (auto _ : state) {
        draw.context->SetColor(0xFF000000 | uint32(random()));
        draw.context->Draw(cIKWDrawContext::kFillTri, triangles.data(), int32(triangles.size() / 2));
    }
    state.SetItemsProcessed(int64(state.iterations()) * 1000);
}
BENCHMARK(BM_AntialiasedPolygons)->Unit(benchmark::kMillisecond);

} // namespace
