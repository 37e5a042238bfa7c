#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <vector>

#include "city/simulator/vx9_simulator_interface.h"
#include "develop/growth_world.h"
#include "framework/messages/jn_message2_standard.h"
#include "persist/savegame/reference_streams.h"
#include "util/io/jn_mem_stream.h"

namespace {

using devtest::kResidenceFamily;

class TractGrowth : public devtest::GrowthWorld {};

TEST_F(TractGrowth, AZonedLotBesideARoadGetsABuildingSite) {
    development.AddType(0x7001, 1, 1, 2, kResidenceFamily);
    AddConfiguration(0x9001);
    ZoneBesideRoad(4, 5, 5, 6);
    cVX9Lot* lot = ZonedLot(4, 5);
    std::list<int32> outcomes;
    EXPECT_EQ(Grow(0, 0, 1, &outcomes), 2);
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), kVX9OutcomeSuccess), outcomes.end());
    EXPECT_EQ(lot->GetState(), kVX9LotStateConstructing);
    EXPECT_EQ(lot->GetBuildingType(false), 0x7001u);
    ASSERT_NE(lot->GetLotConfiguration(), nullptr);
    EXPECT_EQ(lot->GetLotConfiguration()->GetID(), 0x9001u);
    EXPECT_EQ(development.made, 1);
    EXPECT_EQ(development.claimed, 2) << "the site's resources stay claimed while it builds";
    // Its construction over, the lot is occupied and full, and the resources go back.
    lot->SetState(kVX9LotStateOccupied, 1, 0);
    EXPECT_EQ(development.claimed, 0);
    EXPECT_EQ(lot->GetPopulation(0x1010), 2);
}

TEST_F(TractGrowth, NothingGrowsWithoutARoadAConfigurationOrResources) {
    development.AddType(0x7001, 1, 1, 2, kResidenceFamily);
    // No configuration at all.
    ZoneBesideRoad(4, 5, 5, 6);
    cVX9Lot* lot = ZonedLot(4, 5);
    std::list<int32> outcomes;
    EXPECT_EQ(Grow(0, 0, 1, &outcomes), 0);
    EXPECT_TRUE(outcomes.empty()) << "no configuration suits: the reasons are only counted";
    EXPECT_EQ(tracts->GetStatistics()[cVX9TractDeveloper::kStatListConfigurations][kVX9OutcomeNoLotConfiguration], 2u)
        << "a fussy pass and one more";

    AddConfiguration(0x9001);
    // A lot with no road in front of it.
    zones->GetZoneGrid()->SetTractValue(20, 20, 1);
    for (int32 x = 20; x <= 21; ++x)
        for (int32 z = 20; z <= 21; ++z)
            zones->GetZoneGrid()->SetTractValue(x, z, 1);
    cVX9Lot* inland = ZonedLot(20, 20);
    outcomes.clear();
    EXPECT_EQ(Grow(2, 2, 1, &outcomes), 0);
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes.back(), kVX9OutcomePoorRoads) << "the furthest the lot got";
    EXPECT_EQ(inland->GetState(), kVX9LotStateEmpty);

    // Without construction resources nothing is claimed or built, and the lot stays free.
    development.supply = 1;
    outcomes.clear();
    EXPECT_EQ(Grow(0, 0, 1, &outcomes), 0);
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), kVX9OutcomeNotEnoughResources), outcomes.end());
    EXPECT_EQ(lot->GetState(), kVX9LotStateEmpty);
    EXPECT_EQ(development.claimed, 0);

    // A building the registry cannot make returns its resources and leaves the lot empty.
    development.supply = 1000;
    development.refuseBuildings = true;
    EXPECT_EQ(Grow(0, 0, 1), 0);
    EXPECT_EQ(lot->GetState(), kVX9LotStateEmpty);
    EXPECT_EQ(lot->GetLotConfiguration(), nullptr);
    EXPECT_EQ(development.claimed, 0);
}

