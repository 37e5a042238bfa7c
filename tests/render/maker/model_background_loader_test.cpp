// The background loader on its worker thread: the spiral walk and its hand-over to the main thread,
// the hidden pause, the edge cases of rectangles and centres, suspension, the full queue, a message
// pass that stops inside its cells, tuning from the exemplar, and a stop that does not wait out
// the worker's sleep.
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "at_scope_end.h"
#include "city/city/vx9_city_component.h"
#include "city/simulator/vx9_simulator.h"
#include "maker_world.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/developer/vx9_prop_developer.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "props/vx_property.h"
#include "props/vx_property_help.h"
#include "render/loader/vx9_model_background_loader.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "spare_tasks.h"

namespace {

using namespace makertest;
using Loader = cVX9ModelBackgroundLoader;

// The model maker's part: records what the loader hands over and marks each occupant made for
// the view, as the maker does.
class RecordingClient final : public cIVX9ModelLoaderClient {
public:
    void LoadOccupantModelsForZoomAndRotation(cIVX9Occupant* o, int32 zoom, int32 rotation) override {
        loaded.push_back(o);
        cIVX93DPlaceableObject* p = o->GetOrCreatePlaceableObject();
        p->SetZoomLevelsCreatedFor(1u << zoom);
        p->SetRotationsCreatedFor(1u << rotation);
    }
    void LoadForZoomLevelCompleted(int32 zoom) override { completed.push_back(zoom); }
    bool HasView() const override { return view; }
    uint32 GetViewportWidth() const override { return 1024; }

    std::vector<cIVX9Occupant*> loaded;
    std::vector<int32> completed;
    bool view = true;
};

class BackgroundLoader : public StarterModelWorld {
protected:
    BackgroundLoader() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(32 * 16.0f, 32 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        simulator = new cVX9Simulator;
        simulator->AddRef();
        QP::spSimulator = simulator;
        houses = KindProperties(kHouse);
        // One small occupant in the middle of each cell (x, x) and (x, 31 - x).
        for (int32 x = 0; x < 32; ++x)
            for (int32 z : {x, 31 - x}) {
                auto* o = new MakerOccupant(kVX9OccupantTypeBuilding, houses, x * 16 + 8.0f, z * 16 + 8.0f, 2);
                o->AddRef();
                manager->InsertOccupant(o, 0);
                occupants.push_back(o);
            }
    }
    ~BackgroundLoader() override {
        loader = nullptr;
        for (MakerOccupant* o : occupants)
            o->Release();
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        QP::spSimulator = nullptr;
        simulator->Release();
        houses->Release();
    }

    void Start() {
        loader = new Loader;
        ASSERT_TRUE(loader->Init(&client));
    }

