// The model background loader against a plain read: 4,096 occupants, each naming a model record of
// its own (a one-quad 3DMD record in an in-memory segment), all inside the view.
//
//   worker:     a zoom change with the background loader on: the worker walks the cells and reads
//               every record through the resource manager while the main thread ticks (1 ms apart,
//               as frames would) and makes the instances from finished cells; timed until every
//               occupant has its model. Items are models made; the longest main-thread pass is
//               reported as max_pass_us.
//   tuned:      the same with a tuning exemplar that lets the worker sleep 1 ms between cycles
//               (65 ms by default) and bounds a main-thread pass to 8 ms after 10 cells (400 ms
//               after 100 by default).
//   sync:       the same zoom change with the loader off (the main thread reads and makes
//               everything at once).
//   one thread: the same records read through a fresh resource manager by one thread, with and
//               without making an instance of each.
//
// A fresh resource manager serves each iteration, so every record is read once per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "model3d/resources/model_fixtures.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "persist/ram_record.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_res_exemplar.h"
#include "props/vx_res_exemplar_factory.h"
#include "render/loader/vx9_model_background_loader.h"
#include "render/maker/maker_occupants.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_system_memory.h"

namespace {

using namespace makertest;

constexpr int32 kSide = 64; // cells; one occupant a cell
constexpr uint32 kLoaderBenchGroup = 0x4C0DE200;

bool BenchMemory(uint32& total, uint32& free) {
    total = 64;
    free = 4096; // nothing is unloaded
    return true;
}

struct LoaderBenchCity {
    LoaderBenchCity() {
        const std::vector<uint8> record = model3dtest::QuadWriter().Bytes();
        segment = new cRamSegment;
        for (int32 i = 0; i < kSide * kSide; ++i)
            segment->mRecords[cKWPersistResourceKey(kVX9ModelResourceType, kLoaderBenchGroup, 1 + i)] = record;
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kSide * 16.0f, kSide * 16.0f);
        manager->Init();
        for (int32 i = 0; i < kSide * kSide; ++i) {
            cJNAutoRefCount<cVXPropertyHolder> kind(new cVXPropertyHolder);
            AddWords(*kind, kVX9ModelKeySingle, {kVX9ModelResourceType, kLoaderBenchGroup, uint32(1 + i)});
            auto* o = new MakerOccupant(kVX9OccupantTypeBuilding, kind.get(), (i % kSide) * 16 + 8.0f,
                                        (i / kSide) * 16 + 8.0f, 2);
            o->AddRef();
            manager->InsertOccupant(o, 0);
            occupants.push_back(o);
        }
        VX9SetSystemMemorySource(&BenchMemory);
    }
    ~LoaderBenchCity() {
        Empty();
        for (MakerOccupant* o : occupants)
            o->Release();
        manager->Shutdown();
        manager->Release();
    }
    void Empty() {
        for (MakerOccupant* o : occupants)
            if (o->placeable())
                o->placeable()->RemoveAll();
    }
    cKWPersistResourceManager* FreshManager(bool tuned = false) {
        auto* rm = new cKWPersistResourceManager;
        rm->AddRef();
        rm->RegisterObjectFactory(0xFAD0F0B6, kY3DResModelType, new cY3DResModelFactory);
        auto* exemplars = new cVXResExemplarFactory;
        rm->RegisterObjectFactory(0x453429B3, kExemplarTypeID, exemplars);
        rm->RegisterDBSegment(*segment);
        if (tuned) {
            cJNAutoRefCount<cIVXResExemplar> e;
            exemplars->CreateInstance(kExemplarTypeID, kIVXResExemplarIID, e.AsPPVoidParam());
            e->SetKey(cKWPersistResourceKey(kVX9ExemplarResourceType, kVX9LoaderTuningGroup,
                                            kVX9LoaderTuningInstance + 1));
            const std::pair<uint32, float> curves[] = {{0x0B579C22, 1000.0f}, {0x0B579C23, 8000.0f},
                                                       {0x0B579C24, 10.0f}};
            for (auto [id, value] : curves) {
                const float points[] = {0.0f, value};
                cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
                p->RefFloat32(points, 2);
                e->AsIVXPropertyHolder()->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
            }
            cIKWPersistResource* resource = nullptr;
            e->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource));
            rm->RegisterResource(resource);
            resource->Release();
        }
        return rm;
    }

    cJNAutoRefCount<cRamSegment> segment;
    cVX9OccupantManager* manager = nullptr;
    std::vector<MakerOccupant*> occupants;
};

