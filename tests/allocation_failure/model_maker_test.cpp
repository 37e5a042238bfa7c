// The model maker's walks over the city's occupants with the list of them failing, one allocation
// after another: a walk that finds no memory for a list of the whole city still reaches every
// occupant, where it reached none and left the city as it was.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "allocation_failure/console_told_once.h"
#include "ground/auto_ref_count.h"
#include "occupants/filters/occupant_type_filters.h"
#include "render/maker/maker_world.h"
#include "render/maker/vx9_model_maker.h"

using namespace allocfail;
using namespace makertest;

namespace {

// What a change made with no memory at all (every allocation failing from the first) did: whether it
// met an allocation to fail, and whether it let the failure out.
struct NoMemoryRun {
    bool threw = false;
    bool failed = false;
};
template <typename F> NoMemoryRun RunWithNoMemory(F&& change) {
    NoMemoryRun run;
    try {
        const FailingAllocation none(1, true);
        change();
        run.failed = none.Failed();
    } catch (const std::bad_alloc&) {
        run.threw = true;
    }
    return run;
}

class MakerWalksUnderFailingAllocations : public StarterModelWorld {
protected:
    MakerWalksUnderFailingAllocations() {
        savedServer = QP::spMS2;
        QP::spMS2 = nullptr;
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(64 * 16.0f, 64 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        house = KindProperties(kHouse);
        sign = KindProperties(kSignPost);
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(false);
        maker->SetCityCells(64, 64);
        maker->Init();
        maker->DoPostCityInit();
        // Houses and signs along a diagonal, each made and shown.
        for (int32 i = 0; i < kOccupants; ++i) {
            const bool isHouse = i % 2 == 0;
            auto* o = new MakerOccupant(isHouse ? kVX9OccupantTypeBuilding : kVX9OccupantTypeProp,
                                        isHouse ? house : sign, 40.0f + i * 48.0f, 40.0f + i * 48.0f, 4);
            o->AddRef();
            manager->InsertOccupant(o, 0);
            occupants.push_back(o);
            maker->DoOccupantCreated(o, true, o->GetType());
            maker->DoOccupantShown(o, true, o->GetType());
        }
    }
    ~MakerWalksUnderFailingAllocations() override {
        maker->Shutdown();
        maker->Release();
        for (MakerOccupant* o : occupants) {
            if (o->placeable())
                o->placeable()->RemoveAll();
            o->Release();
        }
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
        house->Release();
        sign->Release();
        QP::spMS2 = savedServer;
    }

    static constexpr int32 kOccupants = 20;
    cIKWMessageServer2* savedServer = nullptr;
    cVX9OccupantManager* manager = nullptr;
    cVXPropertyHolder* house = nullptr;
    cVXPropertyHolder* sign = nullptr;
    std::vector<MakerOccupant*> occupants;
    MakerView view;
    cVX9ModelMaker* maker = nullptr;
};

// A view filter (the player's choice of what the city view shows) reaches every occupant.
TEST_F(MakerWalksUnderFailingAllocations, AViewFilterReachesEveryOccupant) {
    cJNAutoRefCount<cVX9OccupantTypesFilterHashed> propsOnly(new cVX9OccupantTypesFilterHashed);
    propsOnly->mTypes.insert(kVX9OccupantTypeProp);
    const Tally tally = WalkAllocations(
        [&] {
            maker->DoViewFilterChange(propsOnly.get());
            return true;
        },
        [&](Outcome outcome) {
            EXPECT_NE(outcome, Outcome::kThrew);
            for (size_t i = 0; i < occupants.size(); ++i) {
                const bool shown = occupants[i]->GetType() == kVX9OccupantTypeProp;
                ASSERT_TRUE(occupants[i]->placeable());
                EXPECT_EQ(occupants[i]->placeable()->visible, shown) << "occupant " << i;
                EXPECT_EQ(occupants[i]->IsFlagSet(kVX9OccupantFlagModelsInRenderer), shown)
                    << "occupant " << i;
            }
            maker->DoViewFilterChange(nullptr); // every occupant shown again
            for (MakerOccupant* o : occupants)
                ASSERT_TRUE(o->placeable()->visible);
        },
        200, [] {}, kOccupants); // the list's nodes, one an occupant, come first
    EXPECT_EQ(tally.tried, uint64_t(kOccupants));
}

// With no memory left for the walk one occupant at a time either, a view filter's walk fails as a
// whole, perhaps before it met any occupant. The change is made again on the next animation tick,
// where the occupants it missed kept the old filter's look until the player changed the view again.
TEST_F(MakerWalksUnderFailingAllocations, AViewFilterWhoseWalkFailsIsMadeOnTheNextTick) {
    cJNAutoRefCount<cVX9OccupantTypesFilterHashed> propsOnly(new cVX9OccupantTypesFilterHashed);
    propsOnly->mTypes.insert(kVX9OccupantTypeProp);
    const NoMemoryRun run = RunWithNoMemory([&] { maker->DoViewFilterChange(propsOnly.get()); });
    ASSERT_FALSE(run.threw);
    ASSERT_TRUE(run.failed) << "the walk made no allocation to fail";
    maker->DoAnimationTick(1);
    for (size_t i = 0; i < occupants.size(); ++i) {
        const bool shown = occupants[i]->GetType() == kVX9OccupantTypeProp;
        ASSERT_TRUE(occupants[i]->placeable());
        EXPECT_EQ(occupants[i]->placeable()->visible, shown) << "occupant " << i;
    }
    maker->DoViewFilterChange(nullptr);
}

// So is a turn of the view whose walk fails as a whole: the next tick makes the models the view
// needs for the new rotation, where the occupants it missed stayed turned the old way until the
// view moved.
TEST_F(MakerWalksUnderFailingAllocations, ATurnWhoseWalkFailsIsMadeOnTheNextTick) {
    int32 zoom = 0, rotation = 0;
    view.GetZoomAndRotation(zoom, rotation);
    const int32 turned = (rotation + 1) % 4;
    std::vector<size_t> made; // those with models: the view's (the others lie outside its load area)
    for (size_t i = 0; i < occupants.size(); ++i)
        if (occupants[i]->placeable() && occupants[i]->placeable()->GetRotationsCreatedFor() != 0)
            made.push_back(i);
    ASSERT_GE(made.size(), 2u);
    const NoMemoryRun run =
        RunWithNoMemory([&] { maker->DoZoomAndRotationChange(zoom, rotation, zoom, turned); });
    ASSERT_FALSE(run.threw);
    ASSERT_TRUE(run.failed) << "the walk made no allocation to fail";
    maker->DoAnimationTick(1);
    for (const size_t i : made)
        EXPECT_EQ(occupants[i]->placeable()->GetRotationsCreatedFor(), 1u << turned) << "occupant " << i;
}

// A city opened with memory short: the walk that shows the occupants already in it (a city loaded
// from a save) may fail as a whole, from any of its allocations on. It is made on the next tick,
// where the occupants it missed stayed hidden until the view filter changed.
TEST_F(MakerWalksUnderFailingAllocations, ACityStartWhoseWalkFailsIsMadeOnTheNextTick) {
    const auto unshown = [&] {
        size_t count = 0;
        for (MakerOccupant* o : occupants)
            count += o->IsFlagSet(kVX9OccupantFlagModelsInRenderer) && o->placeable()->visible ? 0 : 1;
        return count;
    };
    ASSERT_EQ(unshown(), 0u);
    int finished = 0; // runs that failed an allocation and let nothing out
    bool reachedTheEnd = false;
    for (uint64_t nth = 1; nth <= 400 && !reachedTheEnd; ++nth) {
        SCOPED_TRACE(::testing::Message() << "allocation " << nth << " on of the city's start fails");
        maker->Shutdown();
        for (MakerOccupant* o : occupants) {
            o->placeable()->RemoveAll();
            o->placeable()->SetVisibility(false);
            o->ClearFlag(kVX9OccupantFlagModelsInRenderer);
        }
        ASSERT_TRUE(maker->Init());
        bool threw = false;
        {
            const FailingAllocation failing(nth, true);
            try {
                maker->DoPostCityInit();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            reachedTheEnd = !failing.Failed();
        }
        if (threw)
            continue;
        ++finished;
        maker->DoAnimationTick(1);
        EXPECT_EQ(unshown(), 0u);
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_GT(finished, 1);
}

// Memory that stays short: a retry fails as the walk did, and each costs a walk over the whole
// city (tens of milliseconds in a large one). The retries spread out, rather than fail once a
// frame for as long as the shortage lasts; the console is told once, not once a tick; and once
// memory is back the change is made within a second or two of ticks.
TEST_F(MakerWalksUnderFailingAllocations, RetriesSpreadOutWhileMemoryStaysShortAndAreToldOnce) {
    const ConsoleToldOnce console("maker_retries");
    ASSERT_TRUE(console.Started());
    cJNAutoRefCount<cVX9OccupantTypesFilterHashed> propsOnly(new cVX9OccupantTypesFilterHashed);
    propsOnly->mTypes.insert(kVX9OccupantTypeProp);
    {
        const FailingAllocation none(1, true);
        maker->DoViewFilterChange(propsOnly.get());
        ASSERT_TRUE(none.Failed()) << "the walk made no allocation to fail";
    }
    constexpr int kShortTicks = 300;
    int retried = 0;
    for (int tick = 0; tick < kShortTicks; ++tick) {
        const FailingAllocation none(1, true);
        maker->DoAnimationTick(1);
        retried += none.Failed() ? 1 : 0;
    }
    EXPECT_GE(retried, 2) << "the change was not tried again while memory was short";
    EXPECT_LE(retried, 16) << "tried again on " << retried << " of " << kShortTicks << " ticks";
    int ticksToMake = 0;
    const auto made = [&] {
        for (MakerOccupant* o : occupants)
            if (o->placeable()->visible != (o->GetType() == kVX9OccupantTypeProp))
                return false;
        return true;
    };
    while (!made() && ticksToMake < 200) {
        maker->DoAnimationTick(1);
        ++ticksToMake;
    }
    EXPECT_TRUE(made()) << "the view filter was never applied once memory was back";
    EXPECT_LE(ticksToMake, 65);
    console.ExpectToldOnce("no memory");
    maker->DoViewFilterChange(nullptr);
}

} // namespace