    // Waits until the worker has no task left (10 s at most).
    bool WaitIdle() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (loader->HasTasks()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    cVX9OccupantManager* manager = nullptr;
    cVX9Simulator* simulator = nullptr;
    cVXPropertyHolder* houses = nullptr;
    std::vector<MakerOccupant*> occupants;
    RecordingClient client;
    // Runs the main thread's passes until the load is walked and every cell handed over.
    bool Drain() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (loader->HasTasks() || loader->LoadedCellCount() != 0 || !loader->PendingMessages().empty()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            loader->ProcessBackgroundThreadToMainThreadCommunications();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Sign post prop i of a 16 x 16 grid of them, one to a cell, with one reference and its model
    // key in its own properties; not yet filed.
    static cVX9PropOccupant* NewSignPost(int32 i) {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(0x5100);
        SetGridBox(*prop, i);
        AddWords(*prop, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kSignPost});
        return prop;
    }
    template <class tOccupant> static void SetGridBox(tOccupant& occupant, int32 i) {
        const float x = (i % 16) * 16.0f + 4.0f, z = (i / 16) * 16.0f + 4.0f;
        const float lo[3] = {x, 0, z}, hi[3] = {x + 8, 4, z + 8};
        occupant.SetBoundingBox(lo, hi);
    }

    // One batch of eight cells a cycle and a millisecond between cycles, so that the walk spans
    // many cycles with the main thread busy in between.
    void LoadInSmallBatches() {
        cJNAutoRefCount<cVXResExemplar> tuning =
            CachedExemplar(kVX9ExemplarResourceType, kVX9LoaderTuningGroup, kVX9LoaderTuningInstance + 1);
        for (auto [id, value] : {std::pair{0x0B579C21u, 0.0f}, std::pair{0x0B579C22u, 1000.0f}}) {
            const float curve[] = {0, value};
            cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
            p->RefFloat32(curve, 2);
            tuning->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
        }
    }

    cJNAutoRefCount<Loader> loader;
};

// No thread to spare for the worker (the system's process limit reached): a load would never be
// walked, and the city, held in the load's hidden pause, would stand still for good. It goes on
// without the models.
TEST_F(BackgroundLoader, WithoutAWorkerTheCityIsNotHeldStill) {
    if (!kSpareTasksRunnable)
        GTEST_SKIP() << "a child of a program with threads cannot start threads under ThreadSanitizer";
    const SpareTasksRun run = RunWithSpareTasks(0, [&] {
        Start();
        loader->StartLoadingForZoomAndRotation(3, 1, VX9Rect<int32>(4, 4, 11, 11), VX9Point<int32>(6, 6));
        for (int pass = 0; pass < 3; ++pass)
            loader->ProcessBackgroundThreadToMainThreadCommunications();
        return (simulator->IsHiddenPaused() ? 1 : 0) | (loader->HasTasks() ? 2 : 0);
    });
    ASSERT_TRUE(run.ran) << run.why;
    if (run.exact) {
        EXPECT_EQ(run.exitCode & 1, 0) << "the simulation is held in the hidden pause";
        EXPECT_EQ(run.exitCode & 2, 0) << "a load waits for a worker that never comes";
    }
}

TEST_F(BackgroundLoader, WalksTheRectangleAndHandsItsOccupantsToTheMainThread) {
    Start();
    loader->StartLoadingForZoomAndRotation(3, 1, VX9Rect<int32>(4, 4, 11, 11), VX9Point<int32>(6, 6));
    ASSERT_TRUE(WaitIdle());
    // The worker fetched the one model the houses use, and holds it until the next load.
    EXPECT_EQ(loader->ResourceSetSize(), 1u);
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_EQ(client.completed, std::vector<int32>{3});
    EXPECT_FALSE(simulator->IsHiddenPaused()) << "paused at the start, resumed at the end";
    // The diagonal x = z crosses the 8 x 8 rectangle in 8 cells (the other one misses it).
    std::vector<cIVX9Occupant*> want;
    for (MakerOccupant* o : occupants) {
        VX9Rect<int32> c;
        o->GetBoundingCityCells(c);
        if (c.left >= 4 && c.left <= 11 && c.top >= 4 && c.top <= 11)
            want.push_back(o);
    }
    std::sort(want.begin(), want.end());
    std::vector<cIVX9Occupant*> got = client.loaded;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(want.size(), 8u);
    // Spiral order: the centre's occupant comes first.
    ASSERT_FALSE(client.loaded.empty());
    float p[3];
    client.loaded.front()->GetPosition(p);
    EXPECT_EQ(p[0], 6 * 16 + 8.0f);
    EXPECT_EQ(p[2], 6 * 16 + 8.0f);
    // A second load of the same view finds every occupant made already.
    client.loaded.clear();
    loader->StartLoadingForZoomAndRotation(3, 1, VX9Rect<int32>(4, 4, 11, 11), VX9Point<int32>(6, 6));
    ASSERT_TRUE(WaitIdle());
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_TRUE(client.loaded.empty());
    EXPECT_EQ(loader->ResourceSetSize(), 0u) << "nothing fetched for occupants already made";
}

// Out of memory on the worker while it looks at an occupant's models: that occupant's models are
// not fetched ahead, as when they cannot be made, and the load goes on to its end; the main thread
// is still handed every occupant of the walk. (An exception on the worker ends the program.)
TEST_F(BackgroundLoader, AnOccupantWhoseModelsRunOutOfMemoryIsPassedOverByTheWorker) {
    for (MakerOccupant* o : occupants) {
        float p[3];
        o->GetPosition(p);
        if (p[0] == 6 * 16 + 8.0f && p[2] == 6 * 16 + 8.0f)
            o->mQueriesRunOutOfMemory = true;
    }
    Start();
    loader->StartLoadingForZoomAndRotation(3, 1, VX9Rect<int32>(4, 4, 11, 11), VX9Point<int32>(6, 6));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(loader->ResourceSetSize(), 1u) << "the other houses' model is fetched";
    ASSERT_TRUE(Drain());
    for (MakerOccupant* o : occupants)
        o->mQueriesRunOutOfMemory = false;
    EXPECT_EQ(client.completed, std::vector<int32>{3});
    EXPECT_EQ(client.loaded.size(), 8u) << "every occupant of the walk handed over";
    EXPECT_FALSE(simulator->IsHiddenPaused());
}

TEST_F(BackgroundLoader, EdgeCasesOfTheRectangleAndCentre) {
    Start();
    // A centre outside the rectangle: finished at the first batch, no cell, messages 1 and 4.
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(4, 4, 11, 11), VX9Point<int32>(20, 20));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(loader->LoadedCellCount(), 0u);
    // (Idle notices of the worker's earlier cycles left aside.)
    std::vector<Loader::eMainThreadMessageID> messages = loader->PendingMessages();
    std::erase(messages, Loader::kThreadIdle);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(std::vector<Loader::eMainThreadMessageID>(messages.begin(), messages.begin() + 3),
              (std::vector<Loader::eMainThreadMessageID>{Loader::kPauseSimulation, Loader::kZoomLevelLoaded,
                                                          Loader::kResumeSimulation}));
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_TRUE(client.loaded.empty());
    EXPECT_EQ(client.completed, std::vector<int32>{0});

