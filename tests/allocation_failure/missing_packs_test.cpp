// The report of a loaded city's missing plug-in packs with one allocation after another failing:
// the report either lists exactly the packs whose models are missing, or fails (or lets the
// failure out); it never answers a city without missing packs, nor names a pack that is installed,
// and it keeps no reference to the occupants it walked.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "allocation_failure/allocation_walk.h"
#include "app/city_life/city_app_fixture.h"
#include "framework/core/qp_pointers.h"
#include "framework/object/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/savegame/missing_plugin_data_reporter.h"
#include "props/vx_property.h"
#include "render/maker/vx9_model_maker_utility.h"

using namespace allocfail;
using namespace citylife;

namespace {

// The starter models' group in Models.dat and the box house in it.
constexpr uint32 kStarterGroup = 0x6B0D4A00;
constexpr uint32 kHouseModel = 1;
constexpr uint32 kNoSuchModel = 0x0DEAD001;

class MissingPacksUnderFailingAllocations : public CityAppTest {
protected:
    void SetUp() override {
        for (const char* name : {"Models.dat", "UI.dat", "Skin.dat", "English/Strings English.dat"})
            folder.CopyFile(std::string(VELDRANE_DATA_FOLDER) + "/" + name, folder.DataDirectory() + name);
        CityAppTest::SetUp();
    }
    void TearDown() override {
        for (cVX9PropOccupant* prop : props) {
            if (QP::spOccupantManager != nullptr)
                QP::spOccupantManager->RemoveOccupant(prop, false, 0);
            prop->Shutdown();
            prop->Release();
        }
        props.clear();
        CityAppTest::TearDown();
    }

    // A prop of `pack` showing the model `model`, filed in the city.
    void PlaceProp(uint32 pack, uint32 model, float x) {
        auto* prop = new cVX9PropOccupant;
        prop->AddRef();
        prop->SetPropType(0x5100);
        const float lo[3] = {x, 0, 100}, hi[3] = {x + 32, 16, 132};
        prop->SetBoundingBox(lo, hi);
        const uint32 key[3] = {kVX9ModelResourceType, kStarterGroup, model};
        cJNAutoRefCount<cVXProperty> keys(new cVXProperty(kVX9ModelKeySingle));
        keys->RefUint32(key, 3);
        prop->AddProperty(static_cast<cIVXProperty*>(keys.get()), false);
        cJNAutoRefCount<cVXProperty> number(new cVXProperty(kVX9PluginPackProperty));
        number->SetValUint32(pack);
        prop->AddProperty(static_cast<cIVXProperty*>(number.get()), false);
        EXPECT_TRUE(prop->Init());
        EXPECT_TRUE(QP::spOccupantManager->InsertOccupant(prop, 0));
        props.push_back(prop);
    }

    std::vector<cVX9PropOccupant*> props;
};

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
