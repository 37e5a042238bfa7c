// The model loader's worker with its allocations failing from some point of a load on: nothing may
// leave the worker (an exception there ends the program), the load still ends, the client hears
// that it did, and the simulation's hidden pause is lifted. Occupants the worker had no memory to
// hand over get their models at the next load.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "allocation_failure/console_told_once.h"
#include "allocation_failure/failing_allocations.h"
#include "city/simulator/vx9_simulator.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant.h"
#include "render/loader/vx9_model_background_loader.h"

using namespace allocfail;

namespace {

constexpr int32 kCells = 8; // the city's side, in standard cells: one occupant in each

// Where the worker's allocations start failing: the worker arms it the first time it looks at an
// occupant in a load (the loader's filter asks each for its models), and it lasts while the worker
// thread does.
struct Failure {
    std::thread::id mainThread = std::this_thread::get_id();
    uint64_t nth = 0; // 0: nothing fails
    bool onwards = false;
    std::atomic<bool> armed{false};
};
Failure gFailure;

class CellOccupant final : public cVX9Occupant {
public:
    CellOccupant(int32 x, int32 z) {
        mType = kVX9OccupantTypeBuilding;
        mMin[0] = float(x) * 16.0f + 4.0f;
        mMin[2] = float(z) * 16.0f + 4.0f;
        mMax[0] = mMin[0] + 8.0f;
        mMax[1] = 4.0f;
        mMax[2] = mMin[2] + 8.0f;
    }
    void GetBoundingBox(float min[3], float max[3]) const override {
        std::copy(mMin, mMin + 3, min);
        std::copy(mMax, mMax + 3, max);
    }
    cIVX93DPlaceableObject* GetPlaceableObject() const override {
        if (gFailure.nth != 0 && std::this_thread::get_id() != gFailure.mainThread &&
            !gFailure.armed.exchange(true)) {
            // Lives with the worker's thread-local count; made in place, so that arming allocates
            // nothing.
            thread_local std::optional<FailingAllocation> failing;
            failing.emplace(gFailure.nth, gFailure.onwards);
        }
        return nullptr; // no models made: the filter takes the occupant
    }
    float mMin[3] = {}, mMax[3] = {};
};

// The model maker's side: which occupants were handed over, and which loads were completed.
class Client final : public cIVX9ModelLoaderClient {
public:
    void LoadOccupantModelsForZoomAndRotation(cIVX9Occupant* o, int32, int32) override {
        loaded.push_back(o);
    }
    void LoadForZoomLevelCompleted(int32 zoom) override { completed.push_back(zoom); }
    bool HasView() const override { return true; }
    uint32 GetViewportWidth() const override { return 1024; }
    std::vector<cIVX9Occupant*> loaded;
    std::vector<int32> completed;
};

class ModelLoaderUnderFailingAllocations : public ::testing::Test {
protected:
    ModelLoaderUnderFailingAllocations() {
        savedServer = QP::spMS2;
        QP::spMS2 = nullptr;
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kCells * 16.0f, kCells * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        simulator = new cVX9Simulator;
        simulator->AddRef();
        QP::spSimulator = simulator;
        for (int32 x = 0; x < kCells; ++x)
            for (int32 z = 0; z < kCells; ++z) {
                occupants.emplace_back(new CellOccupant(x, z));
                manager->InsertOccupant(occupants.back().get(), 0);
            }
    }
    ~ModelLoaderUnderFailingAllocations() override {
        gFailure.nth = 0;
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        QP::spSimulator = nullptr;
        simulator->Release();
        QP::spMS2 = savedServer;
    }