    // x2 below x1: the walk covers the one column x = 9 from z 0 to 31, whose two occupants are
    // at (9, 9) and (9, 22).
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(9, 0, 3, 31), VX9Point<int32>(9, 15));
    ASSERT_TRUE(WaitIdle());
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    ASSERT_EQ(client.loaded.size(), 2u);
    for (cIVX9Occupant* o : client.loaded) {
        float p[3];
        o->GetPosition(p);
        EXPECT_EQ(p[0], 9 * 16 + 8.0f);
    }

    // Without a city view nothing is queued and no pause is asked for.
    client.view = false;
    loader->StartLoadingForZoomAndRotation(1, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(5, 5));
    EXPECT_FALSE(loader->HasTasks());
    EXPECT_TRUE(loader->PendingMessages().empty() ||
                loader->PendingMessages().back() != Loader::kPauseSimulation);
}

// The idle notice lets the worker wait for the next load; it must not put the main thread to sleep
// (the platform's thread suspension sleeps its caller for 50 ms).
TEST_F(BackgroundLoader, AnIdleWorkerDoesNotHoldUpTheMainThread) {
    Start();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->PendingMessages().empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(loader->PendingMessages().front(), Loader::kThreadIdle);
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_EQ(loader->GetThreadState(), uint32(Loader::kThreadSuspended));
    EXPECT_LT(loader->LongestMainThreadPass(), 30000u);
    // A new load wakes it.
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 3, 3), VX9Point<int32>(1, 1));
    EXPECT_EQ(loader->GetThreadState(), uint32(Loader::kThreadResumed));
    ASSERT_TRUE(Drain());
    EXPECT_EQ(client.completed, std::vector<int32>{0});
}

