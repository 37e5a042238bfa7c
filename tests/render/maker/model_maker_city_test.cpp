// A city of 10,000 buildings, trees and sign posts from the starter models, seen through the
// model maker and its background loader: models exist exactly for the occupants inside the load
// rectangle, scrolling and zooming load the new area on the worker and unloading empties the rest,
// and the loaded set does not depend on the worker's timing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <system_error>
#include <thread>

#include "framework/messages/jn_message2_standard.h"
#include "maker_world.h"
#include "model3d/interfaces/y3d_model_instance_interface.h"
#include "props/vx_property.h"
#include "render/loader/vx9_model_background_loader.h"
#include "render/maker/vx9_model_maker.h"
#include "spare_tasks.h"

namespace {

using namespace makertest;

constexpr int32 kCityCells = 128; // 2048 x 2048 world units

class MakerCity : public StarterModelWorld {
protected:
    MakerCity() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kCityCells * 16.0f, kCityCells * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        kinds[0] = KindProperties(kHouse);
        // Trees show a sign post as their far stand-in at levels 0 and 1, so a zoom across that
        // boundary rebuilds them.
        kinds[1] = new cVXPropertyHolder;
        kinds[1]->AddRef();
        AddWords(*kinds[1], kVX9ModelKeyPerLevel,
                 {kVX9ModelResourceType, kStarterGroup, kSignPost, kSignPost, kTree, kTree, kTree});
        kinds[2] = KindProperties(kSignPost);
    }
    ~MakerCity() override {
        if (maker) {
            maker->Shutdown();
            maker->Release();
        }
        cVX9ModelBackgroundLoader::SetClock(nullptr);
        // The models hold their occupant: empty the sets first, as the occupants' shutdown does.
        for (MakerOccupant* o : occupants)
            if (o->placeable())
                o->placeable()->RemoveAll();
        for (MakerOccupant* o : occupants)
            o->Release();
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        for (cVXPropertyHolder* k : kinds)
            k->Release();
    }

    // Fills the city with `count` occupants at places drawn from a fixed sequence: a third each
    // of houses (two cells wide), trees and sign posts.
    void Populate(int32 count) {
        uint32 seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const uint32 types[3] = {kVX9OccupantTypeBuilding, kVX9OccupantTypeFlora, kVX9OccupantTypeProp};
        for (int32 i = 0; i < count; ++i) {
            const int32 kind = i % 3;
            const float half = kind == 0 ? 12.0f : 4.0f;
            const float x = 16.0f + static_cast<float>(next() % ((kCityCells - 2) * 16));
            const float z = 16.0f + static_cast<float>(next() % ((kCityCells - 2) * 16));
            auto* o = new MakerOccupant(types[kind], kinds[kind], x, z, half);
            o->AddRef();
            ASSERT_TRUE(manager->InsertOccupant(o, 0));
            occupants.push_back(o);
        }
    }

    void MakeMaker(bool background) {
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(background);
        maker->SetCityCells(kCityCells, kCityCells);
        ASSERT_TRUE(maker->Init());
        maker->DoPostCityInit();
    }