    // One load of the whole city on a loader (and a worker thread) of its own, with the main
    // thread's passes run until it is over: the client told, no cell waiting, the pause lifted.
    // With `mainNth`, the nth allocation of each main-thread pass fails; with `mainOnwards` too,
    // every allocation from it on, in the first `mainPassesWithCells` passes that find cells
    // waiting (and every pass before them), after which the memory is back.
    bool Load(Client& client, uint64_t mainNth = 0, bool mainOnwards = false, int mainPassesWithCells = 0) {
        gFailure.armed = false;
        cJNAutoRefCount<cVX9ModelBackgroundLoader> loader(new cVX9ModelBackgroundLoader);
        loader->Init(&client);
        EXPECT_TRUE(loader->StartLoadingForZoomAndRotation(2, 1, VX9Rect<int32>(0, 0, kCells - 1, kCells - 1),
                                                           VX9Point<int32>(kCells / 2, kCells / 2)));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool over = false;
        while (!over && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool failingNow = mainNth != 0 && (!mainOnwards || mainPassesWithCells > 0);
            if (failingNow && mainOnwards && loader->LoadedCellCount() > 0)
                --mainPassesWithCells;
            if (failingNow) {
                const FailingAllocation failing(mainNth, mainOnwards);
                loader->ProcessBackgroundThreadToMainThreadCommunications();
            } else {
                loader->ProcessBackgroundThreadToMainThreadCommunications();
            }
            over = !loader->HasTasks() && loader->LoadedCellCount() == 0 && !client.completed.empty() &&
                   !simulator->IsHiddenPaused();
        }
        loader->Shutdown();
        return over;
    }

