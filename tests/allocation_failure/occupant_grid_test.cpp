// The occupant grid with its allocations failing one after another: a filing, a move, a removal or
// a query either does all it should or nothing, answers which, and leaves every occupant in exactly
// the cells of its box, so that removing them afterwards empties the grid. A grid read from a
// saved city's record that runs out of memory holds none of the references it read.
//
// The lists of a 3 x 3 patch of cells are crowded to the end of the largest run carved from the
// store's shared blocks (65536 entries), and the records' table is full to its growing point, so
// that one more entry in any of those cells, or one more record, takes a new large block: those
// are the allocations that fail, with the scratch places of a box of more than 16 cells and the
// place pool's own lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/occupant_count_command.h"
#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/vx9_occupant.h"
#include "persist/savegame/reference_streams.h"
#include "persist/savegame/vx9_large_blocks.h"

using namespace allocfail;

namespace {

using Box = std::array<uint8, 4>; // world cells: min x, min z, max x, max z

class BoxOccupant : public cVX9Occupant {
public:
    explicit BoxOccupant(uint32 type) { mType = type; }
    // The occupant covers the cells of `box`, offset by `nudge` units within them.
    void Cover(const Box& box, float nudge = 0.0f) {
        const auto at = [](int32 cell) { return float(cell - kVX9OccupantManagerOriginCell) * 64.0f; };
        mMin[0] = at(box[0]) + 10.0f + nudge;
        mMin[2] = at(box[1]) + 10.0f + nudge;
        mMax[0] = at(box[2]) + 50.0f + nudge;
        mMax[2] = at(box[3]) + 50.0f + nudge;
        mMax[1] = 10.0f;
    }
    void GetBoundingBox(float min[3], float max[3]) const override {
        std::copy(mMin, mMin + 3, min);
        std::copy(mMax, mMax + 3, max);
    }
    bool Shutdown() override {
        ++mShutdowns;
        return cVX9Occupant::Shutdown();
    }
    float mMin[3] = {}, mMax[3] = {};
    uint32 mShutdowns = 0;
};

constexpr uint32 kCrowdType = kVX9OccupantTypeFlora;
constexpr uint32 kSubjectType = kVX9OccupantTypeProp;
// The crowded patch, and the cells looked at after each run (every cell a case's occupant reaches).
constexpr Box kCrowded = {70, 70, 72, 72};
constexpr int32 kLookFrom = 64, kLookTo = 79;
// The largest shared run holds 8 << 13 entries; the records' table grows past half full.
constexpr uint32 kCrowd = 65536;

bool In(const Box& box, int32 x, int32 z) {
    return x >= box[0] && x <= box[2] && z >= box[1] && z <= box[3];
}

// kRemoveInAWalk and kRemoveByTypeInAWalk remove the occupant, shutting it down, from the filter of
// a walk over its first cell (which may still hold its address).
enum class Op {
    kInsert,
    kMove,
    kRemove,
    kRemoveByType,
    kRemoveInAWalk,
    kRemoveByTypeInAWalk,
    kQuery,
    kIterate
};

struct GridCase {
    const char* name;
    Op op;
    Box from; // where the occupant starts (filed, but for an insertion)
    Box to;   // where it ends (an insertion's box; a move's new box)
    float nudge = 0.0f;
};

// The crowd's occupants, made once: they are filed again in each run's new grid.
std::vector<cJNAutoRefCount<BoxOccupant>>& Crowd() {
    static std::vector<cJNAutoRefCount<BoxOccupant>> crowd;
    if (crowd.empty()) {
        crowd.reserve(kCrowd);
        for (uint32 i = 0; i < kCrowd; ++i) {
            crowd.emplace_back(new BoxOccupant(kCrowdType));
            crowd.back()->Cover(kCrowded);
        }
    }
    return crowd;
}

class OccupantGridUnderFailingAllocations : public ::testing::TestWithParam<GridCase> {
protected:
    OccupantGridUnderFailingAllocations() : subject(new BoxOccupant(kSubjectType)) {
        // No message server: the grid is what is under test.
        savedServer = QP::spMS2;
        QP::spMS2 = nullptr;
        Crowd();
    }
    ~OccupantGridUnderFailingAllocations() override {
        if (manager)
            manager->Release();
        QP::spMS2 = savedServer;
        VX9FreeSpareLargeBlocks();
    }

