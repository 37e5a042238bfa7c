// The report of a loaded city's missing plug-in packs with one allocation after another failing:
// the report either lists exactly the packs whose models are missing, or fails (or lets the
// failure out); it never answers a city without missing packs, nor names a pack that is installed,
// and it keeps no reference to the occupants it walked.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/plugin_pack_city.h"

using namespace allocfail;
using namespace citylife;

namespace {

using MissingPacksUnderFailingAllocations = PluginPackCityTest;

TEST_F(MissingPacksUnderFailingAllocations, TheReportListsThePacksMissingOrFails) {
    cVX9MissingPluginDataReporter* reporter = app->GetMissingPluginReporter();
    ASSERT_NE(reporter, nullptr);
    app->GetNewCitySpecification()->citySize = 1024.0f;
    ASSERT_NE(MakeCity(), nullptr);
    PlaceProp(7, kNoSuchModel, 100);
    PlaceProp(9, kNoSuchModel, 300);
    PlaceProp(3, kHouseModel, 500); // its pack is installed
    const std::set<uint32> missing{7, 9};
    // Once before the walk: the house's model is in the resource cache from then on.
    ASSERT_TRUE(reporter->DoPostCityInit());
    ASSERT_EQ(reporter->LastPacks(), missing);
    // The references each prop has, the report's own given back.
    const auto refsOf = [](cVX9PropOccupant* prop) {
        prop->AddRef();
        return prop->Release();
    };
    std::vector<uint32> refs;
    for (cVX9PropOccupant* prop : props)
        refs.push_back(refsOf(prop));

    const Tally tally = WalkAllocations([&] { return reporter->DoPostCityInit(); },
                                        [&](Outcome outcome) {
                                            if (outcome == Outcome::kSucceeded)
                                                EXPECT_EQ(reporter->LastPacks(), missing);
                                            for (size_t i = 0; i < props.size(); ++i)
                                                EXPECT_EQ(refsOf(props[i]), refs[i]) << "prop " << i;
                                        });
    EXPECT_GT(tally.failed + tally.threw, 0u) << tally;
}

} // namespace
