// The occupant manager over a full 4096 x 4096 city of 100,000 occupants of mixed sizes: box queries
// covering 1, 16 and 64 world cells against a scan of every occupant, the first occupant at a
// point, and the throughput of filing, removing and moving occupants.
//
// At scale (BM_Scale_*, cities of 10^4, 10^5 and 10^6 occupants of the same mix, so each world cell
// holds 100 times as many at the top as at the bottom): filing the whole city into an empty manager,
// moving occupants (each in turn, in a random order: nudged, kept in place, or shifted into the next
// cells so that every move refiles; and nudged in the order they were made), filing 10,000 more and
// taking them out again in a random order, reading a saved city's manager back, and box queries over
// 4 x 4 world cells, whose cost is given per occupant found.
// Each should cost the same per occupant (or per result) at every size. Beside them, floors: what
// any manager must do to the occupants themselves (filing: a reference and the box; a move: the
// nudge, alone and under a lock, and touching occupants one after another, with or without the line
// of the entry a refiling move leaves, or with it for the moves that refile only; filing and taking
// out the 10,000: the box and one entry's line each; a read: each reference resolved and its
// occupant's box; a query: each result's box, reference and list node), so that the growth of the
// manager's own work can be told from the growth of touching a random occupant. Fills and
// insertions report the page faults they cause: memory new to the process costs far more the first
// time it is touched than the work done in it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_set>
#include <vector>

#include <sys/resource.h>

#include "ground/auto_ref_count.h"
#include "occupants/manager/occupant_hash_set.h"
#include "occupants/manager/occupant_manager_cells.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant.h"
#include "paired_timing.h"
#include "persist/savegame/reference_streams.h"
#include "persist/savegame/vx9_large_blocks.h"
#include "persist/savegame/vx9_serializable_refs.h"
#include "util/data/jn_fast_allocator.h"

namespace {

constexpr int kOccupants = 100000;
constexpr float kCity = 4096.0f;

// Made through a class allocator of its own, as the game's occupant kinds are, so that the
// occupants lie in memory as a city's props and flora do.
class BoxOccupant : public cVX9Occupant {
public:
    JN_FAST_ALLOCATOR_OPERATORS(sAllocator)
    void GetBoundingBox(float min[3], float max[3]) const override {
        std::copy(mBox, mBox + 3, min);
        std::copy(mBox + 3, mBox + 6, max);
    }
    float mBox[6] = {};
    static cJNFastAllocator<BoxOccupant> sAllocator;
};
cJNFastAllocator<BoxOccupant> BoxOccupant::sAllocator;

void Place(BoxOccupant* o, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 99);
    const int k = kind(rng);
    const float extent = k < 70 ? 16.0f : k < 95 ? 64.0f : 200.0f;
    std::uniform_real_distribution<float> size(1.0f, extent);
    const float w = size(rng), d = size(rng);
    std::uniform_real_distribution<float> x(0.0f, kCity - w), z(0.0f, kCity - d);
    const float x0 = x(rng), z0 = z(rng);
    const float box[6] = {x0, 0.0f, z0, x0 + w, 20.0f, z0 + d};
    std::copy(box, box + 6, o->mBox);
}

struct OccupantBenchWorld {
    OccupantBenchWorld() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kCity, kCity);
        manager->Init();
        std::mt19937 rng(1);
        for (int i = 0; i < kOccupants; ++i) {
            auto* o = new BoxOccupant;
            o->AddRef();
            Place(o, rng);
            manager->InsertOccupant(o, 0);
            all.push_back(o);
        }
    }
    ~OccupantBenchWorld() {
        manager->Release();
        for (BoxOccupant* o : all)
            o->Release();
    }
    cVX9OccupantManager* manager;
    std::vector<BoxOccupant*> all;
};

OccupantBenchWorld& TheOccupantBenchWorld() {
    static OccupantBenchWorld world;
    return world;
}

// Boxes that cover exactly side x side world cells, at random places in the city.
std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> Boxes(int side) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 64 - side);
    std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> boxes;
    for (int i = 0; i < 256; ++i) {
        const float x = float(cell(rng)) * 64.0f + 0.5f, z = float(cell(rng)) * 64.0f + 0.5f;
        const float span = float(side) * 64.0f - 1.0f;
        boxes.push_back({{x, -1.0f, z}, {x + span, 100.0f, z + span}});
    }
    return boxes;
}

void BM_BoxQuery(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    const auto boxes = Boxes(int(state.range(0)));
    tVX9OccupantList list;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& b = boxes[i++ % boxes.size()];
        world.manager->GetOccupantsByBBox(list, b.first.data(), b.second.data(),
                                          static_cast<cIVX9OccupantFilter*>(nullptr), 0xFFFFFFFF);
        found += list.size();
        world.manager->ReleaseOccupantList(list);
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoxQuery)->Arg(1)->Arg(4)->Arg(8)->ArgName("cells_per_side");

