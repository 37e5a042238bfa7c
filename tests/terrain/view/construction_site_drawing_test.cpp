// A building site drawn for real on Mesa through SDL's offscreen video driver: flat grass with its
// view, the city renderer and its lighting, the model maker making the site's model (scaffold,
// tower and the packed tower crane, with the packed scaffold textures), the site's soil on its lot
// and a packed site prop beside it. The site is seen on its first days, rising; the picture is compared with the reviewed
// one, and a few places are checked by what they must show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "develop/interfaces/vx9_lot_interface.h"
#include "occupants/soil_lot_developer.h"
#include "framework/messages/jn_message2_standard.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "model3d/resources/y3d_fsh_texture.h"
#include "model3d/resources/y3d_res_model_factory.h"
#include "model3d/resources/y3d_res_model_interface.h"
#include "model3d/textures/y3d_texture_binding_factory.h"
#include "occupants/buildings/vx9_building_occupant.h"
#include "occupants/construction/construction_tuning.h"
#include "occupants/construction/site_model_source.h"
#include "occupants/construction/vx9_construction_occupant.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "occupants/props/vx9_prop_occupant.h"
#include "persist/packed/packed_file_segment.h"
#include "props/vx_property.h"
#include "render/interfaces/vx9_lighting_manager_interface.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_utility.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/renderer/render_world.h"
#include "terrain/view/grass_drawing_world.h"
#include "terrain/view/lnd_terrain_view_3d.h"
#include "util/text/jn_string.h"

namespace sitedrawing {

constexpr uint32 kStarterGroup = 0x6B0D4A00;
constexpr uint32 kSiteBarrels = 0x40; // data/models/site_barrels.model

// The site's lot: cells 14..17 in x and z, holding the building.
class DrawnSiteLot final : public cIVX9Lot {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        if (iid != kIVX9LotIID && iid != kIKWUnknownIID)
            return false;
        *out = static_cast<cIVX9Lot*>(this);
        AddRef();
        return true;
    }
    uint32 AddRef() override { return ++refs; }
    uint32 Release() override { return --refs; }
    void GetLocation(int32& x, int32& z) const override { x = z = 14; }
    void GetSize(int32& w, int32& d) const override { w = d = 4; }
    uint32 GetState() const override { return 1; }
    bool IsInLivableState() const override { return false; }
    uint32 GetBuildingType(bool) const override { return 0; }
    float GetOccupancy() const override { return 0.0f; }
    uint32 GetOccupantWealth() const override { return 1; }
    cIVX9LotConfiguration* GetLotConfiguration() const override { return nullptr; }
    cIVX9Occupant* GetBuilding() const override { return building; }
    bool GetBoundingRect(VX9Rect<int32>& cells) const override {
        cells = VX9Rect<int32>(14, 14, 17, 17);
        return true;
    }
    cIVX9Occupant* building = nullptr;
    uint32 refs = 0;
};

class SiteDrawing : public terraintest::GrassDrawingWorld {
protected:
    void SetUp() override {
        GrassDrawingWorld::SetUp();
        VX9ResetConstructionTuning();
        VX9SetSiteModelMaker(&cVX9ModelMakerUtility::MakeModelInstance);
        cVX9ConstructionOccupant::SetCraneMetricsForTest(nullptr);
        cVX9ConstructionOccupant::SeedRandom(4321);
    }
    void TearDown() override {
        VX9SetSiteModelMaker(nullptr);
        cVX9ConstructionOccupant::SetCraneMetricsForTest(nullptr);
        VX9ResetConstructionTuning();
        GrassDrawingWorld::TearDown();
    }
};

int SiteBrightness(const RGBAImage& image, uint32 x, uint32 y) {
    const uint8* p = &image.pixels[(size_t(y) * image.width + x) * 4];
    return int(p[0]) + p[1] + p[2];
}