TEST_F(BackgroundLoader, SuspendedLoadingWalksNothingUntilResumed) {
    Start();
    loader->SuspendLoading();
    loader->StartLoadingForZoomAndRotation(2, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(loader->HasTasks());
    EXPECT_EQ(loader->LoadedCellCount(), 0u);
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_TRUE(simulator->IsHiddenPaused()) << "the pause holds while nothing loads";
    loader->ResumeLoading();
    ASSERT_TRUE(Drain());
    EXPECT_EQ(client.loaded.size(), occupants.size());
    EXPECT_FALSE(simulator->IsHiddenPaused());
}

TEST_F(BackgroundLoader, TuningFromTheExemplarAndAFullQueue) {
    // Tuning 1 (the default loader speed): at most 10 waiting cells, the main thread handles one
    // cell and then looks at a time limit of 0, so each pass takes a single cell... after the
    // first (the count must exceed the limit); margins for zooms 0 and 1 only.
    cJNAutoRefCount<cVXResExemplar> tuning = CachedExemplar(kVX9ExemplarResourceType, kVX9LoaderTuningGroup,
                                                            kVX9LoaderTuningInstance + 1);
    tuning->AddProperty(0x0B579C2A, 10u, false);
    const float cellLimit[] = {0, 1};
    const float timeLimit[] = {0, 0};
    for (auto [id, values] : {std::pair{0x0B579C24u, cellLimit}, std::pair{0x0B579C23u, timeLimit}}) {
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
        p->RefFloat32(values, 2);
        tuning->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
    }
    AddWords(*static_cast<cVXPropertyHolder*>(tuning->AsIVXPropertyHolder()), 0x0B579C28, {20, 30});
    Start();
    EXPECT_EQ(loader->Tunables().maxWaitingCells, 10u);
    VX9Rect<int32> r(10, 10, 12, 12);
    loader->ExpandLoadRect(r, 1);
    EXPECT_EQ(r, VX9Rect<int32>(-20, -20, 42, 42)) << "zoom 1's margin from the exemplar";
    r = VX9Rect<int32>(10, 10, 12, 12);
    loader->ExpandLoadRect(r, 4);
    EXPECT_EQ(r, VX9Rect<int32>(6, 6, 16, 16)) << "zoom 4 keeps its default of 4";

    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
    // The worker stops at 10 waiting cells and waits for the main thread.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->LoadedCellCount() < 10 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(loader->LoadedCellCount(), 10u);
    EXPECT_TRUE(loader->HasTasks());
    // Each pass stops inside its cells after two and keeps its messages for the next pass.
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_FALSE(loader->PendingMessages().empty()) << "the queue is kept when cells remain";
    // Passes until the whole city is walked.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((loader->HasTasks() || loader->LoadedCellCount() != 0 || client.completed.empty()) &&
           std::chrono::steady_clock::now() < end) {
        loader->ProcessBackgroundThreadToMainThreadCommunications();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client.loaded.size(), occupants.size());
    EXPECT_EQ(client.completed, std::vector<int32>{0});
    EXPECT_GE(loader->GetProgress(), 0.0f) << "progress never goes below 0";
}

// The vehicle manager's face that says whether the player drives.
class Driving final : public cIVX9DrivingModeSource {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9DrivingModeSourceIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9DrivingModeSource*>(this);
        return true;
    }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsDrivingMode() const override { return driving; }
    bool driving = false;
};

TEST_F(BackgroundLoader, EnteringDrivingModeSelectsTuningThreeAtTheNextLoad) {
    cJNAutoRefCount<cVXResExemplar> drive = CachedExemplar(kVX9ExemplarResourceType, kVX9LoaderTuningGroup,
                                                           kVX9LoaderTuningInstance + 3);
    drive->AddProperty(0x0B579C2A, 7u, false);
    Driving vehicles;
    QP::spVehicleManager = reinterpret_cast<cIVX9VehicleManager*>(static_cast<cIKWUnknown*>(&vehicles));
    Start();
    EXPECT_EQ(loader->GetCurrentTuning(), 1u) << "the loader speed's default without render options";
    EXPECT_EQ(loader->Tunables().maxWaitingCells, 1000u);
    vehicles.driving = true;
    EXPECT_EQ(loader->Tunables().maxWaitingCells, 1000u) << "read again only when a load starts";
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 3, 3), VX9Point<int32>(1, 1));
    EXPECT_EQ(loader->Tunables().maxWaitingCells, 7u);
    ASSERT_TRUE(Drain());
    loader->Shutdown();
    QP::spVehicleManager = nullptr;
}

