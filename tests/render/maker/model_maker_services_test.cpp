// What the model maker sets up for the rest of the renderer as it runs: its model services (and
// only when nobody else's are installed), the model-class test by which occupants count as
// animatable, the tinted textures dropped for the zoom the view moves to, and its own animation
// tick with the tick manager while the city is set up.
#include <gtest/gtest.h>

#include "ground/auto_ref_count.h"
#include "maker_world.h"
#include "occupants/manager/vx9_occupant_manager.h"
#include "render/animation/vx9_animatable_occupant_filter.h"
#include "render/animation/vx9_animation_tick_manager.h"
#include "render/maker/vx9_model_maker.h"
#include "render/maker/vx9_model_maker_render_services.h"

namespace makerservicestest {

using namespace makertest;

// Services of someone else, which the maker must leave in place.
class OtherServices final : public cIVX9ModelMakerServices {
public:
    bool CreateOccupantShadow(cIVX9Occupant*, int32, int32) override { return false; }
    bool DoTerrainHidingForOccupantCells(cIVX9Occupant*, uint32, bool) override { return false; }
    bool DoTerrainHidingForCells(const VX9Rect<int32>&, bool) override { return false; }
    bool ApplyLotStateEffect(cIVX9Occupant*, uint32, uint32) override { return false; }
    void DropDynamicTextures() override {}
    bool LoadFoundationModel(cIVX9Occupant*) override { return false; }
    void SetOccupantAnimation(cIVX9Occupant*, bool) override {}
};

class MakerServices : public StarterModelWorld {
protected:
    MakerServices() {
        manager = new cVX9OccupantManager;
        manager->AddRef();
        manager->SetCitySize(64 * 16.0f, 64 * 16.0f);
        manager->Init();
        QP::spOccupantManager = manager;
        VX9SetModelClassTest(nullptr);
        maker = new cVX9ModelMaker;
        maker->AddRef();
        maker->SetView(&view);
        maker->SetBackgroundLoading(false);
        maker->SetCityCells(64, 64);
    }
    ~MakerServices() override {
        maker->Shutdown();
        maker->Release();
        VX9SetModelMakerServices(nullptr);
        manager->Shutdown();
        manager->Release();
        QP::spOccupantManager = nullptr;
    }

    MakerView view;
    cVX9OccupantManager* manager = nullptr;
    cVX9ModelMaker* maker = nullptr;
};

TEST_F(MakerServices, TheMakerInstallsItsServicesAndModelClassTestWhileItRuns) {
    ASSERT_EQ(VX9ModelMakerServices(), nullptr);
    ASSERT_TRUE(maker->Init());
    ASSERT_NE(maker->GetRenderServices(), nullptr);
    EXPECT_EQ(VX9ModelMakerServices(), maker->GetRenderServices());
    EXPECT_EQ(VX9GetModelClassTest(), &cVX9ModelMakerUtility::HasOccupantModelClass);
    // Without an occupant they make nothing, and without a terrain nothing is hidden.
    auto* services = maker->GetRenderServices();
    EXPECT_FALSE(services->DoTerrainHidingForOccupantCells(nullptr, 0, true));
    EXPECT_FALSE(services->DoTerrainHidingForCells(VX9Rect<int32>(0, 0, 3, 3), true));
    EXPECT_FALSE(services->CreateOccupantShadow(nullptr, 0, 0));
    EXPECT_FALSE(services->LoadFoundationModel(nullptr));
    ASSERT_TRUE(maker->Shutdown());
    EXPECT_EQ(VX9ModelMakerServices(), nullptr);
    EXPECT_EQ(maker->GetRenderServices(), nullptr);
}

TEST_F(MakerServices, ServicesSomeoneElseInstalledStayInstalled) {
    OtherServices other;
    VX9SetModelMakerServices(&other);
    ASSERT_TRUE(maker->Init());
    EXPECT_EQ(maker->GetRenderServices(), nullptr);
    EXPECT_EQ(VX9ModelMakerServices(), &other);
    maker->Shutdown();
    EXPECT_EQ(VX9ModelMakerServices(), &other);
}

TEST_F(MakerServices, AZoomChangeDropsTheTintedTexturesForTheViewsNewZoom) {
    view.zoom = 2;
    ASSERT_TRUE(maker->Init());
    maker->DoPostCityInit();
    cVX9ConditionTextures& textures = maker->GetRenderServices()->GetConditionTextures();
    textures.SetZoom(2);
    // The view has moved to zoom 4 when the maker hears of it; the maker itself is still at 2.
    view.zoom = 4;
    maker->DoZoomAndRotationChange(2, 0, 4, 0);
    EXPECT_EQ(textures.GetZoom(), 4);
    // A rotation alone keeps them.
    view.rotation = 1;
    textures.SetZoom(4);
    maker->DoZoomAndRotationChange(4, 0, 4, 1);
    EXPECT_EQ(textures.GetZoom(), 4);
}

TEST_F(MakerServices, TheCitySetUpStartsTheCoordinatorAndTheMakersTickUntilShutdown) {
    cJNAutoRefCount<cVX9AnimationTickManager> ticks(new cVX9AnimationTickManager);
    ASSERT_TRUE(ticks->Init());
    ASSERT_TRUE(maker->Init());
    EXPECT_EQ(maker->GetRenderServices()->GetCoordinator(), nullptr);
    maker->SetAnimationTickManager(ticks.get());
    maker->DoPostCityInit();
    ASSERT_NE(maker->GetRenderServices()->GetCoordinator(), nullptr);
    EXPECT_TRUE(ticks->FindTickableObject(maker, kVX9AnimationTickPriority));
    // The tick reaches the maker (it drains the background loader there) without harm.
    ticks->DoAnimationTick();
    maker->Shutdown();
    EXPECT_FALSE(ticks->FindTickableObject(maker, kVX9AnyTickPriority));
    ticks->Shutdown();
}

} // namespace makerservicestest
