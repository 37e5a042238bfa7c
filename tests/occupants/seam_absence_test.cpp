// What occupants do while the renderer, the model library or the terrain is absent, or goes away
// under them: they draw nothing, make nothing they would have to give back, and still give back
// what they hold.
#include <gtest/gtest.h>

#include "framework/core/qp_pointers.h"
#include "ground/auto_ref_count.h"
#include "occupants/city_fakes.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "occupants/props/prop_world.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"
#include "occupants/props/vx9_prop_occupant_terrain_decal.h"
#include "persist/interfaces/kw_persist_resource_key.h"

namespace {

class AbsentRenderer : public proptest::PropWorld {
protected:
    cJNAutoRefCount<cVX9PropOccupantBurntBuilding> NewRuin() {
        cJNAutoRefCount<cVX9PropOccupant> building(new cVX9PropOccupant);
        const float bmin[3] = {0, 0, 0}, bmax[3] = {32, 8, 32};
        building->SetBoundingBox(bmin, bmax);
        cJNAutoRefCount<cVX9PropOccupantBurntBuilding> ruin(new cVX9PropOccupantBurntBuilding);
        ruin->SetBoundsFromOccupant(building.get());
        return ruin;
    }
};

TEST_F(AbsentRenderer, ARuinWithoutRendererOrTexturesIsNeitherInsertedNorDrawn) {
    QP::spRenderer = nullptr;
    QP::spTextureBindingFactory = nullptr;
    auto ruin = NewRuin();
    EXPECT_TRUE(ruin->Init());
    EXPECT_TRUE(direct.asked.empty()) << "no texture asked for";
    ruin->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_FALSE(ruin->IsModelInserted()) << "nothing to insert it into";
    uint32 sort = 99;
    EXPECT_TRUE(ruin->GetSortValue(sort));
    EXPECT_EQ(sort, 0u) << "no binding to sort by";
    ruin->Draw(nullptr, false);

    // The renderer arrives: the ruin is inserted at the next show, but still has no texture to draw.
    QP::spRenderer = &direct;
    ruin->ClearFlag(kVX9OccupantFlagModelsInRenderer);
    ruin->SetFlag(kVX9OccupantFlagModelsInRenderer);
    EXPECT_TRUE(ruin->IsModelInserted());
    ruin->Draw(nullptr, false);
    EXPECT_TRUE(direct.drawn.empty()) << "no binding for any zoom";
    ruin->Shutdown();
    EXPECT_TRUE(direct.models.empty());
}

TEST_F(AbsentRenderer, ARuinGivesItsBindingsBackAfterTheRendererAndFactoryWent) {
    auto ruin = NewRuin();
    ruin->Init();
    ruin->SetFlag(kVX9OccupantFlagModelsInRenderer);
    ASSERT_TRUE(ruin->IsModelInserted());
    ASSERT_EQ(direct.bindings, 5) << "one binding per zoom level held";
    QP::spRenderer = nullptr;
    QP::spTextureBindingFactory = nullptr;
    ruin->Shutdown();
    EXPECT_EQ(direct.bindings, 0) << "bindings are released by themselves, not through the factory";
    EXPECT_FALSE(ruin->IsModelInserted());
}

// Without a terrain (or with a terrain that has no view yet) a shown decal gets no overlay; it gets
// one the next time it is shown once the view is there.
TEST_F(AbsentRenderer, ADecalWithoutTerrainViewHasNoOverlay) {
    struct NoViewTerrain final : cILNDTerrain {
        using cILNDTerrain::GetAltitude;
        using cILNDTerrain::GetWaterLevel;
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
        float GetAltitude(float, float) const override { return 0.0f; }
        float GetWaterLevel(float, float) const override { return 0.0f; }
    } noView;
    cILNDTerrain* const kTerrains[] = {nullptr, &noView};
    for (cILNDTerrain* absent : kTerrains) {
        QP::spTerrain = absent;
        cJNAutoRefCount<cVX9PropOccupantTerrainDecal> decal(new cVX9PropOccupantTerrainDecal);
        decal->Init();
        decal->SetDecalTexture(cKWPersistResourceKey(0x7AB50E44, 0x100, 0x55), 8.0f);
        decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        EXPECT_EQ(decal->GetOverlayId(), 0xFFFFFFFFu);
        QP::spTerrain = &terrain;
        decal->ClearFlag(kVX9OccupantFlagModelsInRenderer);
        decal->SetFlag(kVX9OccupantFlagModelsInRenderer);
        EXPECT_NE(decal->GetOverlayId(), 0xFFFFFFFFu) << "shown again once the view exists";
        decal->Shutdown();
        EXPECT_TRUE(terrain.staticDecals.decals.empty() && terrain.dynamicDecals.decals.empty());
    }
}

class AbsentModelLibrary : public occtest::CityWorld {
protected:
    AbsentModelLibrary() { cVX9LotBaseTextureOccupant::ClearFrameCounts(); }
    ~AbsentModelLibrary() override { cVX9LotBaseTextureOccupant::ClearFrameCounts(); }
};

TEST_F(AbsentModelLibrary, FrameCountsAreOneAndNotRememberedWhileThereIsNoFactory) {
    textures.Add(0x600, 8);
    QP::spTextureBindingFactory = nullptr;
    EXPECT_EQ(cVX9LotBaseTextureOccupant::GetFrameCountInLotBaseTexture(0x600), 1u);
    QP::spTextureBindingFactory = &textures;
    EXPECT_EQ(cVX9LotBaseTextureOccupant::GetFrameCountInLotBaseTexture(0x600), 8u)
        << "the count answered while absent was not kept";
    EXPECT_EQ(textures.textures[0x600].refs, 0u) << "the binding asked for is let go";
}

} // namespace
