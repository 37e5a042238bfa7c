#include <gtest/gtest.h>

#include "occupants/developer/developer_world.h"
#include "occupants/developer/vx9_wealth_requester.h"

using namespace devtest;

namespace {

class WealthRequesterTest : public DeveloperWorld {
protected:
    cJNAutoRefCount<cVX9WealthRequester> requester{static_cast<cVX9WealthRequester*>(
        static_cast<cIVX9PropRequester*>(KWCOM_CreatecVX9WealthRequester()))};
};

} // namespace

TEST_F(WealthRequesterTest, ClaimsTenOfEveryTractForTheWealthProps) {
    EXPECT_EQ(requester->GetRequestedShare(VX9Rect<int32>(0, 0, 7, 7)), 10u);
    EXPECT_EQ(requester->GetRequestedShare(VX9Rect<int32>(248, 248, 255, 255)), 10u);
    EXPECT_EQ(requester->GetRequesterSatisfactionId(), 0x49A1E995u);
    EXPECT_TRUE(requester->UsesCustomPropSelector());
    EXPECT_EQ(KWCOM_cVX9WealthRequesterCLSID(), 0x89C49986u);
    EXPECT_EQ(KWCOM_cVX9PropDeveloperCLSID(), 0x89C48F47u);
}

TEST_F(WealthRequesterTest, ChoosesAmongTheCandidatesOfTheLotsWealthWithEqualChance) {
    AddLot(4, 4, 1, 1.0f, 3).width = 2;
    const std::vector<uint32> candidates{WealthType(1, 0), WealthType(3, 0), WealthType(3, 1)};
    std::map<uint32, int> chosen;
    for (int i = 0; i < 4000; ++i)
        ++chosen[requester->SelectProp(candidates, 5, 4)]; // any cell of the lot
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_NEAR(chosen[WealthType(3, 0)], 2000, 200);
    EXPECT_NEAR(chosen[WealthType(3, 1)], 2000, 200);
}

TEST_F(WealthRequesterTest, SpecialZonesCountAsMediumAndStreetsAskTheNetwork) {
    AddLot(1, 1, 1, 1.0f, 3);
    const std::vector<uint32> candidates{WealthType(2, 0), WealthType(3, 0)};
    for (uint32 zone : {kVX9ZoneTypeAirport, kVX9ZoneTypeSeaport, kVX9ZoneTypePlopped}) {
        zones.zones[{1, 1}] = zone;
        EXPECT_EQ(requester->SelectProp(candidates, 1, 1), WealthType(2, 0)) << zone;
    }
    zones.zones[{1, 1}] = 2;
    EXPECT_EQ(requester->SelectProp(candidates, 1, 1), WealthType(3, 0));

    AddStreet(9, 9, 1, 2);
    EXPECT_EQ(requester->SelectProp(candidates, 9, 9), WealthType(2, 0));
}

TEST_F(WealthRequesterTest, NothingMatchingGivesNoProp) {
    AddLot(1, 1, 1, 1.0f, 2);
    EXPECT_EQ(requester->SelectProp({}, 1, 1), 0u);
    EXPECT_EQ(requester->SelectProp({WealthType(1, 0), WealthType(3, 2)}, 1, 1), 0u);
    // A cell with neither lot nor street has no wealth: no prop, even one of wealth 0.
    propManager.profiles[0x777] = {};
    EXPECT_EQ(requester->SelectProp({0x777}, 20, 20), 0u);
    // No prop manager: no profiles, nothing chosen.
    QP::spPropManager = nullptr;
    EXPECT_EQ(requester->SelectProp({WealthType(2, 0)}, 1, 1), 0u);
}