TEST_F(TractGrowth, StagesAndCapacitiesChooseTheConfigurationAndBuilding) {
    // Two buildings: one fits the wanted capacity (1 .. 2), one is too big.
    development.AddType(0x7001, 1, 1, 2, kResidenceFamily);
    development.AddType(0x7002, 1, 1, 50, kResidenceFamily);
    AddConfiguration(0x9003, 3); // a stage above the target
    AddConfiguration(0x9001, 1);
    ZoneBesideRoad(4, 5, 5, 6);
    cVX9Lot* lot = ZonedLot(4, 5);
    EXPECT_EQ(Grow(0, 0, 1), 2);
    EXPECT_EQ(lot->GetBuildingType(false), 0x7001u);
    EXPECT_EQ(lot->GetLotConfiguration()->GetID(), 0x9001u);
    const auto& stats = tracts->GetStatistics();
    EXPECT_GE(stats[cVX9TractDeveloper::kStatConfigurationSuitable][kVX9OutcomeStageTooBig], 1u);
    EXPECT_GE(stats[cVX9TractDeveloper::kStatBuildingCompatible][kVX9OutcomeAllBuildingsTooBig], 1u);
}

TEST_F(TractGrowth, TwoLotsBesideARoadAggregateForALargerConfiguration) {
    development.AddType(0x7001, 1, 1, 2, kResidenceFamily);
    AddConfiguration(0x9004, 1, 4, 2);
    ZoneBesideRoad(4, 5, 7, 6);
    ZonedLot(4, 5);
    ZonedLot(6, 5);
    EXPECT_EQ(Grow(0, 0, 1), 2);
    cIVX9Lot* merged = developer->GetLot(4, 5, false);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(developer->GetLot(7, 6, false), merged) << "one lot over both";
    int32 w = 0, d = 0;
    merged->GetSize(w, d);
    EXPECT_EQ(w * d, 8);
    EXPECT_EQ(merged->GetState(), kVX9LotStateConstructing);
}

TEST_F(TractGrowth, AWideLotIsSubdividedForSmallerConfigurations) {
    development.AddType(0x7001, 1, 1, 1, kResidenceFamily);
    AddConfiguration(0x9001, 1, 2, 2);
    ZoneBesideRoad(4, 5, 7, 6);
    ZonedLot(4, 5, 4, 2);
    EXPECT_GE(Grow(0, 0, 1), 1);
    cIVX9Lot* left = developer->GetLot(4, 5, false);
    cIVX9Lot* right = developer->GetLot(6, 5, false);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right) << "two lots of 2 x 2";
}

TEST_F(TractGrowth, VacantBuildingsAreReoccupiedWithoutConstruction) {
    development.AddType(0x7001, 1, 1, 2, kResidenceFamily);
    AddConfiguration(0x9001);
    ZoneBesideRoad(4, 5, 5, 6);
    cVX9Lot* lot = ZonedLot(4, 5);
    ASSERT_TRUE(lots->StartConstruction(lot, cVX9LotConfigurationManager::Find(0x9001), 0x7001, false));
    lots->AbandonBuilding(lot, 6);
    ASSERT_EQ(lot->GetState(), kVX9LotStateVacant);
    const int32 made = development.made;
    std::list<int32> outcomes;
    EXPECT_EQ(Grow(0, 0, 1, &outcomes), 2);
    EXPECT_EQ(outcomes, std::list<int32>{kVX9OutcomeSuccess});
    EXPECT_EQ(lot->GetState(), kVX9LotStateOccupied);
    EXPECT_EQ(development.made, made) << "no new building";
}