    // A new grid holding the crowd, and the case's occupant where it starts.
    void Build() {
        if (manager)
            manager->Release();
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(4096.0f, 4096.0f);
        ASSERT_TRUE(manager->Init());
        for (auto& o : Crowd())
            ASSERT_TRUE(manager->InsertOccupant(o.get(), 0));
        subject->Cover(GetParam().from);
        subject->mShutdowns = 0;
        if (GetParam().op != Op::kInsert)
            ASSERT_TRUE(manager->InsertOccupant(subject.get(), 0));
    }

    // Every cell looked at holds each occupant filed under it once and nothing else: the crowd in
    // the crowded cells, the case's occupant (when `box` is given) in those of its box, which is
    // also the box the occupant says it is filed under.
    void ExpectWhole(const Box* box) {
        EXPECT_EQ(manager->GetOccupantCount(), kCrowd + (box ? 1u : 0u));
        EXPECT_EQ(subject->IsFlagSet(kVX9OccupantFlagInManager), box != nullptr);
        if (box) {
            uint8 stored[4] = {};
            ASSERT_TRUE(subject->GetOccupantManagerBBox(stored));
            EXPECT_EQ((Box{stored[0], stored[1], stored[2], stored[3]}), *box)
                << "the box the occupant keeps";
        }
        struct Seen {
            cIVX9Occupant* subject;
            uint32 crowd = 0, subjects = 0, others = 0;
        };
        for (int32 x = kLookFrom; x <= kLookTo; ++x)
            for (int32 z = kLookFrom; z <= kLookTo; ++z) {
                Seen seen{subject.get()};
                const int32 cell[3] = {x, 0, z};
                ASSERT_TRUE(manager->IterateOccupants(
                    [](cIVX9Occupant* o, void* context) {
                        auto* s = static_cast<Seen*>(context);
                        ++(o == s->subject ? s->subjects : o->GetType() == kCrowdType ? s->crowd : s->others);
                        return true;
                    },
                    &seen, cell, cell, static_cast<cIVX9OccupantFilter*>(nullptr)));
                EXPECT_EQ(seen.crowd, In(kCrowded, x, z) ? kCrowd : 0u) << "cell " << x << "," << z;
                EXPECT_EQ(seen.subjects, box && In(*box, x, z) ? 1u : 0u) << "cell " << x << "," << z;
                EXPECT_EQ(seen.others, 0u) << "cell " << x << "," << z;
                EXPECT_EQ(manager->IsCellEmpty(x, z), !In(kCrowded, x, z) && !(box && In(*box, x, z)));
                if (::testing::Test::HasFailure())
                    return;
            }
    }