    cIKWMessageServer2* savedServer = nullptr;
    cVX9OccupantManager* manager = nullptr;
    cVX9Simulator* simulator = nullptr;
    std::vector<cJNAutoRefCount<CellOccupant>> occupants;
};

TEST_F(ModelLoaderUnderFailingAllocations, TheLoadEndsAndWhatItPassedOverIsMadeNextTime) {
    size_t passedOverAtOnce = 0;
    for (const bool onwards : {false, true})
        for (uint64_t nth = 1; nth <= 48; ++nth) {
            SCOPED_TRACE(::testing::Message() << "allocation " << nth << (onwards ? " on" : " alone")
                                              << " of the worker's fails");
            gFailure.nth = nth;
            gFailure.onwards = onwards;
            Client failing;
            ASSERT_TRUE(Load(failing)) << "the load never ended, or the simulation stayed paused";
            EXPECT_EQ(failing.completed, std::vector<int32>{2});
            if (onwards && nth == 1)
                passedOverAtOnce = occupants.size() - failing.loaded.size();
            // The next load, with memory to spare, hands over every occupant.
            gFailure.nth = 0;
            Client next;
            ASSERT_TRUE(Load(next));
            std::vector<cIVX9Occupant*> got = next.loaded, want;
            for (const auto& o : occupants)
                want.push_back(o.get());
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
            if (HasFailure())
                return;
        }
    EXPECT_GT(passedOverAtOnce, 0u) << "the worker's allocations never failed";
}

// The main thread's pass hands each cell's occupants to the client: without memory for a cell's
// list, it goes through them one by one rather than passing the cell over with its models unmade.
TEST_F(ModelLoaderUnderFailingAllocations, TheMainThreadHandsOverEveryOccupantWithoutMemoryForAList) {
    std::vector<cIVX9Occupant*> want;
    for (const auto& o : occupants)
        want.push_back(o.get());
    std::sort(want.begin(), want.end());
    for (uint64_t nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(::testing::Message() << "allocation " << nth << " of each main-thread pass fails");
        Client client; // the client's own lists make no allocation in a pass
        client.loaded.reserve(2 * occupants.size());
        client.completed.reserve(4);
        ASSERT_TRUE(Load(client, nth)) << "the load never ended, or the simulation stayed paused";
        std::vector<cIVX9Occupant*> got = client.loaded;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

// With no memory left for a cell's list nor for its walk one by one, the walk of the cell fails as
// a whole: the cell waits for a later pass, where it was passed over for good and its occupants
// got no models until the view changed. The city stands still meanwhile (the load's hidden pause
// lasts until its cells are handed over): the console says why, once however many passes fail.
TEST_F(ModelLoaderUnderFailingAllocations, ACellWhoseWalkFailsWaitsForALaterPass) {
    const ConsoleToldOnce console("loader_short");
    ASSERT_TRUE(console.Started());
    std::vector<cIVX9Occupant*> want;
    for (const auto& o : occupants)
        want.push_back(o.get());
    std::sort(want.begin(), want.end());
    Client client;
    client.loaded.reserve(4 * occupants.size());
    client.completed.reserve(4);
    ASSERT_TRUE(Load(client, 1, true, 3)) << "the load never ended, or the simulation stayed paused";
    std::vector<cIVX9Occupant*> got = client.loaded;
    std::sort(got.begin(), got.end());
    got.erase(std::unique(got.begin(), got.end()), got.end());
    EXPECT_EQ(got, want);
    console.ExpectToldOnce("no memory");
}

} // namespace

namespace {

// The view moved far while the cells of its load waited for memory, and the load's resume had come
// in behind them: the move lets go of the waiting cells, the resume comes through, and the city
// goes on while the memory is still short. The console had said that the city stands still; when
// the cells of the moved load find no memory either, it says again why the models wait, now that
// the city runs, where it said nothing more. The lines made with no memory are lost, and counted:
// two of them, one said under the pause and one after it.
TEST_F(ModelLoaderUnderFailingAllocations, AShortageToldUnderThePauseIsToldAgainOnceTheCityGoesOn) {
    using Loader = cVX9ModelBackgroundLoader;
    const ConsoleToldOnce console("loader_resumed");
    ASSERT_TRUE(console.Started());
    Client client;
    client.loaded.reserve(8 * occupants.size());
    client.completed.reserve(8);
    const auto waits = [](const std::vector<Loader::eMainThreadMessageID>& queue) {
        return std::find(queue.begin(), queue.end(), Loader::kResumeSimulation) != queue.end();
    };
    // The resume comes in behind cells not yet handed over only when the worker crosses the point
    // where the pause lifts as it hands the main thread those very cells: loads are tried until one
    // is caught there.
    cJNAutoRefCount<Loader> loader;
    bool caught = false;
    for (int attempt = 0; attempt < 50 && !caught; ++attempt) {
        loader = new Loader;
        loader->Init(&client);
        // A rectangle far past the city, so that the load is still walked after the move.
        ASSERT_TRUE(loader->StartLoadingForZoomAndRotation(4, 1, VX9Rect<int32>(-60, -60, 67, 67),
                                                           VX9Point<int32>(kCells / 2, kCells / 2)));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!caught && loader->HasTasks() && std::chrono::steady_clock::now() < limit) {
            caught = simulator->IsHiddenPaused() && loader->LoadedCellCount() > 0 && waits(loader->PendingMessages());
            if (!caught)
                loader->ProcessBackgroundThreadToMainThreadCommunications();
        }
        if (!caught)
            loader->Shutdown();
    }
    if (!caught)
        GTEST_SKIP() << "no load was caught with its resume behind cells not yet handed over";
    {
        const FailingAllocation failing(1, true);
        loader->ProcessBackgroundThreadToMainThreadCommunications();
    }
    ASSERT_GT(loader->LoadedCellCount(), 0u) << "the cells wait for memory";
    ASSERT_TRUE(simulator->IsHiddenPaused());
    // The view moves far off; the worker holds still meanwhile, so that no cell of the moved load
    // comes in before the resume.
    loader->SuspendLoading();
    loader->RefocusLoadToNewViewLocation(VX9Rect<int32>(-60, -60, 67, 67), VX9Point<int32>(50, 50));
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    ASSERT_FALSE(simulator->IsHiddenPaused()) << "the resume came through";
    loader->ResumeLoading();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->LoadedCellCount() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(loader->LoadedCellCount(), 0u);
    {
        const FailingAllocation failing(1, true);
        loader->ProcessBackgroundThreadToMainThreadCommunications();
    }
    ASSERT_GT(loader->LoadedCellCount(), 0u) << "the moved load's cells wait for memory too";
    // The memory is back: the load is walked to its end, and the worker's last notices (the load's
    // end and the resume, which can come after its last cells were handed over) are seen to.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((loader->HasTasks() || loader->LoadedCellCount() != 0 || !loader->PendingMessages().empty()) &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loader->ProcessBackgroundThreadToMainThreadCommunications();
    }
    EXPECT_FALSE(loader->HasTasks());
    EXPECT_FALSE(simulator->IsHiddenPaused());
    loader->Shutdown();
    const std::string text = console.Text();
    EXPECT_NE(text.find("2 console lines were lost: there was no memory left"), std::string::npos) << text;
}

} // namespace