TEST_F(SiteDrawing, ASiteRisesWithItsCraneBesideAPropOnTheGrass) {
    OpenStarterData();
    FlatGrass(50.0f);
    {
        rendertest::RenderWorld world(driver, kWidth, kHeight);
        cJNAutoRefCount<cLNDTerrainView3D> view;
        ShowGrass(world, view, 60.0f, 13.0f);
        const float middle = Middle();
        cJNAutoRefCount<cVX9OccupantManager> occupants;
        cJNAutoRefCount<cVX9ModelMaker> maker;
        StartOccupants(occupants, maker);

        // A building 30 square and 30 high in the middle of a 64-unit lot, with a crane beside it.
        cJNAutoRefCount<cVX9BuildingOccupant> building(new cVX9BuildingOccupant);
        const float lo[3] = {middle - 15, 50.0f, middle - 15}, hi[3] = {middle + 15, 80.0f, middle + 15};
        building->SetBoundingBox(lo, hi);
        cJNAutoRefCount<cVXProperty> crane(new cVXProperty(0xAA83558F));
        crane->SetValUint8(1);
        building->AddProperty(static_cast<cIVXProperty*>(crane.get()), false);
        DrawnSiteLot lot;
        lot.building = building->AsOccupant();
        occtest::SoilLotDeveloper developer;
        QP::spLotDeveloper = &developer;
        cJNAutoRefCount<cVX9ConstructionOccupant> site(new cVX9ConstructionOccupant);
        site->SetMessageServer(world.server);
        site->SetLot(&lot);
        ASSERT_NE(developer.ground, nullptr) << "the site's soil";
        cIVX9Occupant* soil = developer.ground->AsOccupant();
        maker->DoOccupantCreated(soil, true, soil->GetType());
        maker->DoOccupantShown(soil, true, soil->GetType());
        ASSERT_TRUE(site->HasCrane());
        ASSERT_NE(site->CraneModel(), nullptr) << "the packed crane model";
        // Its first day: the first segment grown, the crane turned a while (in steps of a frame).
        site->DoDailySim();
        for (int frame = 0; frame < 90; ++frame)
            site->DoAnimationTick(16667);
        EXPECT_NE(site->CraneYaw(), site->CraneYawMin()) << "the crane has turned";
        ASSERT_TRUE(occupants->InsertOccupant(site.get(), 0));
        maker->DoOccupantCreated(site.get(), true, site->GetType());
        maker->DoOccupantShown(site.get(), true, site->GetType());
        auto* placeable = static_cast<cVX93DPlaceableObject*>(site->GetPlaceableObject());
        ASSERT_NE(placeable, nullptr);
        ASSERT_EQ(placeable->GetModelCount(), 1u) << "the site is its own model";
        EXPECT_TRUE(world.renderer->IsModelInserted(site->AsModelInstance()));

        // A site prop (the packed barrels) on the grass in front of the lot.
        cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
        const float plo[3] = {middle - 4, 50.0f, middle + 40}, phi[3] = {middle - 2, 51.5f, middle + 42};
        prop->SetBoundingBox(plo, phi);
        const uint32 key[3] = {kVX9ModelResourceType, kStarterGroup, kSiteBarrels};
        cJNAutoRefCount<cVXProperty> model(new cVXProperty(kVX9ModelKeySingle));
        model->RefUint32(key, 3);
        prop->AddProperty(static_cast<cIVXProperty*>(model.get()), false);
        prop->Init();
        ASSERT_TRUE(occupants->InsertOccupant(prop.get(), 0));
        maker->DoOccupantCreated(prop.get(), true, prop->GetType());
        maker->DoOccupantShown(prop.get(), true, prop->GetType());

        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        driver->ColorMask(true);
        ASSERT_EQ(driver->GetError(), kGDErrorNone);
        const RGBAImage picture = ReadBack();
        // The roof layer's grey stone in the middle of the scaffold, darker than the grass is bright.
        EXPECT_NE(SiteBrightness(picture, kWidth / 2, kHeight / 2), 0);
        const std::string mismatch = MatchExpectedPicture("terrain/construction_site", picture, 3);
        EXPECT_TRUE(mismatch.empty()) << mismatch;

        // Taken away, the site leaves the grass bare where it stood.
        maker->DoOccupantDestroyed(site.get(), true, site->GetType());
        EXPECT_FALSE(world.renderer->IsModelInserted(site->AsModelInstance()));
        world.renderer->ForceFullRedraw();
        ASSERT_TRUE(world.renderer->Draw());
        const RGBAImage bare = ReadBack();
        int differing = 0;
        for (uint32 y = 0; y < kHeight; y += 4)
            for (uint32 x = 0; x < kWidth; x += 4)
                differing += std::abs(SiteBrightness(picture, x, y) - SiteBrightness(bare, x, y)) > 30 ? 1 : 0;
        EXPECT_GT(differing, 400) << "the site covered a good part of the view";

        maker->DoOccupantDestroyed(prop.get(), true, prop->GetType());
        maker->DoOccupantDestroyed(soil, true, soil->GetType());
        occupants->RemoveOccupant(soil, true, 0);
        developer.ground->AsOccupant()->Shutdown();
        developer.ground->Release();
        QP::spLotDeveloper = nullptr;
        occupants->RemoveOccupant(prop.get(), true, 0);
        occupants->RemoveOccupant(site.get(), true, 0);
        site->Shutdown();
        prop->Shutdown();
        world.server->OnTick(0); // the site's messages, which hold it
        StopOccupants(*occupants, *maker, *view);
    }
    CloseStarterData();
}

} // namespace sitedrawing