    cJNAutoRefCount<BoxOccupant> subject;
    cVX9OccupantManager* manager = nullptr;
    cIKWMessageServer2* savedServer = nullptr;
};

TEST_P(OccupantGridUnderFailingAllocations, AnOperationDoesAllOrNothing) {
    const GridCase& c = GetParam();
    Build();
    ASSERT_FALSE(HasFailure());
    tVX9OccupantList found;
    uint32 calls = 0;
    const auto op = [&] {
        // The large blocks let go are given back, so that the grid's next one is asked of the system.
        VX9FreeSpareLargeBlocks();
        switch (c.op) {
        case Op::kInsert:
            subject->Cover(c.to, c.nudge);
            return manager->InsertOccupant(subject.get(), 0);
        case Op::kMove:
            subject->Cover(c.to, c.nudge);
            return manager->MoveOccupant(subject.get(), false);
        case Op::kRemove:
            return manager->RemoveOccupant(subject.get(), false, 0);
        case Op::kRemoveByType:
            return manager->RemoveOccupants(kSubjectType, false, 0);
        case Op::kRemoveInAWalk:
        case Op::kRemoveByTypeInAWalk: {
            struct Remover final : cVX9OccupantFilter {
                cVX9OccupantManager* manager = nullptr;
                cIVX9Occupant* subject = nullptr;
                bool byType = false, asked = false, removed = false;
                bool IsOccupantIncluded(cIVX9Occupant* o) override {
                    if (o == subject && !asked) {
                        asked = true;
                        removed = byType ? manager->RemoveOccupants(kSubjectType, true, 0)
                                         : manager->RemoveOccupant(o, true, 0);
                    }
                    return false;
                }
            } remover;
            remover.manager = manager;
            remover.subject = subject.get();
            remover.byType = c.op == Op::kRemoveByTypeInAWalk;
            const int32 cell[3] = {c.from[0], 0, c.from[1]};
            manager->IterateOccupants([](cIVX9Occupant*, void*) { return true; }, nullptr, cell, cell,
                                      &remover);
            return remover.removed;
        }
        case Op::kQuery: {
            const int32 lo[2] = {kLookFrom, kLookFrom}, hi[2] = {kLookTo, kLookTo};
            return manager->GetOccupantsByOccupantManagerCells(found, lo, hi, 0u, 0xFFFFFFFFu);
        }
        case Op::kIterate: {
            const float lo[3] = {1.0f, -100.0f, 1.0f}, hi[3] = {1020.0f, 100.0f, 1020.0f};
            calls = 0;
            return manager->IterateOccupantsByBBox(
                [](cIVX9Occupant*, void* context) {
                    ++*static_cast<uint32*>(context);
                    return true;
                },
                &calls, lo, hi, static_cast<cIVX9OccupantFilter*>(nullptr));
        }
        }
        return false;
    };
    const Tally tally = WalkAllocations(
        op,
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew) << "std::bad_alloc left the grid";
            const bool done = outcome == Outcome::kSucceeded;
            switch (c.op) {
            case Op::kInsert:
                ExpectWhole(done ? &c.to : nullptr);
                EXPECT_EQ(subject->AddRef() - 1, done ? 2u : 1u) << "the grid's reference";
                subject->Release();
                break;
            case Op::kMove:
                ExpectWhole(done ? &c.to : &c.from);
                break;
            case Op::kRemove:
            case Op::kRemoveByType:
                ExpectWhole(done ? nullptr : &c.from);
                break;
            case Op::kRemoveInAWalk:
            case Op::kRemoveByTypeInAWalk:
                ExpectWhole(done ? nullptr : &c.from);
                EXPECT_EQ(subject->mShutdowns, done ? 1u : 0u) << "shut down, and removed or not";
                break;
            case Op::kQuery:
                // A list is whole or, the query failed, holds nothing it added.
                EXPECT_EQ(found.size(), done ? kCrowd + 1 : 0u);
                manager->ReleaseOccupantList(found);
                ExpectWhole(&c.from);
                break;
            case Op::kIterate:
                if (done)
                    EXPECT_EQ(calls, kCrowd + 1) << "each occupant called back once";
                ExpectWhole(&c.from);
                break;
            }
            // The crowd's occupants are held by the test and the grid alone.
            uint32 overHeld = 0;
            for (auto& o : Crowd()) {
                overHeld += o->AddRef() - 1 != 2u ? 1 : 0;
                o->Release();
            }
            EXPECT_EQ(overHeld, 0u) << "crowd occupants with references left over";
            // Taking the occupant out again leaves the crowd alone in the grid.
            if (subject->IsFlagSet(kVX9OccupantFlagInManager)) {
                EXPECT_TRUE(manager->RemoveOccupant(subject.get(), false, 0));
                ExpectWhole(nullptr);
            }
            EXPECT_EQ(subject->AddRef() - 1, 1u) << "a reference held for the occupant";
            subject->Release();
            // The next run starts from a grid as the first run found it (the lists' runs included).
            Build();
        },
        c.op == Op::kQuery || c.op == Op::kIterate ? 12 : 200,
        [] { VX9FreeSpareLargeBlocks(); }); // a list of the crowd fails a spread
    std::printf("%s: %s\n", c.name, ::testing::PrintToString(tally).c_str());
    // Every grid is emptied by taking out all it holds.
    manager->RemoveOccupants(static_cast<cIVX9OccupantFilter*>(nullptr), false, 0);
    EXPECT_EQ(manager->GetOccupantCount(), 0u);
    for (int32 x = kLookFrom; x <= kLookTo; ++x)
        for (int32 z = kLookFrom; z <= kLookTo; ++z)
            EXPECT_TRUE(manager->IsCellEmpty(x, z));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, OccupantGridUnderFailingAllocations,
    ::testing::Values(
        GridCase{"InsertIntoACrowdedCell", Op::kInsert, {}, {71, 71, 71, 71}},
        GridCase{"InsertOverCrowdedCells", Op::kInsert, {}, {69, 69, 71, 71}},
        GridCase{"MoveInPlace", Op::kMove, {71, 71, 71, 71}, {71, 71, 71, 71}, 3.0f},
        GridCase{"MoveOneCellIntoACrowdedOne", Op::kMove, {68, 68, 68, 68}, {71, 71, 71, 71}},
        GridCase{"MoveManyCellsOntoCrowdedOnes", Op::kMove, {67, 67, 69, 69}, {69, 69, 71, 71}},
        GridCase{"MoveManyCellsIntoTheCrowd", Op::kMove, {66, 66, 68, 68}, {70, 70, 72, 72}},
        GridCase{"GrowIntoCrowdedCells", Op::kMove, {69, 69, 69, 69}, {69, 69, 71, 71}},
        GridCase{"ShrinkWithinCrowdedCells", Op::kMove, {68, 68, 72, 72}, {70, 70, 71, 71}},
        GridCase{"ShrinkOutOfTheCrowd", Op::kMove, {68, 68, 70, 70}, {68, 68, 68, 68}},
        GridCase{"MoreThanSixteenCells", Op::kMove, {65, 65, 68, 68}, {66, 66, 70, 70}},
        GridCase{"MoreThanSixteenCellsAwayFromTheCrowd", Op::kMove, {65, 65, 68, 68}, {74, 74, 78, 78}},
        GridCase{"RemoveFromManyCells", Op::kRemove, {69, 69, 71, 71}, {}},
        GridCase{"RemoveByTypeFromManyCells", Op::kRemoveByType, {69, 69, 71, 71}, {}},
        GridCase{"RemoveInAWalk", Op::kRemoveInAWalk, {69, 69, 71, 71}, {}},
        GridCase{"RemoveByTypeInAWalk", Op::kRemoveByTypeInAWalk, {69, 69, 71, 71}, {}},
        GridCase{"QueryAList", Op::kQuery, {69, 69, 71, 71}, {}},
        GridCase{"IterateOverManyCells", Op::kIterate, {69, 69, 71, 71}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A grid read back from its record either holds one reference for each occupant, however many
// cells it lies in, or none: a read that runs short (std::bad_alloc is how a load runs short) gives
// back every reference it read.
TEST(OccupantGridReadUnderFailingAllocations, AReadThatFailsHoldsNoReference) {
    cIKWMessageServer2* const savedServer = QP::spMS2;
    QP::spMS2 = nullptr;
    const Box boxes[] = {{66, 66, 66, 66}, {66, 66, 68, 68}, {65, 67, 69, 71}, {67, 67, 67, 70}};
    std::vector<cJNAutoRefCount<BoxOccupant>> occupants;
    std::vector<const void*> ids;
    std::vector<cIKWSerializable*> objects;
    auto* saved = new cVX9OccupantManager;
    saved->AddRef();
    saved->SetCitySize(4096.0f, 4096.0f);
    ASSERT_TRUE(saved->Init());
    for (const Box& box : boxes) {
        occupants.emplace_back(new BoxOccupant(kSubjectType));
        occupants.back()->Cover(box);
        ASSERT_TRUE(saved->InsertOccupant(occupants.back().get(), 0));
        ids.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(occupants.back().get())));
        objects.push_back(occupants.back().get());
    }
    cMemReferenceOStream written(ids);
    ASSERT_TRUE(saved->Write(written));
    const auto refs = [&](size_t i) {
        const uint32 count = occupants[i]->AddRef() - 1;
        occupants[i]->Release();
        return count;
    };
    const uint32 held = refs(0); // the test's and the saved grid's
    cVX9OccupantManager* loaded = nullptr;
    const Tally tally = WalkAllocations(
        [&] {
            VX9FreeSpareLargeBlocks();
            loaded = new cVX9OccupantManager;
            loaded->AddRef();
            cMemReferenceIStream in(written.GetData(), written.GetSize(), objects);
            return loaded->Read(in);
        },
        [&](Outcome outcome) {
            const bool done = outcome == Outcome::kSucceeded;
            if (loaded) {
                EXPECT_EQ(loaded->GetOccupantCount(), done ? std::size(boxes) : 0u);
                for (size_t i = 0; i < occupants.size(); ++i)
                    EXPECT_EQ(refs(i), held + (done ? 1 : 0)) << "occupant " << i;
                loaded->Release();
                loaded = nullptr;
            }
            for (size_t i = 0; i < occupants.size(); ++i)
                EXPECT_EQ(refs(i), held) << "occupant " << i << " once the read grid is gone";
        },
        200, [] { VX9FreeSpareLargeBlocks(); });
    EXPECT_GT(tally.total, 0u);
    std::printf("read: %s\n", ::testing::PrintToString(tally).c_str());
    saved->Release();
    QP::spMS2 = savedServer;
}

