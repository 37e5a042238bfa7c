// Lots and streets whose occupancy, wealth and livability change at random (seeded) between
// developments of random tracts, whole-city updates and props bulldozed from outside. Whatever the
// order, no slot is filled twice, no lot or street holds more props than it has optional slots,
// every prop sits in an optional slot of its own lot, a lot that is not livable keeps none, and
// every prop the developer made carries the index of an existing requester.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "occupants/developer/developer_world.h"
#include "props/vx_property_help.h"

using namespace devtest;

namespace devrandomtest {

class PropDeveloperRandom : public DeveloperWorld {
protected:
    // The optional-slot object ids of a configuration object array.
    static std::set<uint32> OptionalIds(const std::vector<cVX9LotConfigurationObject>& objects) {
        std::set<uint32> ids;
        for (const cVX9LotConfigurationObject& o : objects)
            if (o.kind == kVX9LotObjectKindProp && (o.flags & kVX9LotObjectFlagOptional))
                ids.insert(o.objectId);
        return ids;
    }
    // The props of one place against its slots.
    void CheckPlace(const std::vector<TestProp*>& props, const std::set<uint32>& slots, const char* what) {
        std::set<uint32> filled;
        for (TestProp* prop : props) {
            uint32 tag = 0;
            ASSERT_TRUE(prop->GetLotTag(tag)) << what;
            EXPECT_TRUE(slots.count(tag)) << what << ": a prop outside the optional slots";
            EXPECT_TRUE(filled.insert(tag).second) << what << ": a slot filled twice";
            uint32 index = 0;
            if (cVXPropertyHelp::GetPropertyValue(prop->AsPropertyHolder(), kVX9PropertyPropRequesterIndex,
                                                  index))
                EXPECT_LT(index, developer->Requesters().size()) << what;
        }
        EXPECT_LE(props.size(), slots.size()) << what;
    }
    void Check() {
        for (auto& lot : lotManager.lots) {
            const auto& props = propManager.lotProps[lot.get()];
            CheckPlace(props, OptionalIds(lot->configuration->objects), "lot");
            if (!lot->livable)
                EXPECT_TRUE(props.empty()) << "a lot that is not livable keeps its optional props";
        }
        for (auto& street : networkLots.streets)
            CheckPlace(propManager.streetProps[{street->x, street->z}], OptionalIds(street->objects), "street");
    }

    std::mt19937 rng{0xDE7E};
};

TEST_F(PropDeveloperRandom, NoSlotIsFilledTwiceWhateverChangesBetweenDevelopments) {
    std::set<std::pair<int32, int32>> used;
    for (int i = 0; i < 40; ++i) {
        const int32 x = int32(rng() % kCells), z = int32(rng() % kCells);
        if (!used.insert({x, z}).second)
            continue;
        if (rng() % 3)
            AddLot(x, z, 1 + rng() % 10, float(rng() % 101) / 100.0f, 1 + rng() % 3);
        else
            AddStreet(x, z, 1 + rng() % 4, 1 + rng() % 3);
    }
    developer->Init();
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const uint32 action = rng() % 10;
        if (action < 4) {
            developer->DevelopTract(int32(rng() % (kCells / 8)), int32(rng() % (kCells / 8)));
        } else if (action == 4) {
            developer->UpdateAllOptionalProps();
        } else if (action < 8 && !lotManager.lots.empty()) {
            TestLot& lot = *lotManager.lots[rng() % lotManager.lots.size()];
            switch (rng() % 3) {
            case 0:
                lot.occupancy = float(rng() % 101) / 100.0f;
                break;
            case 1:
                lot.wealth = 1 + rng() % 3;
                break;
            default: {
                // The lot tells of its new state with a copy of itself.
                lot.livable = !lot.livable;
                TestLot copy = lot;
                developer->DoMessage(
                    MakeMessage(kVX9MsgLotStateChanged, 0, 0, 0, 0, nullptr, static_cast<cIVX9Lot*>(&copy)));
                break;
            }
            }
        } else {
            // A prop bulldozed by the player.
            std::vector<TestProp*> all;
            for (auto& [lot, props] : propManager.lotProps)
                all.insert(all.end(), props.begin(), props.end());
            for (auto& [cell, props] : propManager.streetProps)
                all.insert(all.end(), props.begin(), props.end());
            if (!all.empty())
                propManager.RemovePropA(all[rng() % all.size()]->AsOccupant());
        }
        Deliver();
        ASSERT_NO_FATAL_FAILURE(Check());
    }
    EXPECT_GT(propManager.created, 50u) << "the developer did develop";
}

} // namespace devrandomtest