TEST_F(TractGrowth, DeclineAbandonsOnlyBuildingsSettledForSixtyDays) {
    development.AddType(0x7001, 1, 1, 2, kResidenceFamily);
    AddConfiguration(0x9001);
    ZoneBesideRoad(4, 5, 5, 6);
    cVX9Lot* lot = ZonedLot(4, 5);
    ASSERT_TRUE(lots->StartConstruction(lot, cVX9LotConfigurationManager::Find(0x9001), 0x7001, false));
    lot->SetState(kVX9LotStateVacant, 0, 0);
    lot->SetState(kVX9LotStateOccupied, 1, 0);
    // Without a clock every change is "today": nothing has stood for 60 days.
    EXPECT_EQ(tracts->Decline({growth, 0, 0, 0}), 0);
    EXPECT_EQ(lot->GetState(), kVX9LotStateOccupied);
}

TEST(TractStyles, TheStyleRotatesEveryFewYearsAndIsStored) {
    cJNAutoRefCount<cVX9TractDeveloper> tracts(new cVX9TractDeveloper);
    tracts->SetActiveStyles({0x2000, 0x2001, 0x2002});
    tracts->SetYearsBetweenStyleChanges(2);
    cJNMessage2Standard year;
    year.SetType(kVX9MsgSimulatorYear);
    std::vector<int32> seen;
    for (int i = 0; i < 6; ++i) {
        tracts->DoMessage(&year);
        seen.push_back(tracts->GetCurrentStyleIndex());
    }
    EXPECT_EQ(seen, (std::vector<int32>{0, 1, 1, 2, 2, 0}));
    // A new list keeps the current style where it is still listed.
    tracts->SetActiveStyles({0x2001, 0x2000});
    EXPECT_EQ(tracts->GetCurrentStyle(), 0x2000u);

    cJNMemOStream out;
    ASSERT_TRUE(tracts->Write(out));
    std::vector<uint8> bytes(out.GetData(), out.GetData() + out.GetSize());
    cJNAutoRefCount<cVX9TractDeveloper> again(new cVX9TractDeveloper);
    cJNMemIStream in(bytes.data(), uint32(bytes.size()));
    ASSERT_TRUE(again->Read(in));
    EXPECT_EQ(again->GetActiveStyles(), tracts->GetActiveStyles());
    EXPECT_EQ(again->GetCurrentStyle(), 0x2000u);
    EXPECT_EQ(again->GetYearsBetweenStyleChanges(), 2);

    // An older record: version 1 holds the index and the years only.
    const uint8 old[] = {1, 0, 1, 0, 0, 0, 5, 0, 0, 0};
    cJNMemIStream oldIn(old, sizeof old);
    cJNAutoRefCount<cVX9TractDeveloper> older(new cVX9TractDeveloper);
    ASSERT_TRUE(older->Read(oldIn));
    EXPECT_EQ(older->GetActiveStyles(), (std::vector<uint32>{0x2000, 0x2001, 0x2002}));
    EXPECT_FALSE(older->IsUsingAllStylesAtOnce());
    EXPECT_EQ(older->GetCurrentStyleIndex(), 1);
    // A later version, and a count past the record, are refused.
    bytes[0] = 4;
    cJNMemIStream later(bytes.data(), uint32(bytes.size()));
    EXPECT_FALSE(cJNAutoRefCount<cVX9TractDeveloper>(new cVX9TractDeveloper)->Read(later));
    bytes[0] = 3;
    bytes[11] = 0xFF;
    cJNMemIStream huge(bytes.data(), uint32(bytes.size()));
    EXPECT_FALSE(cJNAutoRefCount<cVX9TractDeveloper>(new cVX9TractDeveloper)->Read(huge));
}

TEST(TractOutcomes, EveryOutcomeHasItsName) {
    EXPECT_STREQ(VX9TractOutcomeName(kVX9OutcomeSuccess), "success");
    EXPECT_STREQ(VX9TractOutcomeName(kVX9OutcomePoorRoads), "poor roads");
    EXPECT_STREQ(VX9TractOutcomeName(99), "unknown failure");
}

} // namespace