TEST_F(BackgroundLoader, StopWakesASleepingWorkerAndShutdownResumesTheSimulation) {
    // Five seconds between cycles while a task is queued.
    cJNAutoRefCount<cVXResExemplar> tuning = CachedExemplar(kVX9ExemplarResourceType, kVX9LoaderTuningGroup,
                                                            kVX9LoaderTuningInstance + 1);
    const float sleep[] = {0, 5000000};
    cJNAutoRefCount<cVXProperty> p(new cVXProperty(0x0B579C22));
    p->RefFloat32(sleep, 2);
    tuning->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
    const float budget[] = {0, 1};
    cJNAutoRefCount<cVXProperty> b(new cVXProperty(0x0B579C27));
    b->RefFloat32(budget, 2);
    tuning->AddProperty(static_cast<cIVXProperty*>(b.get()), false);
    const float cycle[] = {0, 0};
    cJNAutoRefCount<cVXProperty> c(new cVXProperty(0x0B579C21));
    c->RefFloat32(cycle, 2);
    tuning->AddProperty(static_cast<cIVXProperty*>(c.get()), false);
    Start();
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
    while (loader->LoadedCellCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    ASSERT_TRUE(simulator->IsHiddenPaused());
    ASSERT_TRUE(loader->HasTasks()) << "one batch a cycle, then a long sleep";
    const auto before = std::chrono::steady_clock::now();
    loader->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3))
        << "the stop did not wait out the five-second sleep";
    EXPECT_FALSE(simulator->IsHiddenPaused());
}

// A sleep between cycles past what 64 bits of microseconds hold (a plug-in's tuning may give any
// float) sleeps the longest sleep the worker takes, as a large one does, and the stop still wakes it.
// Turned into a whole number of microseconds as it stood, it was past the integer's range.
TEST_F(BackgroundLoader, ASleepPastTheIntegerRangeSleepsTheLongestSleep) {
    cJNAutoRefCount<cVXResExemplar> tuning = CachedExemplar(kVX9ExemplarResourceType, kVX9LoaderTuningGroup,
                                                            kVX9LoaderTuningInstance + 1);
    const std::pair<uint32, std::vector<float>> curves[] = {
        {0x0B579C22, {0, 1e30f}}, // sleep
        {0x0B579C27, {0, 1}},     // batch budget: one cell a cycle
        {0x0B579C21, {0, 0}},     // cycle
    };
    for (const auto& [id, curve] : curves) {
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(id));
        p->RefFloat32(curve.data(), static_cast<uint32>(curve.size()));
        tuning->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
    }
    Start();
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
    while (loader->LoadedCellCount() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Time for the worker to end its cycle and go to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(loader->HasTasks()) << "one batch a cycle, then the sleep";
    const auto before = std::chrono::steady_clock::now();
    loader->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

// The game's own props: the worker takes and drops references to them through the occupant
// manager while the main thread does the same (as the messages that carry them do), so their
// reference counts must be atomic.
TEST_F(BackgroundLoader, RealPropsCountReferencesFromBothThreads) {
    VX9SetPlaceableObjectMaker([]() -> cIVX93DPlaceableObject* {
        auto* p = new MakerPlaceable;
        p->AddRef();
        return p;
    });
    const AtScopeEnd undoPlaceableObjectMaker([] { VX9SetPlaceableObjectMaker(nullptr); });
    std::vector<cVX9PropOccupant*> props;
    for (int32 i = 0; i < 256; ++i) {
        cVX9PropOccupant* prop = NewSignPost(i);
        ASSERT_TRUE(manager->InsertOccupant(prop, 0));
        props.push_back(prop);
    }
    LoadInSmallBatches();
    Start();
    loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 15, 15), VX9Point<int32>(8, 8));
    while (loader->HasTasks())
        for (cVX9PropOccupant* prop : props) {
            prop->AddRef();
            prop->Release();
        }
    ASSERT_TRUE(Drain());
    std::vector<cIVX9Occupant*> got = client.loaded;
    std::erase_if(got, [](cIVX9Occupant* o) { return o->GetType() != kVX9OccupantTypeProp; });
    EXPECT_EQ(got.size(), props.size());
    loader->Shutdown();
    for (cVX9PropOccupant* prop : props) {
        manager->RemoveOccupant(prop, true, 0);
        prop->Release();
    }
}

