// What occupants do while the renderer or the model library is absent, or goes away under them: they
// draw nothing, make nothing they would have to give back, and still give back what they hold.
#include <gtest/gtest.h>

#include "framework/core/qp_pointers.h"
#include "framework/object/auto_ref_count.h"
#include "occupants/city_fakes.h"
#include "occupants/lots/vx9_lot_base_texture_occupant.h"
#include "occupants/props/prop_world.h"
#include "occupants/props/vx9_prop_occupant_burnt_building.h"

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