// The "GetOccupantCount" text command's count, with one allocation after another failing: the
// occupants a specification selects, or a failure the command can tell its script; no exception
// (the command set and the script that called it expect none).
TEST(OccupantCountUnderFailingAllocations, ACountIsRightOrFails) {
    cIKWMessageServer2* const savedServer = QP::spMS2;
    QP::spMS2 = nullptr;
    cJNAutoRefCount<cVX9OccupantManager> manager(new cVX9OccupantManager);
    manager->SetCitySize(4096.0f, 4096.0f);
    ASSERT_TRUE(manager->Init());
    std::vector<cJNAutoRefCount<BoxOccupant>> occupants;
    for (const Box& box : {Box{66, 66, 66, 66}, Box{66, 66, 68, 68}, Box{70, 65, 71, 65}}) {
        occupants.emplace_back(new BoxOccupant(kSubjectType));
        occupants.back()->Cover(box);
        ASSERT_TRUE(manager->InsertOccupant(occupants.back().get(), 0));
    }
    cIKWCommandOccupants* const command = VX9GetOccupantCountCommand();
    const std::vector<cJNString> everything;
    uint32 count = 0;
    const Tally tally = WalkAllocations(
        [&] {
            count = 0xFFFFFFFF;
            return command->CountOccupants(everything, count);
        },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew) << "std::bad_alloc left the count";
            EXPECT_EQ(count, outcome == Outcome::kSucceeded ? occupants.size() : 0u);
        });
    EXPECT_GT(tally.failed, 0u);
    manager->Shutdown();
    QP::spMS2 = savedServer;
}