// The main thread switches props on and off and shows and hides them (as their timers do at night
// and in their time-of-day windows) while the worker reads the same props' state and flags and the
// masks of their placeable objects, which share a word with the visibility switch.
TEST_F(BackgroundLoader, PropsSwitchedAndShownWhileTheWorkerReadsThem) {
    VX9InstallPlaceableObjectMaker();
    std::vector<cVX9PropOccupant*> props;
    for (int32 i = 0; i < 256; ++i) {
        cVX9PropOccupant* prop = NewSignPost(i);
        ASSERT_NE(prop->GetOrCreatePlaceableObject(), nullptr);
        ASSERT_TRUE(prop->PlaceInOccupantManager(true));
        props.push_back(prop);
    }
    LoadInSmallBatches();
    Start();
    loader->StartLoadingForZoomAndRotation(2, 1, VX9Rect<int32>(0, 0, 15, 15), VX9Point<int32>(8, 8));
    bool shown = false;
    while (loader->HasTasks()) {
        shown = !shown;
        for (cVX9PropOccupant* prop : props) {
            prop->SetState(shown ? kVX9PropStateOn : kVX9PropStateOff);
            prop->PlaceInRenderer(shown);
        }
    }
    ASSERT_TRUE(Drain());
    std::vector<cIVX9Occupant*> got = client.loaded;
    std::erase_if(got, [](cIVX9Occupant* o) { return o->GetType() != kVX9OccupantTypeProp; });
    EXPECT_EQ(got.size(), props.size());
    for (cVX9PropOccupant* prop : props) {
        const cIVX93DPlaceableObject* placeable = prop->GetPlaceableObject();
        EXPECT_EQ(placeable->GetZoomLevelsCreatedFor(), 1u << 2);
        EXPECT_EQ(placeable->GetRotationsCreatedFor(), 1u << 1);
        EXPECT_EQ(placeable->IsVisible(), shown);
        EXPECT_EQ(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer), shown);
        EXPECT_EQ(prop->GetState(), shown ? kVX9PropStateOn : kVX9PropStateOff);
    }
    loader->Shutdown();
    for (cVX9PropOccupant* prop : props) {
        prop->PlaceInOccupantManager(false);
        prop->Release();
    }
    VX9SetPlaceableObjectMaker(nullptr);
}

