// A started game whose data holds the starter models, the UI and the English texts, and a city into
// which a test files props of plug-in packs, each showing a model of the starter group or one that
// no pack has; the props are taken out of the city again at the test's end.
#pragma once

#include <string>
#include <vector>

#include "app/city_life/city_app_fixture.h"
#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/manager/vx9_occupant_manager_interface.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/savegame/missing_plugin_data_reporter.h"
#include "props/vx_property.h"
#include "render/maker/vx9_model_maker_utility.h"

namespace citylife {

class PluginPackCityTest : public CityAppTest {
protected:
    // The starter models' group in Models.dat and the box house in it.
    static constexpr uint32 kStarterGroup = 0x6B0D4A00;
    static constexpr uint32 kHouseModel = 1;
    static constexpr uint32 kNoSuchModel = 0x0DEAD001;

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

    // A prop of `pack` (of none when 0) showing the model `model`, filed in the city.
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
        if (pack != 0) {
            cJNAutoRefCount<cVXProperty> number(new cVXProperty(kVX9PluginPackProperty));
            number->SetValUint32(pack);
            prop->AddProperty(static_cast<cIVXProperty*>(number.get()), false);
        }
        EXPECT_TRUE(prop->Init());
        EXPECT_TRUE(QP::spOccupantManager->InsertOccupant(prop, 0));
        props.push_back(prop);
    }

    std::vector<cVX9PropOccupant*> props;
};

} // namespace citylife