LoaderBenchCity& LoaderCity() {
    static LoaderBenchCity city;
    return city;
}

void ZoomChange(benchmark::State& state, bool background, bool tuned = false) {
    LoaderBenchCity& city = LoaderCity();
    MakerView view;
    view.cells = VX9Rect<int32>(0, 0, kSide - 1, kSide - 1);
    view.zoom = 1;
    uint64 longest = 0;
    size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        city.Empty();
        cKWPersistResourceManager* rm = city.FreshManager(tuned);
        QP::spRM = rm;
        QP::spOccupantManager = city.manager;
        auto* maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(background);
        maker->SetCityCells(kSide, kSide);
        maker->Init();
        // The city starts with no model at all: everything is made by the zoom change.
        view.available = false;
        maker->DoPostCityInit();
        view.available = true;
        maker->UpdateModelLoadRect();
        if (tuned && maker->GetBackgroundLoader()->Tunables().cellsBeforeTimeCheck.GetOutputValue(0.0f) != 10.0f)
            state.SkipWithError("the tuning exemplar was not read");
        state.ResumeTiming();

        maker->DoZoomAndRotationChange(1, 0, 2, 0);
        if (cVX9ModelBackgroundLoader* loader = maker->GetBackgroundLoader()) {
            while (maker->IsBackgroundLoadRunning() || loader->HasTasks() || loader->LoadedCellCount() != 0) {
                maker->DoAnimationTick(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            longest = std::max(longest, loader->LongestMainThreadPass());
        }

        state.PauseTiming();
        made = 0;
        for (MakerOccupant* o : city.occupants)
            made += o->placeable() ? o->placeable()->GetModelCount() : 0;
        if (made != city.occupants.size())
            state.SkipWithError("not every occupant got its model");
        maker->Shutdown();
        maker->Release();
        city.Empty();
        QP::spRM = nullptr;
        QP::spOccupantManager = nullptr;
        rm->UnregisterDBSegment(*city.segment);
        rm->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(made));
    state.counters["max_pass_us"] = double(longest);
}

void BM_ModelLoader_Worker(benchmark::State& state) {
    ZoomChange(state, true);
}
BENCHMARK(BM_ModelLoader_Worker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelLoader_WorkerTuned(benchmark::State& state) {
    ZoomChange(state, true, true);
}
BENCHMARK(BM_ModelLoader_WorkerTuned)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelLoader_Sync(benchmark::State& state) {
    ZoomChange(state, false);
}
BENCHMARK(BM_ModelLoader_Sync)->Unit(benchmark::kMillisecond)->UseRealTime();

void OneThread(benchmark::State& state, bool instances) {
    LoaderBenchCity& city = LoaderCity();
    for (auto _ : state) {
        state.PauseTiming();
        cKWPersistResourceManager* rm = city.FreshManager();
        state.ResumeTiming();
        for (int32 i = 0; i < kSide * kSide; ++i) {
            cJNAutoRefCount<cIY3DResModel> model;
            rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kLoaderBenchGroup, uint32(1 + i)),
                            kIY3DResModelIID, model.AsPPVoidParam(), 0, nullptr);
            if (instances && model) {
                cIY3DModelInstance* instance = nullptr;
                model->GetModelInstance(0, &instance);
                if (instance)
                    instance->Release();
            }
            benchmark::DoNotOptimize(model.get());
        }
        state.PauseTiming();
        rm->UnregisterDBSegment(*city.segment);
        rm->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_ModelLoader_OneThreadRead(benchmark::State& state) {
    OneThread(state, false);
}
BENCHMARK(BM_ModelLoader_OneThreadRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelLoader_OneThreadReadAndInstance(benchmark::State& state) {
    OneThread(state, true);
}
BENCHMARK(BM_ModelLoader_OneThreadReadAndInstance)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
