// The city renderer's frame on the recording driver (no GPU): a static view restored from the
// backing store, the share of the picture redrawn after a one-cell change, and a full frame of
// 10,000 dynamic models against the same draws issued directly (and through the model interface).
//
// Goals: a static frame at most 0.5 ms of CPU; a one-cell change redraws at most 10 % of the pixels
// of a full frame (counter "redrawn_share"); the full frame at most 1.3 x the direct draws.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/renderer/render_world.h"

using rendertest::BoxModel;
using rendertest::RenderWorld;

namespace {

constexpr int32 kStatic = rendertest::kStaticBuilding;
constexpr int32 kDynamic = rendertest::kDynamicModel;

// Models on a grid of cells around the view's target.
std::vector<cJNAutoRefCount<BoxModel>> Fill(RenderWorld& world, int count, int32 properties) {
    std::vector<cJNAutoRefCount<BoxModel>> models;
    const int side = 100;
    for (int i = 0; i < count; ++i) {
        const float x = 2048.0f + float(i % side - side / 2) * 8.0f;
        const float z = 2048.0f + float(i / side - side / 2) * 8.0f;
        models.push_back(world.Box(x, z, 6, 10, properties));
        world.renderer->InsertModel(models.back().get());
    }
    return models;
}

void BM_StaticFrame(benchmark::State& state) {
    RenderWorld world;
    auto models = Fill(world, 2000, kStatic);
    world.renderer->Draw();
    for (auto _ : state) {
        world.driver->Forget();
        world.renderer->Draw();
    }
}
BENCHMARK(BM_StaticFrame)->Unit(benchmark::kMicrosecond);

void BM_OneCellChange(benchmark::State& state) {
    RenderWorld world;
    auto models = Fill(world, 2000, kStatic);
    world.renderer->Draw();
    double redrawn = 0.0;
    int64 changes = 0;
    for (auto _ : state) {
        world.driver->Forget();
        // One building of one cell (16 units) changes; the frames until its rectangle is redrawn.
        BoxModel* m = models[size_t(changes % int64(models.size()))].get();
        world.renderer->ChangeModel(m, 2);
        for (int frame = 0; frame < 6; ++frame)
            world.renderer->Draw();
        int64 area = 0;
        for (const std::string& c : world.driver->calls) {
            int id, x, y, w, h, sx, sy;
            if (std::sscanf(c.c_str(), "ReadRegion(%d,%d,%d,%d,%d,%d,%d)", &id, &x, &y, &w, &h, &sx, &sy) ==
                    7 &&
                id == 1)
                area += int64(w) * h;
        }
        redrawn += double(area) / double(RenderWorld::kWidth * RenderWorld::kHeight);
        ++changes;
    }
    state.counters["redrawn_share"] = redrawn / double(changes);
}
BENCHMARK(BM_OneCellChange)->Unit(benchmark::kMicrosecond);

// range(0): 0 models that only count their draw, 1 models that draw one quad through the driver.
// The models do not change, so every frame after the first draws the lists the first gathered.
void BM_FullFrame10000(benchmark::State& state) {
    RenderWorld world;
    auto models = Fill(world, 10000, kDynamic);
    for (auto& m : models)
        m->drawQuad = state.range(0) != 0;
    world.renderer->Draw();
    const int drawsBefore = models.front()->draws;
    for (auto _ : state) {
        world.driver->Forget();
        world.renderer->Draw();
    }
    state.counters["draws_per_model"] = double(models.front()->draws - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_FullFrame10000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same models drawn by a plain loop, without the grid, keys or sorting.
void BM_FullFrame10000_Direct(benchmark::State& state) {
    RenderWorld world;
    auto models = Fill(world, 10000, kDynamic);
    for (auto& m : models)
        m->drawQuad = state.range(0) != 0;
    VX9DrawContext* context = world.renderer->GetDrawContext();
    for (auto _ : state) {
        world.driver->Forget();
        for (auto& m : models)
            m->Draw(context, false);
    }
    state.counters["draws_per_model"] = double(models.front()->draws) / double(state.iterations());
}
BENCHMARK(BM_FullFrame10000_Direct)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The plain loop again, through the model interface as the renderer must call it: the test model's
// class is final, so the loop above calls its draw without the virtual call (and inlines it).
void BM_FullFrame10000_DirectThroughInterface(benchmark::State& state) {
    RenderWorld world;
    auto models = Fill(world, 10000, kDynamic);
    std::vector<cIY3DModelInstance*> instances;
    for (auto& m : models) {
        m->drawQuad = state.range(0) != 0;
        instances.push_back(m.get());
    }
    VX9DrawContext* context = world.renderer->GetDrawContext();
    for (auto _ : state) {
        world.driver->Forget();
        for (cIY3DModelInstance* m : instances)
            m->Draw(context, false);
    }
}
BENCHMARK(BM_FullFrame10000_DirectThroughInterface)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