// The same boxes answered by testing every occupant's bounding box.
void BM_BoxQuery_ScanAll(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    const auto boxes = Boxes(int(state.range(0)));
    tVX9OccupantList list;
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& b = boxes[i++ % boxes.size()];
        for (BoxOccupant* o : world.all) {
            float mn[3], mx[3];
            o->GetBoundingBox(mn, mx);
            if (mn[0] < b.second[0] && mx[0] > b.first[0] && mn[1] < b.second[1] && mx[1] > b.first[1] &&
                mn[2] < b.second[2] && mx[2] > b.first[2]) {
                o->AddRef();
                list.push_back(o);
            }
        }
        found += list.size();
        for (cIVX9Occupant* o : list)
            o->Release();
        list.clear();
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BoxQuery_ScanAll)->Arg(1)->Arg(4)->Arg(8)->ArgName("cells_per_side");

void BM_FirstOccupantAtPoint(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(0.0f, kCity);
    std::vector<std::pair<float, float>> points(1024);
    for (auto& p : points)
        p = {at(rng), at(rng)};
    size_t i = 0;
    for (auto _ : state) {
        cIVX9Occupant* out = nullptr;
        const auto& p = points[i++ % points.size()];
        if (world.manager->GetFirstOccupantByPosition(out, p.first, p.second,
                                                      static_cast<cIVX9OccupantFilter*>(nullptr)))
            out->Release();
    }
}
BENCHMARK(BM_FirstOccupantAtPoint);