// A grid read from a saved city and let go of unstarted (a load given up) gives back every
// reference it holds without memory to spare: its destructor allocates nothing, where an exception
// there would end the program.
TEST(OccupantGridReadUnderFailingAllocations, AnUnstartedGridLetGoOfOutOfMemoryGivesBackItsOccupants) {
    cIKWMessageServer2* const savedServer = QP::spMS2;
    QP::spMS2 = nullptr;
    const Box boxes[] = {{66, 66, 66, 66}, {66, 66, 68, 68}, {67, 67, 67, 70}};
    std::vector<cJNAutoRefCount<BoxOccupant>> occupants;
    std::vector<const void*> ids;
    std::vector<cIKWSerializable*> objects;
    cJNAutoRefCount<cVX9OccupantManager> saved(new cVX9OccupantManager);
    saved->SetCitySize(4096.0f, 4096.0f);
    ASSERT_TRUE(saved->Init());
    for (const Box& box : boxes) {
        occupants.emplace_back(new BoxOccupant(kSubjectType));
        occupants.back()->Cover(box);
        ASSERT_TRUE(saved->InsertOccupant(occupants.back().get(), 0));
        ids.push_back(static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(occupants.back().get())));
        objects.push_back(occupants.back().get());
    }
    cMemReferenceOStream written(ids);
    ASSERT_TRUE(saved->Write(written));
    saved = nullptr;
    const auto refs = [&](size_t i) {
        const uint32 count = occupants[i]->AddRef() - 1;
        occupants[i]->Release();
        return count;
    };
    auto* loaded = new cVX9OccupantManager;
    loaded->AddRef();
    cMemReferenceIStream in(written.GetData(), written.GetSize(), objects);
    ASSERT_TRUE(loaded->Read(in));
    for (size_t i = 0; i < occupants.size(); ++i)
        ASSERT_EQ(refs(i), 2u) << "the test's and the read grid's";
    {
        FailingAllocation outOfMemory(1, true);
        loaded->Release();
    }
    for (size_t i = 0; i < occupants.size(); ++i)
        EXPECT_EQ(refs(i), 1u) << "occupant " << i << " once the read grid is gone";
    QP::spMS2 = savedServer;
}