// Placeable objects made on the main thread while the worker walks the same occupants (a lot's
// lights or its base textures changing, before the model maker has made the occupant's models):
// the worker sees either no object or the whole new one.
TEST_F(BackgroundLoader, PlaceableObjectsMadeWhileTheWorkerWalks) {
    VX9InstallPlaceableObjectMaker();
    std::vector<cVX9PropOccupant*> props;
    for (int32 i = 0; i < 256; ++i) {
        cVX9PropOccupant* prop = NewSignPost(i);
        ASSERT_TRUE(prop->PlaceInOccupantManager(true));
        props.push_back(prop);
    }
    LoadInSmallBatches();
    Start();
    loader->StartLoadingForZoomAndRotation(2, 1, VX9Rect<int32>(0, 0, 15, 15), VX9Point<int32>(8, 8));
    // The spiral starts at the centre: objects are made from the edge inwards, ahead of the walk.
    for (size_t i = 0; i < props.size() && loader->HasTasks(); ++i) {
        const size_t at = i % 2 == 0 ? i / 2 : props.size() - 1 - i / 2;
        ASSERT_NE(props[at]->GetOrCreatePlaceableObject(), nullptr);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ASSERT_TRUE(Drain());
    for (cVX9PropOccupant* prop : props)
        ASSERT_NE(prop->GetOrCreatePlaceableObject(), nullptr);
    std::vector<cIVX9Occupant*> got = client.loaded;
    std::erase_if(got, [](cIVX9Occupant* o) { return o->GetType() != kVX9OccupantTypeProp; });
    EXPECT_EQ(got.size(), props.size());
    for (cVX9PropOccupant* prop : props) {
        EXPECT_EQ(prop->GetPlaceableObject()->GetZoomLevelsCreatedFor(), 1u << 2);
        EXPECT_EQ(prop->GetPlaceableObject()->GetRotationsCreatedFor(), 1u << 1);
    }
    loader->Shutdown();
    for (cVX9PropOccupant* prop : props) {
        prop->PlaceInOccupantManager(false);
        prop->Release();
    }
    VX9SetPlaceableObjectMaker(nullptr);
}

// The main thread goes on adding to the own properties of placed occupants while the worker looks
// up their model keys in the same tables: the prop developer writes its requester index on each
// prop it has just placed, a building is named, an occupant joins a group. An addition may move
// the whole table, so the worker must never search one the main thread is changing.
TEST_F(BackgroundLoader, PropertiesAddedWhileTheWorkerReadsThem) {
    VX9InstallPlaceableObjectMaker();
    std::vector<cVX9Occupant*> placed;
    for (int32 i = 0; i < 256; ++i) {
        cVX9Occupant* occupant = nullptr;
        if (i % 2 == 0) {
            occupant = NewSignPost(i);
        } else {
            auto* building = new cVX9BuildingOccupant;
            building->AddRef();
            SetGridBox(*building, i);
            AddWords(*building, kVX9ModelKeySingle, {kVX9ModelResourceType, kStarterGroup, kSignPost});
            occupant = building;
        }
        ASSERT_TRUE(manager->InsertOccupant(occupant, 0));
        placed.push_back(occupant);
    }
    LoadInSmallBatches();
    Start();
    loader->StartLoadingForZoomAndRotation(2, 1, VX9Rect<int32>(0, 0, 15, 15), VX9Point<int32>(8, 8));
    uint32 round = 0;
    while (loader->HasTasks()) {
        ++round;
        for (cVX9Occupant* occupant : placed) {
            if (occupant->GetType() == kVX9OccupantTypeProp) {
                // The slot emptied and a prop placed in it again, for another requester.
                occupant->RemoveProperty(kVX9PropertyPropRequesterIndex, false);
                cVXPropertyHelp::SetPropertyValue(occupant, kVX9PropertyPropRequesterIndex, round);
            } else {
                occupant->RemoveProperty(kVX9PropertyBuildingUserName, false);
                static_cast<cVX9BuildingOccupant*>(occupant)->SetName(cJNString("Town Hall"));
            }
            occupant->AddOccupantGroup(0x1500 + round % 4);
        }
    }
    ASSERT_TRUE(Drain());
    EXPECT_GT(round, 0u);
    std::vector<cIVX9Occupant*> got = client.loaded;
    std::erase_if(got, [&](cIVX9Occupant* o) { return std::find(placed.begin(), placed.end(), o) == placed.end(); });
    EXPECT_EQ(got.size(), placed.size());
    // The worker found the sign post in every own table however the tables moved (and the house
    // of the fixture's occupants on the diagonal).
    EXPECT_EQ(loader->ResourceSetSize(), 2u);
    for (cVX9Occupant* occupant : placed) {
        uint32 index = 0;
        cJNString name;
        if (occupant->GetType() == kVX9OccupantTypeProp) {
            EXPECT_TRUE(cVXPropertyHelp::GetPropertyValue(occupant, kVX9PropertyPropRequesterIndex, index));
            EXPECT_EQ(index, round);
        } else {
            EXPECT_TRUE(static_cast<cVX9BuildingOccupant*>(occupant)->GetName(name));
            EXPECT_STREQ(name.ToChar(), "Town Hall");
        }
        EXPECT_TRUE(occupant->IsOccupantGroup(0x1500 + round % 4));
    }
    loader->Shutdown();
    for (cVX9Occupant* occupant : placed) {
        manager->RemoveOccupant(occupant, true, 0);
        occupant->Release();
    }
    VX9SetPlaceableObjectMaker(nullptr);
}

} // namespace

