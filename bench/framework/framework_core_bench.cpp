// Costs of the framework's hot paths: one frame's idle entry with the services of a running game,
// and making an object by class id through a root director with many module directors.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/core/jn_system_service.h"
#include "framework/core/kw_framework.h"
#include "framework/object/jn_com_dll_director.h"

namespace {

struct TickingService : cJNSystemService {
    explicit TickingService(uint32 id) : cJNSystemService(id, 0) {}
    bool OnTick(uint32 tick) override {
        sum += tick;
        return true;
    }
    uint64 sum = 0;
};

void BM_FrameworkOnIdle(benchmark::State& state) {
    cKWFramework fw;
    const auto n = static_cast<uint32>(state.range(0));
    for (uint32 i = 0; i < n; ++i) {
        auto* s = new TickingService(0x1000 + i);
        fw.AddSystemService(s);
        fw.AddToTick(s);
        if (i % 4 == 0)
            fw.AddToOnIdle(s);
    }
    for (auto _ : state)
        fw.OnIdle();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameworkOnIdle)->Arg(10)->Arg(40);

struct Thing : cJNUnknown {};
cIKWUnknown* MakeThing() {
    return new Thing;
}

struct Module : cJNCOMDllDirector {
    uint32 GetDirectorID() const override { return 1; }
};

void BM_GetClassObjectThroughTree(benchmark::State& state) {
    Module root;
    std::vector<std::unique_ptr<Module>> modules;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        modules.push_back(std::make_unique<Module>());
        // Ten classes per module; the class asked for lives in the last module.
        for (uint32 c = 0; c < 10; ++c)
            modules.back()->AddCls(static_cast<uint32>(i) * 100 + c, MakeThing);
        root.AddDirector(modules.back().get());
    }
    const uint32 clsid = static_cast<uint32>(count - 1) * 100 + 5;
    for (auto _ : state) {
        void* out = nullptr;
        root.GetClassObject(clsid, kIKWUnknownIID, &out);
        static_cast<cIKWUnknown*>(out)->Release();
    }
}
BENCHMARK(BM_GetClassObjectThroughTree)->Arg(25);

void BM_DirectNew(benchmark::State& state) {
    for (auto _ : state) {
        cIKWUnknown* p = MakeThing();
        benchmark::DoNotOptimize(p);
        p->AddRef();
        p->Release();
    }
}
BENCHMARK(BM_DirectNew);

} // namespace