// A grid read from a saved city starts its occupants as it starts; one that finds no memory there
// fails the start for the load to hear of, as a walk that finds none for its own lists does: the
// start never answers that it went well with occupants left unstarted.
TEST(OccupantGridReadUnderFailingAllocations, AStartWhoseOccupantFindsNoMemoryFails) {
    cIKWMessageServer2* const savedServer = QP::spMS2;
    QP::spMS2 = nullptr;
    struct StartsShort : BoxOccupant {
        StartsShort() : BoxOccupant(kSubjectType) {}
        bool Init() override {
            if (shortOfMemory)
                throw std::bad_alloc();
            return BoxOccupant::Init();
        }
        bool shortOfMemory = false;
    };
    cJNAutoRefCount<StartsShort> occupant(new StartsShort);
    occupant->Cover({66, 66, 67, 67});
    std::vector<const void*> ids{static_cast<cIKWUnknown*>(static_cast<cIVX9Occupant*>(occupant.get()))};
    std::vector<cIKWSerializable*> objects{occupant.get()};
    cJNAutoRefCount<cVX9OccupantManager> saved(new cVX9OccupantManager);
    saved->SetCitySize(4096.0f, 4096.0f);
    ASSERT_TRUE(saved->Init());
    ASSERT_TRUE(saved->InsertOccupant(occupant.get(), 0));
    cMemReferenceOStream written(ids);
    ASSERT_TRUE(saved->Write(written));
    cJNAutoRefCount<cVX9OccupantManager> loaded(new cVX9OccupantManager);
    cMemReferenceIStream in(written.GetData(), written.GetSize(), objects);
    ASSERT_TRUE(loaded->Read(in));
    occupant->shortOfMemory = true;
    bool answered = false;
    EXPECT_THROW(answered = loaded->Init(), std::bad_alloc);
    EXPECT_FALSE(answered);
    QP::spMS2 = savedServer;
}

// A grid whose start runs out of memory for its cells is not started: it answers no query and
// starts when asked again.
TEST(OccupantGridStartUnderFailingAllocations, AGridWithoutCellsIsNotStarted) {
    cIKWMessageServer2* const savedServer = QP::spMS2;
    QP::spMS2 = nullptr;
    cJNAutoRefCount<BoxOccupant> occupant(new BoxOccupant(kSubjectType));
    occupant->Cover({66, 66, 67, 67});
    cVX9OccupantManager* manager = nullptr;
    const Tally tally = WalkAllocations(
        [&] {
            VX9FreeSpareLargeBlocks();
            manager = new cVX9OccupantManager;
            manager->AddRef();
            manager->SetCitySize(4096.0f, 4096.0f);
            return manager->Init();
        },
        [&](Outcome outcome) {
            if (!manager)
                return; // the manager itself could not be made
            tVX9OccupantList list;
            const int32 lo[2] = {64, 64}, hi[2] = {70, 70};
            if (outcome != Outcome::kSucceeded) {
                EXPECT_FALSE(manager->GetOccupantsByOccupantManagerCells(list, lo, hi, 0u, 100))
                    << "a query answered by a grid without cells";
                EXPECT_TRUE(list.empty());
                // Started again with memory to spare, it has its cells.
                EXPECT_TRUE(manager->Init());
            }
            EXPECT_TRUE(manager->InsertOccupant(occupant.get(), 0));
            EXPECT_TRUE(manager->GetOccupantsByOccupantManagerCells(list, lo, hi, 0u, 100));
            EXPECT_EQ(list.size(), 1u);
            manager->ReleaseOccupantList(list);
            manager->Release();
            manager = nullptr;
        },
        200, [] { VX9FreeSpareLargeBlocks(); });
    EXPECT_GT(tally.total, 0u);
    QP::spMS2 = savedServer;
}

} // namespace