namespace {

// Tuning data whose batch budget is not positive (0, or below 0 over part of the load) must not
// leave a load unwalked, with the simulation held in its hidden pause for good, nor keep the
// worker spinning on the loader's lock.
TEST_F(BackgroundLoader, ABatchBudgetThatIsNotPositiveStillWalksTheLoad) {
    cJNAutoRefCount<cVXResExemplar> tuning =
        CachedExemplar(kVX9ExemplarResourceType, kVX9LoaderTuningGroup, kVX9LoaderTuningInstance + 1);
    for (const std::vector<float>& curve : {std::vector<float>{0, 0}, std::vector<float>{0, -3, 2, 5}}) {
        SCOPED_TRACE(curve[1]);
        // A property of the same id replaces the one before.
        cJNAutoRefCount<cVXProperty> p(new cVXProperty(0x0B579C27));
        p->RefFloat32(curve.data(), static_cast<uint32>(curve.size()));
        tuning->AddProperty(static_cast<cIVXProperty*>(p.get()), false);
        client.loaded.clear();
        client.completed.clear();
        Start();
        loader->StartLoadingForZoomAndRotation(0, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
        ASSERT_TRUE(Drain()) << "the load never finished";
        EXPECT_EQ(client.loaded.size(), occupants.size());
        EXPECT_EQ(client.completed, std::vector<int32>{0});
        EXPECT_FALSE(simulator->IsHiddenPaused());
        loader->Shutdown();
        for (MakerOccupant* o : occupants)
            if (cIVX93DPlaceableObject* placeable = o->GetPlaceableObject()) {
                placeable->SetZoomLevelsCreatedFor(0);
                placeable->SetRotationsCreatedFor(0);
            }
    }
}

} // namespace

// A load cancelled before it is walked (the maker's view changed while the city was being saved)
// leaves no load to lift the hidden pause: the cancel lifts it, whether the pause was already in
// force or still waiting in the queue for the main thread.
TEST_F(BackgroundLoader, ACancelledLoadLeavesTheSimulationRunning) {
    Start();
    loader->SuspendLoading();
    for (const bool pauseSeen : {true, false}) {
        SCOPED_TRACE(pauseSeen ? "pause in force" : "pause still queued");
        loader->StartLoadingForZoomAndRotation(2, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
        if (pauseSeen) {
            loader->ProcessBackgroundThreadToMainThreadCommunications();
            ASSERT_TRUE(simulator->IsHiddenPaused());
        }
        loader->CancelAllLoadTasks();
        EXPECT_FALSE(loader->HasTasks());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        loader->ProcessBackgroundThreadToMainThreadCommunications();
        EXPECT_FALSE(simulator->IsHiddenPaused());
    }
    // A load started after the cancel pauses again and resumes when it is walked.
    loader->StartLoadingForZoomAndRotation(2, 0, VX9Rect<int32>(0, 0, 31, 31), VX9Point<int32>(16, 16));
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    EXPECT_TRUE(simulator->IsHiddenPaused());
    loader->ResumeLoading();
    ASSERT_TRUE(Drain());
    EXPECT_FALSE(simulator->IsHiddenPaused());
    EXPECT_EQ(client.loaded.size(), occupants.size());
}

// A city that closes shuts its occupant manager down before the city view lets go of the model
// maker and its loader: the worker may still be walking cells as the manager goes. Its questions
// then find nothing, the walk ends, and the simulation is left running.
TEST_F(BackgroundLoader, TheOccupantManagerShutDownWhileTheWorkerWalks) {
    // A rectangle reaching far past the city's 32 cells, walked eight cells a cycle, so that the
    // walk lasts many cycles after its first.
    LoadInSmallBatches();
    Start();
    loader->StartLoadingForZoomAndRotation(2, 0, VX9Rect<int32>(-48, -48, 79, 79), VX9Point<int32>(16, 16));
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->LoadedCellCount() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    if (!loader->HasTasks())
        GTEST_SKIP() << "the worker walked the whole load before the manager went";
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_FALSE(manager->IsInitialized());
    ASSERT_TRUE(Drain());
    EXPECT_LT(client.loaded.size(), occupants.size()) << "the cells walked after the shutdown hold nobody";
    EXPECT_FALSE(simulator->IsHiddenPaused());
    loader->Shutdown();
}