// Filing 10,000 occupants into the full city and taking them out again.
void BM_InsertRemove(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    std::mt19937 rng(11);
    std::vector<BoxOccupant*> extra;
    for (int i = 0; i < 10000; ++i) {
        auto* o = new BoxOccupant;
        o->AddRef();
        Place(o, rng);
        extra.push_back(o);
    }
    for (auto _ : state) {
        for (BoxOccupant* o : extra)
            world.manager->InsertOccupant(o, 0);
        for (BoxOccupant* o : extra)
            world.manager->RemoveOccupant(o, false, 0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(extra.size()) * 2);
    for (BoxOccupant* o : extra)
        o->Release();
}
BENCHMARK(BM_InsertRemove)->Unit(benchmark::kMillisecond);

// Occupants nudged by up to 8 units, as vehicles and moving props are.
void BM_Move(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> step(-8.0f, 8.0f);
    std::uniform_int_distribution<size_t> pick(0, world.all.size() - 1);
    for (auto _ : state) {
        BoxOccupant* o = world.all[pick(rng)];
        const float dx = std::clamp(step(rng), -o->mBox[0], kCity - o->mBox[3]);
        const float dz = std::clamp(step(rng), -o->mBox[2], kCity - o->mBox[5]);
        o->mBox[0] += dx, o->mBox[3] += dx, o->mBox[2] += dz, o->mBox[5] += dz;
        world.manager->MoveOccupant(o, false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Move);

// ---------------------------------------------------------------------------------------------
// At scale

struct ScaledWorld {
    explicit ScaledWorld(int count) {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kCity, kCity);
        manager->Init();
        std::mt19937 rng{uint32(count)};
        for (int i = 0; i < count; ++i) {
            auto* o = new BoxOccupant;
            o->AddRef();
            Place(o, rng);
            manager->InsertOccupant(o, 0);
            all.push_back(o);
        }
        movers = all;
        std::shuffle(movers.begin(), movers.end(), rng);
    }
    ~ScaledWorld() {
        manager->Release();
        for (BoxOccupant* o : all)
            o->Release();
    }
    cVX9OccupantManager* manager;
    std::vector<BoxOccupant*> all;
    std::vector<BoxOccupant*> movers; // the same occupants in a random order
};

ScaledWorld& WorldOf(int count) {
    static std::map<int, std::unique_ptr<ScaledWorld>> worlds;
    auto& world = worlds[count];
    if (!world)
        world = std::make_unique<ScaledWorld>(count);
    return *world;
}

std::vector<BoxOccupant*> NewOccupants(int count, uint32 seed) {
    std::mt19937 rng(seed);
    std::vector<BoxOccupant*> made;
    for (int i = 0; i < count; ++i) {
        auto* o = new BoxOccupant;
        o->AddRef();
        Place(o, rng);
        made.push_back(o);
    }
    return made;
}

// Page faults of the process so far.
double OccupantBenchPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

// Every occupant of a city filed into an empty manager; the manager goes outside the timing.
//
// The first city of its size that a process files takes its memory new from the system, and pays
// for the system clearing it; a city filed again (a city reopened) reuses what the one before let
// go. The two are timed apart, so that each figure is the same mix at every size (timed together,
// with fewer iterations the larger the city, the first fill's share grew with the city): Fill files
// one city untimed first, FillFresh gives every block kept for later back to the system before each.
void ScaleFill(benchmark::State& state, bool fresh) {
    const std::vector<BoxOccupant*> occupants = NewOccupants(int(state.range(0)), 21);
    const auto fill = [&]() {
        auto* manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(kCity, kCity);
        manager->Init();
        for (BoxOccupant* o : occupants)
            manager->InsertOccupant(o, 0);
        return manager;
    };
    if (!fresh)
        fill()->Release();
    double faults = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            VX9FreeSpareLargeBlocks();
            state.ResumeTiming();
        }
        const double before = OccupantBenchPageFaults();
        cVX9OccupantManager* manager = fill();
        state.PauseTiming();
        faults += OccupantBenchPageFaults() - before;
        if (manager->GetOccupantCount() != occupants.size())
            state.SkipWithError("an occupant was not filed");
        manager->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    for (BoxOccupant* o : occupants)
        o->Release();
}
void BM_Scale_Fill(benchmark::State& state) {
    ScaleFill(state, false);
}
void BM_Scale_FillFresh(benchmark::State& state) {
    ScaleFill(state, true);
}
BENCHMARK(BM_Scale_Fill)->Arg(10000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_Fill)->Arg(100000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_Fill)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_FillFresh)->Arg(10000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_FillFresh)->Arg(100000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_FillFresh)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The floor under a fill: the same occupants in the same order given a reference, asked for their
// box and flagged, as filing does to each, without a manager; put back outside the timing.
void BM_Scale_FillFloor(benchmark::State& state) {
    const std::vector<BoxOccupant*> occupants = NewOccupants(int(state.range(0)), 21);
    float sum = 0;
    for (auto _ : state) {
        for (BoxOccupant* o : occupants) {
            o->AddRef();
            float mn[3], mx[3];
            o->GetBoundingBox(mn, mx);
            sum += mn[0] + mx[2];
            o->SetFlag(kVX9OccupantFlagInManager);
        }
        state.PauseTiming();
        for (BoxOccupant* o : occupants) {
            o->ClearFlag(kVX9OccupantFlagInManager);
            o->Release();
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (BoxOccupant* o : occupants)
        o->Release();
}
BENCHMARK(BM_Scale_FillFloor)->Arg(10000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_FillFloor)->Arg(100000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_FillFloor)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The nudges of the moves, drawn before the timing: a float draw from the standard library costs
// about as much as a move in a small city and would flatten the figures.
std::vector<std::pair<float, float>> Nudges() {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> step(-8.0f, 8.0f);
    std::vector<std::pair<float, float>> nudges(4096);
    for (auto& n : nudges)
        n = {step(rng), step(rng)};
    return nudges;
}

// Nudges the occupant (inside the city) as the move benchmarks do.
void Nudge(BoxOccupant* o, std::pair<float, float> n) {
    const float dx = std::clamp(n.first, -o->mBox[0], kCity - o->mBox[3]);
    const float dz = std::clamp(n.second, -o->mBox[2], kCity - o->mBox[5]);
    o->mBox[0] += dx, o->mBox[3] += dx, o->mBox[2] += dz, o->mBox[5] += dz;
}

// Each occupant's nudges come in pairs, the second undoing the first, so that the city stays as it
// was filed however long the benchmark runs. Taken in turn, an occupant's nudges would repeat a short
// cycle that does not sum to zero: it would drift steadily and come to rest against the city's edge,
// and the box queries over the same city, run later, would find fewer occupants the more moves came
// before them (at 10^4, a fifth fewer).
class Moves {
public:
    Moves(ScaledWorld& world, const std::vector<BoxOccupant*>& order)
        : mManager(world.manager), mOrder(order), mNudges(Nudges()) {}
    void Next() {
        const size_t count = mOrder.size();
        BoxOccupant* o = mOrder[mNext % count];
        const bool back = (mNext / count) % 2 == 1;
        const std::pair<float, float> n = mNudges[(back ? mNext - count : mNext) % mNudges.size()];
        Nudge(o, back ? std::pair<float, float>(-n.first, -n.second) : n);
        ++mNext;
        mManager->MoveOccupant(o, false);
    }
    // Moves on until every nudge given has been taken back.
    void Finish() {
        while (mNext % (2 * mOrder.size()) != 0)
            Next();
    }

private:
    cVX9OccupantManager* mManager;
    const std::vector<BoxOccupant*>& mOrder;
    const std::vector<std::pair<float, float>> mNudges;
    size_t mNext = 0;
};

void ScaleMove(benchmark::State& state, const std::vector<BoxOccupant*>& order) {
    Moves moves(WorldOf(int(state.range(0))), order);
    for (auto _ : state)
        moves.Next();
    state.SetItemsProcessed(state.iterations());
}
// Its floor is BM_Scale_MoveFloorInTurn.
void BM_Scale_Move(benchmark::State& state) {
    ScaleMove(state, WorldOf(int(state.range(0))).movers);
}
BENCHMARK(BM_Scale_Move)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same occupants moved in the same order without their boxes changing (a nudge of nothing, as a
// vehicle that stays within its cells): what every move pays, finding the occupant's record and
// working out its cells, apart from refiling it. Set beside BM_Scale_Move, the difference over the
// share of moves that change cells (about a fifth) is what refiling costs.
void BM_Scale_MoveInPlace(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const size_t count = world.movers.size();
    size_t next = 0;
    bool moved = true;
    for (auto _ : state) {
        BoxOccupant* o = world.movers[next++ % count];
        Nudge(o, {0.0f, 0.0f});
        moved &= world.manager->MoveOccupant(o, false);
    }
    if (!moved)
        state.SkipWithError("a move was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scale_MoveInPlace)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same occupants in the same order, each shifted by one world cell along x (away from the
// city's edge) and back again on its next turn, so that every move refiles: the holes left in the
// cells the box leaves and the entries put last in the cells it enters. Set beside
// BM_Scale_RefileFloor, what refiling costs beyond reaching the memory it must.
void BM_Scale_MoveAcross(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const size_t count = world.movers.size();
    std::vector<float> shifts(count);
    for (size_t i = 0; i < count; ++i)
        shifts[i] = world.movers[i]->mBox[3] + 64.0f <= kCity ? 64.0f : -64.0f;
    const auto shift = [&](size_t i, float dx) {
        BoxOccupant* o = world.movers[i];
        o->mBox[0] += dx, o->mBox[3] += dx;
        return world.manager->MoveOccupant(o, false);
    };
    std::vector<uint8> away(count, 0);
    size_t next = 0;
    bool moved = true;
    for (auto _ : state) {
        const size_t i = next++ % count;
        moved &= shift(i, away[i] ? -shifts[i] : shifts[i]);
        away[i] ^= 1;
    }
    // The occupants still shifted go back, so that the city stays as it was filed.
    for (size_t i = 0; i < count; ++i)
        if (away[i])
            moved &= shift(i, -shifts[i]);
    if (!moved)
        state.SkipWithError("a move was refused");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scale_MoveAcross)->Arg(10000)->Arg(100000)->Arg(1000000);

// The floor under a move: the same occupants nudged in the same order without the manager; each
// box is put back afterwards (its line is then at hand), so the city stays as the manager filed it.
void BM_Scale_MoveFloor(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const auto nudges = Nudges();
    size_t next = 0;
    for (auto _ : state) {
        BoxOccupant* o = world.movers[next % world.movers.size()];
        float saved[6];
        std::copy(o->mBox, o->mBox + 6, saved);
        Nudge(o, nudges[next++ % nudges.size()]);
        benchmark::ClobberMemory();
        std::copy(saved, saved + 6, o->mBox);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scale_MoveFloor)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same floor with a lock taken and given back after each nudge, as any manager that several
// threads may call does: the lock's atomic instruction waits for the nudge's write to the occupant
// to reach memory, so in a large city each occupant's miss is paid in full, one after another.
void BM_Scale_MoveFloorLocked(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const auto nudges = Nudges();
    std::recursive_mutex lock;
    size_t next = 0;
    for (auto _ : state) {
        BoxOccupant* o = world.movers[next % world.movers.size()];
        float saved[6];
        std::copy(o->mBox, o->mBox + 6, saved);
        Nudge(o, nudges[next++ % nudges.size()]);
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
        std::copy(saved, saved + 6, o->mBox);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scale_MoveFloorLocked)->Arg(10000)->Arg(100000)->Arg(1000000);

// The floor under every per-occupant figure above: an occupant of the city, in the same random
// order, asked for its bounding box (what the manager does at least once per occupant it files,
// moves or tests). In a large city this alone leaves the processor's caches.
void BM_Scale_TouchOccupant(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    size_t next = 0;
    float sum = 0;
    for (auto _ : state) {
        const cIVX9Occupant* o = world.movers[next++ % world.movers.size()];
        float mn[3], mx[3];
        o->GetBoundingBox(mn, mx);
        sum += mn[0] + mx[2];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scale_TouchOccupant)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same touches one after another: which occupant comes next waits for the box of the one before
// (the wait cannot be seen through; the step is always one). A call that does as much work per
// occupant as a move cannot overlap one occupant's miss with the next, so this is the floor of a
// move the processor cannot run ahead of.
void BM_Scale_TouchOccupantInTurn(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    size_t next = 0;
    float sum = 0;
    for (auto _ : state) {
        const cIVX9Occupant* o = world.movers[next % world.movers.size()];
        float mn[3], mx[3];
        o->GetBoundingBox(mn, mx);
        sum += mn[0] + mx[2];
        next += mn[0] == mn[0] ? 1 : 2; // a box is never NaN
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scale_TouchOccupantInTurn)->Arg(10000)->Arg(100000)->Arg(1000000);

// The floor under a move that refiles: what any manager that keeps an ordered list per cell and
// the place of each entry apart from the occupant must reach, one move after another. The
// occupant, in the same order, asked for its bounding box; then a line at a random place of memory
// as large as all the cells' entries, standing for the entry the occupant leaves, whose place is
// known only once its record is found. The next occupant waits for that line, as the next move
// waits for the manager's lock, which waits for the hole written there.
using tEntryLines = std::vector<uint64_t, cVX9LargeBlockAllocator<uint64_t>>;

// Lines of memory as large as all the city's cells' entries (a power of two of them).
tEntryLines EntryLines(const ScaledWorld& world) {
    size_t entries = 0;
    for (const BoxOccupant* o : world.all) {
        uint8 box[4];
        if (o->GetOccupantManagerBBox(box))
            entries += size_t(box[2] - box[0] + 1) * size_t(box[3] - box[1] + 1);
    }
    return tEntryLines(std::bit_ceil(std::max<size_t>(entries, 64)), 0);
}

// The movers one after another, each asked for its box, then the line at its place in `lines`.
class TouchesInTurn {
public:
    TouchesInTurn(const ScaledWorld& world, const tEntryLines& lines, const std::vector<uint32>& places)
        : mMovers(world.movers), mLines(lines), mPlaces(places) {}
    void Next() {
        const size_t i = mNext % mMovers.size();
        const cIVX9Occupant* o = mMovers[i];
        float mn[3], mx[3];
        o->GetBoundingBox(mn, mx);
        mSum += mn[0] + mx[2];
        // The line's place waits for the box (a box is never NaN), the next occupant for the line.
        const size_t at = (mPlaces[i] + (mn[0] == mn[0] ? 0 : 1)) & (mLines.size() - 1);
        mNext += mLines[at] == 0 ? 1 : 2;
    }
    float Sum() const { return mSum; }

private:
    const std::vector<BoxOccupant*>& mMovers;
    const tEntryLines& mLines;
    const std::vector<uint32>& mPlaces;
    size_t mNext = 0;
    float mSum = 0;
};

void TouchInTurnWithLines(benchmark::State& state, const ScaledWorld& world, const tEntryLines& lines,
                          const std::vector<uint32>& places) {
    TouchesInTurn touches(world, lines, places);
    for (auto _ : state)
        touches.Next();
    benchmark::DoNotOptimize(touches.Sum());
    state.SetItemsProcessed(state.iterations());
}

void BM_Scale_RefileFloor(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const tEntryLines lines = EntryLines(world);
    std::vector<uint32> places(world.movers.size());
    std::mt19937 rng(17);
    for (uint32& place : places)
        place = uint32(rng() & (lines.size() - 1));
    TouchInTurnWithLines(state, world, lines, places);
}
BENCHMARK(BM_Scale_RefileFloor)->Arg(10000)->Arg(100000)->Arg(1000000);

// The places of BM_Scale_MoveFloorInTurn's lines, one for each mover in turn; `refiling` counts the
// movers whose nudge changes their cells.
std::vector<uint32> MoveFloorPlaces(ScaledWorld& world, const tEntryLines& lines, size_t& refiling) {
    const auto nudges = Nudges();
    const size_t count = world.movers.size();
    refiling = 0;
    // The line each occupant waits for: for one whose nudge keeps its cells, the first line, always
    // at hand (so that every occupant waits for the one before alike, with no branch to foresee).
    std::vector<uint32> places(count);
    std::mt19937 rng(23);
    for (size_t i = 0; i < count; ++i) {
        BoxOccupant* o = world.movers[i];
        float saved[6];
        std::copy(o->mBox, o->mBox + 6, saved);
        Nudge(o, nudges[i % nudges.size()]);
        uint8 filed[4], now[4];
        const bool refiles = o->GetOccupantManagerBBox(filed) &&
                             vx9cells::ManagerBoxOf(o->mBox, o->mBox + 3, now) &&
                             !std::equal(filed, filed + 4, now);
        std::copy(saved, saved + 6, o->mBox);
        const uint32 place = uint32(rng() & (lines.size() - 1));
        places[i] = refiles ? place : 0;
        refiling += refiles ? 1 : 0;
    }
    return places;
}

// The floor under BM_Scale_Move, the same moves in turn: BM_Scale_TouchOccupantInTurn holds for a
// move that keeps the occupant's cells, but a move that changes them must also reach a list entry
// of the cells it leaves, at a place of memory only its record tells (BM_Scale_RefileFloor); those
// moves, about a fifth, took a touch of the occupant alone for their floor, less than any manager
// that keeps a list per cell must do. Each occupant in the same order asked for its box, then, when
// its nudge (the first the move benchmark gives it) takes it into other cells, a line at a random
// place of memory as large as all the cells' entries, as RefileFloor. Which nudges change cells is
// worked out before the timing, by the box rule; "refiling" is their share.
void BM_Scale_MoveFloorInTurn(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const tEntryLines lines = EntryLines(world);
    size_t refiling = 0;
    const std::vector<uint32> places = MoveFloorPlaces(world, lines, refiling);
    TouchInTurnWithLines(state, world, lines, places);
    state.counters["refiling"] = double(refiling) / double(world.movers.size());
}
BENCHMARK(BM_Scale_MoveFloorInTurn)->Arg(10000)->Arg(100000)->Arg(1000000);

// 10,000 occupants filed into the city and taken out again; an item is one of the two.
void BM_Scale_InsertRemove(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const std::vector<BoxOccupant*> extra = NewOccupants(10000, 11);
    std::vector<BoxOccupant*> leaving = extra;
    std::shuffle(leaving.begin(), leaving.end(), std::mt19937(5));
    const double before = OccupantBenchPageFaults();
    for (auto _ : state) {
        for (BoxOccupant* o : extra)
            world.manager->InsertOccupant(o, 0);
        for (BoxOccupant* o : leaving)
            world.manager->RemoveOccupant(o, false, 0);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(extra.size()) * 2);
    state.counters["faults"] = benchmark::Counter(OccupantBenchPageFaults() - before, benchmark::Counter::kAvgIterations);
    for (BoxOccupant* o : extra)
        o->Release();
}
BENCHMARK(BM_Scale_InsertRemove)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor under filing and taking out the same 10,000, in the same orders: what any manager that
// keeps an ordered list per cell must reach besides the occupant. Each occupant asked for its
// bounding box, then one line at a place of its own in memory as large as all the cells' entries at
// that size, standing for its entry's line: written when it is filed and written again (the hole)
// when it is taken out. The next occupant waits for that line, as the next call waits for the
// manager's lock, which waits for the entry written there. The world's entries lie in more memory
// the larger the city, so the floor grows as reaching a random place of it does.
void BM_Scale_InsertRemoveFloor(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const std::vector<BoxOccupant*> extra = NewOccupants(10000, 11);
    std::vector<uint32> leaving(extra.size());
    for (uint32 i = 0; i < leaving.size(); ++i)
        leaving[i] = i;
    std::shuffle(leaving.begin(), leaving.end(), std::mt19937(5));
    size_t entries = 0;
    for (const BoxOccupant* o : world.all) {
        uint8 box[4];
        if (o->GetOccupantManagerBBox(box))
            entries += size_t(box[2] - box[0] + 1) * size_t(box[3] - box[1] + 1);
    }
    const size_t size = std::bit_ceil(std::max<size_t>(entries, 64));
    std::vector<uint64_t, cVX9LargeBlockAllocator<uint64_t>> lines(size, 0);
    std::vector<uint32> places(extra.size());
    std::mt19937 rng(19);
    for (uint32& place : places)
        place = uint32(rng() & (size - 1));
    float sum = 0;
    size_t step = 1;
    const auto touch = [&](uint32 i) {
        float mn[3], mx[3];
        extra[i]->GetBoundingBox(mn, mx);
        sum += mn[0] + mx[2];
        // The line's place waits for the box (a box is never NaN); the next occupant for the line
        // (which only ever holds 0 or 1).
        uint64_t& line = lines[(places[i] + (mn[0] == mn[0] ? 0 : 1)) & (size - 1)];
        line ^= 1;
        step = line >> 63 ? 2 : 1;
    };
    for (auto _ : state) {
        for (uint32 i = 0; i < extra.size(); i += uint32(step))
            touch(i);
        for (uint32 k = 0; k < leaving.size(); k += uint32(step))
            touch(leaving[k]);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * int64_t(extra.size()) * 2);
    for (BoxOccupant* o : extra)
        o->Release();
}
BENCHMARK(BM_Scale_InsertRemoveFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A city's manager written once (as a saved city holds it: every cell's list, an object reference
// per entry) and read back into a fresh manager, as loading a city does; an item is one occupant.
// The stream resolves a reference by its id from a table, so the figure is the manager's own work
// and the touch of each occupant its reference hands out. One city is read untimed first, so that
// the memory the reads take is the memory the one before let go; the managers go outside the timing.
struct SavedCity {
    explicit SavedCity(ScaledWorld& world) {
        std::vector<const void*> written;
        for (BoxOccupant* o : world.all) {
            written.push_back(static_cast<const cIKWUnknown*>(static_cast<cIVX9Occupant*>(o)));
            objects.push_back(static_cast<cIKWSerializable*>(o));
        }
        cMemReferenceOStream out(written);
        if (world.manager->Write(out) && !out.GetError())
            bytes.assign(out.GetData(), out.GetData() + out.GetSize());
    }
    std::vector<cIKWSerializable*> objects; // id i + 1 is objects[i]
    std::vector<uint8> bytes;               // empty when the write failed
};

void BM_Scale_Read(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const SavedCity saved(world);
    const auto read = [&]() {
        auto* manager = new cVX9OccupantManager;
        manager->AddRef();
        cMemReferenceIStream in(saved.bytes.data(), uint32(saved.bytes.size()), saved.objects);
        if (saved.bytes.empty() || !manager->Read(in) || manager->GetOccupantCount() != world.all.size())
            state.SkipWithError("the city did not read back");
        return manager;
    };
    read()->Release();
    for (auto _ : state) {
        cVX9OccupantManager* manager = read();
        state.PauseTiming();
        manager->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = double(saved.bytes.size());
}
BENCHMARK(BM_Scale_Read)->Arg(10000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_Read)->Arg(100000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_Read)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The floor under a read: the same stream's references read and resolved in the same order, each
// occupant asked for its manager box and its reference given back, without a manager.
void BM_Scale_ReadFloor(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const SavedCity saved(world);
    uint32 sum = 0;
    for (auto _ : state) {
        cMemReferenceIStream in(saved.bytes.data(), uint32(saved.bytes.size()), saved.objects);
        uint16 version = 0;
        uint32 skipped = 0, rows = 0, cells = 0, n = 0;
        in.GetUint16(version);
        for (int i = 0; i < 6; ++i)
            in.GetUint32(skipped);
        in.GetUint32(rows);
        for (uint32 x = 0; x < rows; ++x) {
            in.GetUint32(cells);
            for (uint32 z = 0; z < cells; ++z) {
                in.GetUint32(n);
                for (uint32 i = 0; i < n; ++i) {
                    void* object = nullptr;
                    VX9ReadKWSerializable(in, kIVX9OccupantIID, &object, true);
                    auto* occupant = static_cast<cIVX9Occupant*>(object);
                    uint8 box[4] = {};
                    occupant->GetOccupantManagerBBox(box);
                    sum += box[0];
                    occupant->Release();
                }
            }
        }
        if (in.GetError())
            state.SkipWithError("the city did not read back");
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Scale_ReadFloor)->Arg(10000)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_ReadFloor)->Arg(100000)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_ReadFloor)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Box queries over 4 x 4 world cells at random places; an item is one occupant found.
void BM_Scale_BoxQuery(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const auto boxes = Boxes(4);
    tVX9OccupantList list;
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const auto& b = boxes[i++ % boxes.size()];
        world.manager->GetOccupantsByBBox(list, b.first.data(), b.second.data(),
                                          static_cast<cIVX9OccupantFilter*>(nullptr), 0xFFFFFFFF);
        found += int64_t(list.size());
        world.manager->ReleaseOccupantList(list);
    }
    state.SetItemsProcessed(found);
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Scale_BoxQuery)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same boxes walked with a callback (the form that lets the callback file, move or remove
// occupants), each result asked for its box as a caller would.
void BM_Scale_BoxIterate(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const auto boxes = Boxes(4);
    struct Count {
        int64_t found = 0;
        float sum = 0;
    } count;
    const auto visit = [](cIVX9Occupant* o, void* context) {
        auto& c = *static_cast<Count*>(context);
        float mn[3], mx[3];
        o->GetBoundingBox(mn, mx);
        c.sum += mn[1];
        ++c.found;
        return true;
    };
    size_t i = 0;
    for (auto _ : state) {
        const auto& b = boxes[i++ % boxes.size()];
        world.manager->IterateOccupantsByBBox(visit, &count, b.first.data(), b.second.data(), 0u);
    }
    benchmark::DoNotOptimize(count.sum);
    state.SetItemsProcessed(count.found);
}
BENCHMARK(BM_Scale_BoxIterate)->Arg(10000)->Arg(100000)->Arg(1000000);

// The floor under a box query: the same results, found beforehand, in the same order, each asked
// for its box (as the overlap test does), given a reference and put on the caller's list, the list
// then given back. Each occupant is asked for kQueryAhead results before it is reached, as a walk
// over a cell can; in a large city the results lie far apart in memory.
constexpr size_t kQueryAhead = 8;
void BM_Scale_BoxQueryFloor(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const auto boxes = Boxes(4);
    std::vector<std::vector<cIVX9Occupant*>> results;
    for (const auto& b : boxes) {
        tVX9OccupantList list;
        world.manager->GetOccupantsByBBox(list, b.first.data(), b.second.data(),
                                          static_cast<cIVX9OccupantFilter*>(nullptr), 0xFFFFFFFF);
        results.emplace_back(list.begin(), list.end());
        world.manager->ReleaseOccupantList(list);
    }
    tVX9OccupantList list;
    size_t i = 0;
    int64_t found = 0;
    float sum = 0;
    for (auto _ : state) {
        const auto& b = boxes[i % boxes.size()];
        const std::vector<cIVX9Occupant*>& these = results[i++ % boxes.size()];
        for (size_t r = 0; r < these.size(); ++r) {
            if (r + kQueryAhead < these.size()) {
                const char* ahead = reinterpret_cast<const char*>(these[r + kQueryAhead]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
                __builtin_prefetch(ahead + 128);
            }
            cIVX9Occupant* o = these[r];
            float mn[3], mx[3];
            o->GetBoundingBox(mn, mx);
            if (mn[0] < b.second[0] && mx[0] > b.first[0])
                sum += mn[1];
            o->AddRef();
            list.push_back(o);
        }
        found += int64_t(list.size());
        world.manager->ReleaseOccupantList(list);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(found);
}
BENCHMARK(BM_Scale_BoxQueryFloor)->Arg(10000)->Arg(100000)->Arg(1000000);

// The same moves with the occupants taken in the order they were made, so that each lies next to
// the one before in memory (and its record next to the one before in the records' table), as a
// simulation that walks its own list of the occupants it made would move them (registered after the
// queries, so that its nudges left halfway do not change what they find). Set beside
// BM_Scale_Move, how much of a move's growth is reaching the occupant and its record: in this order
// what still grows is what refiling writes to cell lists at random places.
void BM_Scale_MoveInMadeOrder(benchmark::State& state) {
    ScaleMove(state, WorldOf(int(state.range(0))).all);
}
BENCHMARK(BM_Scale_MoveInMadeOrder)->Arg(10000)->Arg(100000)->Arg(1000000);

// BM_Scale_Move against its floor BM_Scale_MoveFloorInTurn in the same run: batches of moves and of
// floor steps taken one after the other (which goes first alternating), so that both see the
// machine as it is at that moment. A move in a random order cannot cost the same at every size,
// since its floor does not: the figure to hold level is what the manager adds above the floor.
// Counters, each a median over the pairs, per move: "move_ns", "floor_ns", "above_floor_ns" (their
// difference) and "x_floor" (their ratio). Registered after the queries: the moves taken back at the
// end leave the city as it was filed, but the batches between leave nudges halfway.
void BM_Scale_MoveOverFloor(benchmark::State& state) {
    ScaledWorld& world = WorldOf(int(state.range(0)));
    const tEntryLines lines = EntryLines(world);
    size_t refiling = 0;
    const std::vector<uint32> places = MoveFloorPlaces(world, lines, refiling);
    Moves moves(world, world.movers);
    TouchesInTurn touches(world, lines, places);
    constexpr int kBatch = 20000;
    std::vector<double> moveNs, floorNs, above, ratios;
    bool movesFirst = true;
    for (auto _ : state) {
        const auto moveBatch = [&] {
            return benchtiming::Seconds([&] {
                for (int i = 0; i < kBatch; ++i)
                    moves.Next();
            });
        };
        const auto floorBatch = [&] {
            return benchtiming::Seconds([&] {
                for (int i = 0; i < kBatch; ++i)
                    touches.Next();
            });
        };
        double move = 0, floor = 0;
        if (movesFirst) {
            move = moveBatch();
            floor = floorBatch();
        } else {
            floor = floorBatch();
            move = moveBatch();
        }
        movesFirst = !movesFirst;
        move *= 1e9 / kBatch;
        floor *= 1e9 / kBatch;
        moveNs.push_back(move);
        floorNs.push_back(floor);
        above.push_back(move - floor);
        ratios.push_back(move / floor);
    }
    moves.Finish(); // after the timing, which ends with the loop
    benchmark::DoNotOptimize(touches.Sum());
    state.counters["move_ns"] = benchtiming::Median(moveNs);
    state.counters["floor_ns"] = benchtiming::Median(floorNs);
    state.counters["above_floor_ns"] = benchtiming::Median(above);
    state.counters["x_floor"] = benchtiming::Median(ratios);
    state.counters["refiling"] = double(refiling) / double(world.movers.size());
}
BENCHMARK(BM_Scale_MoveOverFloor)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(60)->Unit(benchmark::kMillisecond);

// The duplicate set of a query over several cells against the standard library's hash set, for the
// 40 multi-cell occupants a typical 16-cell query meets.
void BM_DuplicateSet(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    cVX9OccupantHashSet set;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i)
            benchmark::DoNotOptimize(set.insert(world.all[size_t(i) * 7]));
        set.clear();
    }
}
BENCHMARK(BM_DuplicateSet);

void BM_DuplicateSet_StdUnorderedSet(benchmark::State& state) {
    OccupantBenchWorld& world = TheOccupantBenchWorld();
    std::unordered_set<const cIVX9Occupant*> set;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i)
            benchmark::DoNotOptimize(set.insert(world.all[size_t(i) * 7]).second);
        set.clear();
    }
}
BENCHMARK(BM_DuplicateSet_StdUnorderedSet);

} // namespace