    // Ticks until the background load is done (or 60 s have passed), as the view's animation
    // tick would; the longest message pass is the longest a frame waited on loading.
    void TickUntilLoaded() {
        cVX9ModelBackgroundLoader* loader = maker->GetBackgroundLoader();
        ASSERT_NE(loader, nullptr);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (maker->IsBackgroundLoadRunning() || loader->HasTasks() || loader->LoadedCellCount() != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the load never finished";
            maker->DoAnimationTick(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        maker->DoAnimationTick(1);
    }

    // The camera control's notices, as the message server delivers them.
    void Send(uint32 type, void* first = nullptr, void* second = nullptr) {
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(type);
        m->SetVoid1(first);
        m->SetVoid2(second);
        maker->DoMessage(m.get());
    }

    void Scroll(const VX9Rect<int32>& cells) {
        view.cells = cells;
        Send(kVX9MsgViewScrolled);
    }

    // The first notice of a zoom change, then the second once the view has settled.
    void Zoom(int32 zoom) {
        int32 from[2] = {view.zoom, view.rotation};
        int32 to[2] = {zoom, view.rotation};
        view.zoom = zoom;
        Send(kVX9MsgZoomRotationChanged, from, to);
        Send(kVX9MsgZoomRotationSettled, from, to);
    }

    // The resource of a starter model, to compare with an instance's own.
    cIY3DResModel* Model(uint32 instance) {
        cIY3DResModel* model = nullptr;
        rm->GetResource(cKWPersistResourceKey(kVX9ModelResourceType, kStarterGroup, instance), kIY3DResModelIID,
                        reinterpret_cast<void**>(&model), 0, nullptr);
        if (model)
            model->Release(); // the cache keeps it
        return model;
    }

    static bool Overlaps(const VX9Rect<int32>& a, const VX9Rect<int32>& b) {
        return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
    }

    // Every occupant inside the load rectangle has its model for the zoom; the count of those
    // outside that still hold models is returned.
    int32 CheckInsideLoaded(int32 zoom) {
        cIY3DResModel* signPost = Model(kSignPost);
        cIY3DResModel* tree = Model(kTree);
        const VX9Rect<int32> load = maker->GetModelLoadRect();
        int32 outsideWithModels = 0;
        for (MakerOccupant* o : occupants) {
            VX9Rect<int32> cells;
            o->GetBoundingCityCells(cells);
            MakerPlaceable* p = o->placeable();
            const uint32 models = p ? p->GetModelCount() : 0;
            if (Overlaps(cells, load)) {
                EXPECT_EQ(models, 1u) << "occupant at cells " << cells.left << "," << cells.top;
                if (models == 1 && o->GetType() == kVX9OccupantTypeFlora) {
                    cJNAutoRefCount<cIY3DModelInstance> instance;
                    EXPECT_TRUE(p->models[0]->QueryInterface(kIY3DModelInstanceIID, instance.AsPPVoidParam()));
                    EXPECT_EQ(instance ? instance->GetResModel() : nullptr, zoom < 2 ? signPost : tree) << "the tree level";
                }
            } else if (models != 0) {
                ++outsideWithModels;
            }
        }
        return outsideWithModels;
    }

    // Occupants inside the load rectangle without their model; -1 when none stands inside.
    int32 MissingInsideLoad() const {
        const VX9Rect<int32> load = maker->GetModelLoadRect();
        int32 inside = 0, missing = 0;
        for (MakerOccupant* o : occupants) {
            VX9Rect<int32> cells;
            o->GetBoundingCityCells(cells);
            if (!Overlaps(cells, load))
                continue;
            ++inside;
            missing += !o->placeable() || o->placeable()->GetModelCount() != 1;
        }
        return inside == 0 ? -1 : missing;
    }

    // Which occupants hold models, with their masks.
    std::vector<uint32> Snapshot() const {
        std::vector<uint32> s;
        for (MakerOccupant* o : occupants) {
            MakerPlaceable* p = o->placeable();
            s.push_back(p ? (p->GetModelCount() << 16) | (p->GetZoomLevelsCreatedFor() << 4) |
                                p->GetRotationsCreatedFor()
                          : 0xFFFFFFFF);
        }
        return s;
    }

    cVX9OccupantManager* manager = nullptr;
    cVXPropertyHolder* kinds[3] = {};
    std::vector<MakerOccupant*> occupants;
    MakerView view;
    cVX9ModelMaker* maker = nullptr;
};

TEST_F(MakerCity, TenThousandOccupantsLoadAndUnloadWithTheView) {
    Populate(10000);
    view.zoom = 2;
    view.cells = VX9Rect<int32>(20, 20, 40, 36);
    MakeMaker(true);
    // The loader's least margin at zoom 2 is 6 cells around the visible area.
    EXPECT_EQ(maker->GetModelLoadRect(), VX9Rect<int32>(14, 14, 47, 43));
    EXPECT_EQ(CheckInsideLoaded(2), 0) << "only the load rectangle is made at start";

    // Scroll far away: the worker walks the new area and the main thread makes its models.
    Scroll(VX9Rect<int32>(80, 70, 100, 86));
    EXPECT_EQ(maker->GetModelLoadRect(), VX9Rect<int32>(74, 64, 107, 93));
    TickUntilLoaded();
    EXPECT_GT(CheckInsideLoaded(2), 0) << "the old area keeps its models until unloading";
    // Little free memory and a changed view: the application timer unloads the rest.
    maker->UnloadUnnecessaryModels();
    EXPECT_EQ(CheckInsideLoaded(2), 0);

    // Zoom in: the load rectangle shrinks to the zoom's margin and the models are made anew for
    // zoom 4 around the view.
    // (The load rectangle keeps the old zoom's margin until the view next moves.)
    Zoom(4);
    EXPECT_EQ(maker->GetZoom(), 4);
    EXPECT_EQ(maker->GetModelLoadRect(), VX9Rect<int32>(74, 64, 107, 93));
    TickUntilLoaded();
    Scroll(VX9Rect<int32>(82, 72, 94, 80));
    EXPECT_EQ(maker->GetModelLoadRect(), VX9Rect<int32>(78, 68, 99, 85)) << "zoom 4's margin is 4 cells";
    TickUntilLoaded();
    maker->UnloadUnnecessaryModels();
    EXPECT_EQ(CheckInsideLoaded(4), 0);

    // Zooming out to 0 rebuilds the trees as their far stand-in; a scroll then widens the
    // rectangle to zoom 0's margin of 8 cells and loads the ring around it.
    Zoom(0);
    TickUntilLoaded();
    Scroll(VX9Rect<int32>(60, 50, 100, 80));
    EXPECT_EQ(maker->GetModelLoadRect(), VX9Rect<int32>(52, 42, 109, 89));
    TickUntilLoaded();
    maker->UnloadUnnecessaryModels();
    EXPECT_EQ(CheckInsideLoaded(0), 0);

    const uint64 longest = maker->GetBackgroundLoader()->LongestMainThreadPass();
    std::printf("[ city ] longest main-thread loading pass: %llu us\n", static_cast<unsigned long long>(longest));
    RecordProperty("longest_main_thread_pass_us", std::to_string(longest));
}

TEST_F(MakerCity, WithPlentyOfFreeMemoryNothingIsUnloaded) {
    Populate(2000);
    MakerMemory::free = 4096;
    MakeMaker(true);
    Scroll(VX9Rect<int32>(80, 70, 100, 86));
    TickUntilLoaded();
    const std::vector<uint32> before = Snapshot();
    maker->UnloadUnnecessaryModels();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(maker->HasViewChanged()) << "the flag is consumed";
}

// A turn of the view with the worker drops at once the models made for other rotations, all but
// those made for every rotation; the worker then makes them anew for the new one.
TEST_F(MakerCity, ATurnDropsTheModelsOfOtherRotationsBeforeTheWorkerReloads) {
    Populate(600);
    MakeMaker(true);
    TickUntilLoaded();
    MakerOccupant* everyRotation = nullptr;
    size_t withModels = 0;
    for (MakerOccupant* o : occupants)
        if (o->placeable() && o->placeable()->GetModelCount() != 0) {
            ++withModels;
            if (everyRotation == nullptr) {
                everyRotation = o;
                o->placeable()->SetZoomLevelsCreatedFor(kVX9AllZoomsMask);
                o->placeable()->SetRotationsCreatedFor(kVX9AllRotationsMask);
            }
        }
    ASSERT_GT(withModels, 1u);
    int32 from[2] = {view.zoom, 0}, to[2] = {view.zoom, 1};
    view.rotation = 1;
    Send(kVX9MsgZoomRotationChanged, from, to);
    for (MakerOccupant* o : occupants) {
        const uint32 models = o->placeable() ? o->placeable()->GetModelCount() : 0;
        EXPECT_EQ(models, o == everyRotation ? 1u : 0u);
    }
    Send(kVX9MsgZoomRotationSettled, from, to);
    TickUntilLoaded();
    size_t reloaded = 0;
    for (MakerOccupant* o : occupants)
        if (o->placeable() && o->placeable()->GetModelCount() != 0) {
            ++reloaded;
            EXPECT_NE(o->placeable()->GetRotationsCreatedFor() & (1u << 1), 0u);
        }
    EXPECT_EQ(reloaded, withModels);
}

// A load that finishes while the main thread is busy leaves its notice waiting; a zoom started
// before that notice is handled begins a new load, which the old notice must not mark finished:
// the next scroll then moves the running load instead of starting it over.
TEST_F(MakerCity, TheNoticeOfAReplacedLoadLeavesTheNewLoadRunning) {
    Populate(600);
    view.zoom = 2;
    view.cells = VX9Rect<int32>(20, 20, 24, 24);
    MakeMaker(true);
    TickUntilLoaded();
    cVX9ModelBackgroundLoader* loader = maker->GetBackgroundLoader();
    Scroll(VX9Rect<int32>(60, 60, 64, 64));
    ASSERT_TRUE(maker->IsBackgroundLoadRunning());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (loader->HasTasks()) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the worker never finished the scroll's load";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The worker holds the zoom's load until the notices are through.
    loader->SuspendLoading();
    Zoom(3);
    ASSERT_TRUE(loader->HasTasks());
    maker->DoAnimationTick(1);
    EXPECT_TRUE(maker->IsBackgroundLoadRunning()) << "the scroll's notice ended the zoom's load";
    EXPECT_TRUE(loader->IsSimHiddenPaused()) << "the zoom's load holds the hidden pause";
    Scroll(VX9Rect<int32>(66, 60, 70, 64));
    const std::vector<cVX9ModelBackgroundLoader::eMainThreadMessageID> pending = loader->PendingMessages();
    EXPECT_EQ(std::count(pending.begin(), pending.end(), cVX9ModelBackgroundLoader::kPauseSimulation), 0)
        << "the scroll started the load over";
    loader->ResumeLoading();
    TickUntilLoaded();
    EXPECT_FALSE(maker->IsBackgroundLoadRunning()) << "the zoom's own notice ends it";
    CheckInsideLoaded(3); // every occupant of the moved load rectangle has its zoom 3 model
}

// The worker's timing decides only when cells arrive, never which models exist: a run with a
// clock that makes every cycle end after one batch and one that never ends a cycle give the same
// set, and so does loading without the worker.
uint64 gFastClock = 0;
uint64 RacingClock() {
    return gFastClock += 1000000;
}

TEST_F(MakerCity, TheSameViewLoadsTheSameModelsWhateverTheTiming) {
    Populate(3000);
    // 48 MB installed: without the worker the radius around the view is 6 cells at zooms 2 and 3,
    // the worker's least margin at those zooms.
    MakerMemory::total = 48;
    auto run = [this](int mode) {
        if (mode == 1) {
            cVX9ModelBackgroundLoader::SetClock(&RacingClock);
            // A millisecond between the worker's cycles rather than the default 65: with a cycle
            // a batch, the load's hundreds of cycles would otherwise wait out seconds of sleep.
            cJNAutoRefCount<cVXResExemplar> tuning = CachedExemplar(
                kVX9ExemplarResourceType, kVX9LoaderTuningGroup, kVX9LoaderTuningInstance + 1);
            const float sleep[] = {0, 1000.0f};
            cJNAutoRefCount<cVXProperty> p(new cVXProperty(0x0B579C22));
            p->RefFloat32(sleep, 2);
            tuning->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
        }
        view.zoom = 2;
        view.cells = VX9Rect<int32>(20, 20, 40, 36);
        MakeMaker(mode != 2);
        Scroll(VX9Rect<int32>(60, 50, 80, 66));
        if (mode != 2)
            TickUntilLoaded();
        Zoom(3);
        if (mode != 2)
            TickUntilLoaded();
        maker->UnloadUnnecessaryModels();
        std::vector<uint32> s = Snapshot();
        maker->Shutdown();
        maker->Release();
        maker = nullptr;
        cVX9ModelBackgroundLoader::SetClock(nullptr);
        for (MakerOccupant* o : occupants)
            if (o->placeable())
                o->placeable()->RemoveAll();
        return s;
    };
    const std::vector<uint32> steady = run(0);
    EXPECT_EQ(run(1), steady);
    // Without the worker the maker loads the same set on the main thread; only the zoom masks
    // differ (the synchronous path makes models for the zoom at once).
    const std::vector<uint32> direct = run(2);
    ASSERT_EQ(direct.size(), steady.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(direct[i] >> 16, steady[i] >> 16) << i;
}


// No thread could be started for the worker: the maker makes the models on the main thread, as it
// does with background loading off, and does not take the load the loader refused for running (the
// scrolls after it would only move a load that does not exist): once threads are to be had again
// the next scroll starts the worker.
TEST_F(MakerCity, WithoutAWorkerTheMainThreadMakesTheModelsAndTheNextScrollTriesAgain) {
    if (!kSpareTasksRunnable)
        GTEST_SKIP() << "a child of a program with threads cannot start threads under ThreadSanitizer";
    Populate(600);
    view.zoom = 2;
    view.cells = VX9Rect<int32>(20, 20, 24, 24);
    const SpareTasksRun run = RunWithSpareTasks(1, [&] {
        // The one thread there is room for is taken until the first loads have failed.
        const long before = TasksOfUser(::getuid());
        std::promise<void> letGo;
        std::thread holder;
        try {
            holder = std::thread([done = letGo.get_future()]() mutable { done.wait(); });
        } catch (const std::system_error&) {
            return 16;
        }
        MakeMaker(true);
        Scroll(VX9Rect<int32>(60, 60, 64, 64));
        const bool queuedWithoutWorker = maker->GetBackgroundLoader()->HasTasks();
        const bool runningWithoutWorker = maker->IsBackgroundLoadRunning();
        const int32 missingWithoutWorker = MissingInsideLoad();
        letGo.set_value();
        holder.join();
        // A joined thread leaves the count a moment after the join returns.
        for (int wait = 0; wait < 2000 && TasksOfUser(::getuid()) > before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Scroll(VX9Rect<int32>(66, 60, 70, 64));
        const bool retried = maker->IsBackgroundLoadRunning(); // only the main thread's tick clears it
        cVX9ModelBackgroundLoader* loader = maker->GetBackgroundLoader();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((maker->IsBackgroundLoadRunning() || loader->HasTasks() || loader->LoadedCellCount() != 0) &&
               std::chrono::steady_clock::now() < limit) {
            maker->DoAnimationTick(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        maker->DoAnimationTick(1);
        const int32 missing = MissingInsideLoad();
        return (queuedWithoutWorker ? 1 : 0) | (runningWithoutWorker ? 2 : 0) | (missing != 0 ? 4 : 0) |
               (missingWithoutWorker != 0 ? 32 : 0) | (retried ? 0 : 64) |
               (missing < 0 || missingWithoutWorker < 0 ? 8 : 0);
    });
    ASSERT_TRUE(run.ran) << run.why;
    if (!run.exact)
        GTEST_SKIP() << "not run as root: the room is only about one thread, and the checks need it exact";
    ASSERT_NE(run.exitCode, 16) << "no room for the thread that takes up the room";
    ASSERT_EQ(run.exitCode & 8, 0) << "no occupant stands in the load rectangle";
    EXPECT_EQ(run.exitCode & 1, 0) << "a load was queued with no worker to walk it";
    EXPECT_EQ(run.exitCode & 2, 0) << "the maker takes the load that found no worker for running";
    EXPECT_EQ(run.exitCode & 32, 0) << "without a worker the area scrolled to has no models";
    EXPECT_EQ(run.exitCode & 64, 0) << "the scroll after threads were to be had started no worker";
    EXPECT_EQ(run.exitCode & 4, 0) << "the area the worker loaded has no models";
}

} // namespace

namespace {

// While the worker walks a new area, occupants there are demolished (removed, their models
// destroyed, and let go of by the city), and then the city closes with the load still running:
// nothing gone is handed to the main thread, and nothing is left paused or held.
TEST_F(MakerCity, OccupantsDemolishedAndTheCityClosedWhileTheWorkerLoads) {
    Populate(3000);
    MakeMaker(true);
    cVX9ModelBackgroundLoader* loader = maker->GetBackgroundLoader();
    ASSERT_NE(loader, nullptr);
    Scroll(VX9Rect<int32>(80, 70, 100, 86));
    const VX9Rect<int32> load = maker->GetModelLoadRect();
    std::vector<MakerOccupant*> kept;
    int32 demolished = 0;
    for (size_t i = 0; i < occupants.size(); ++i) {
        MakerOccupant* o = occupants[i];
        VX9Rect<int32> cells;
        o->GetBoundingCityCells(cells);
        if (i % 2 == 0 && Overlaps(cells, load)) {
            maker->DoOccupantRemoved(o, false, o->GetType());
            ASSERT_TRUE(manager->RemoveOccupant(o, true, 0));
            maker->DoOccupantDestroyed(o, false, o->GetType());
            if (o->placeable())
                o->placeable()->RemoveAll();
            o->Release();
            ++demolished;
            if (demolished % 50 == 0)
                maker->DoAnimationTick(1);
        } else {
            kept.push_back(o);
        }
    }
    occupants = kept;
    ASSERT_GT(demolished, 50);
    TickUntilLoaded();
    int32 missing = 0;
    for (MakerOccupant* o : occupants) {
        VX9Rect<int32> cells;
        o->GetBoundingCityCells(cells);
        if (Overlaps(cells, load) && (!o->placeable() || o->placeable()->GetModelCount() != 1))
            ++missing;
    }
    EXPECT_EQ(missing, 0) << "every occupant still standing in the new area has its model";

    // Close the city in the middle of the next load.
    Zoom(4);
    Scroll(VX9Rect<int32>(20, 20, 40, 36));
    maker->DoAnimationTick(1);
    maker->Shutdown();
    EXPECT_EQ(maker->GetBackgroundLoader(), nullptr);
    maker->DoAnimationTick(1); // a tick that comes after the close
}

} // namespace