namespace {

// The memory ran short while the city ran (the console said that the models wait), and stays short
// as the view jumps: the new load's hidden pause holds the city still, and its cells find no memory
// either. The console says that the city now stands still, where it said nothing more (the
// shortage had been told) and, once the pause lifted, told the words it had told before. Both lines
// are made with no memory, and are lost and counted.
TEST_F(ModelLoaderUnderFailingAllocations, AShortageToldWhileTheCityRunsIsToldAgainWhenALoadHoldsItStill) {
    using Loader = cVX9ModelBackgroundLoader;
    const ConsoleToldOnce console("loader_paused_again");
    ASSERT_TRUE(console.Started());
    Client client;
    client.loaded.reserve(8 * occupants.size());
    client.completed.reserve(8);
    cJNAutoRefCount<Loader> loader(new Loader);
    loader->Init(&client);
    // A rectangle far past the city, so that its cells still come in once the pause has lifted.
    const VX9Rect<int32> far(-60, -60, 67, 67);
    ASSERT_TRUE(loader->StartLoadingForZoomAndRotation(4, 1, far, VX9Point<int32>(kCells / 2, kCells / 2)));
    // The city runs once the load's pause was taken and lifted: a worker quick to hand over its
    // first cells can have them waiting before the main thread has seen to the pause itself.
    const auto running = [&] {
        const auto queue = loader->PendingMessages();
        return !simulator->IsHiddenPaused() && loader->HasTasks() && loader->LoadedCellCount() > 0 &&
               std::find(queue.begin(), queue.end(), Loader::kPauseSimulation) == queue.end();
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!running() && loader->HasTasks() && std::chrono::steady_clock::now() < limit) {
        loader->ProcessBackgroundThreadToMainThreadCommunications();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!running())
        GTEST_SKIP() << "the load ended before cells came in with the city running";
    {
        const FailingAllocation failing(1, true);
        loader->ProcessBackgroundThreadToMainThreadCommunications();
    }
    ASSERT_GT(loader->LoadedCellCount(), 0u) << "the cells wait for memory";
    ASSERT_FALSE(simulator->IsHiddenPaused());
    // The view jumps. The worker holds still until the new load's pause is taken (the earlier cells
    // are let go of, and no walk is tried meanwhile); then its cells come in, and find no memory
    // either.
    loader->SuspendLoading();
    ASSERT_TRUE(loader->StartLoadingForZoomAndRotation(4, 1, far, VX9Point<int32>(50, 50)));
    loader->ProcessBackgroundThreadToMainThreadCommunications();
    ASSERT_TRUE(simulator->IsHiddenPaused()) << "the new load's pause is taken";
    ASSERT_EQ(loader->LoadedCellCount(), 0u);
    loader->ResumeLoading();
    const auto cells = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->LoadedCellCount() == 0 && std::chrono::steady_clock::now() < cells)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(loader->LoadedCellCount(), 0u);
    {
        const FailingAllocation failing(1, true);
        loader->ProcessBackgroundThreadToMainThreadCommunications();
    }
    ASSERT_GT(loader->LoadedCellCount(), 0u) << "the new load's cells wait for memory too";
    ASSERT_TRUE(simulator->IsHiddenPaused());
    // The memory is back: the load is walked to its end, and the worker's last notices (the load's
    // end and the resume, which can come after its last cells were handed over) are seen to.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((loader->HasTasks() || loader->LoadedCellCount() != 0 || !loader->PendingMessages().empty()) &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loader->ProcessBackgroundThreadToMainThreadCommunications();
    }
    EXPECT_FALSE(loader->HasTasks());
    EXPECT_FALSE(simulator->IsHiddenPaused());
    loader->Shutdown();
    const std::string text = console.Text();
    EXPECT_NE(text.find("2 console lines were lost: there was no memory left"), std::string::npos) << text;
}

} // namespace
