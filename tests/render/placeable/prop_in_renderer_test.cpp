// A prop shown through the city renderer: a model the renderer refuses (one outside its grid)
// leaves the prop hidden with none of its models drawn, and a later try shows it once they fit; and
// a shown placeable object whose models change under the renderer.
#include <gtest/gtest.h>

#include "occupants/props/vx9_prop_occupant.h"
#include "render/placeable/vx9_3d_placeable_object.h"
#include "render/renderer/render_world.h"

using rendertest::kStaticBuilding;

TEST(PropInRenderer, AModelTheRendererRefusesLeavesThePropHiddenUntilItFits) {
    rendertest::RenderWorld world;
    auto inside = world.Box(2048, 2048, 16, 16, kStaticBuilding);
    auto outside = world.Box(-90000, -90000, 16, 16, kStaticBuilding);
    cIVX93DPlaceableObject* placeable = cVX93DPlaceableObject::Make();
    ASSERT_TRUE(placeable->AddModel(inside.get()));
    ASSERT_TRUE(placeable->AddModel(outside.get()));
    cJNAutoRefCount<cVX9PropOccupant> prop(new cVX9PropOccupant);
    prop->SetPlaceableObject(placeable);

    EXPECT_FALSE(prop->PlaceInRenderer(true));
    EXPECT_FALSE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_FALSE(placeable->IsVisible());
    EXPECT_FALSE(world.renderer->IsModelInserted(inside.get())) << "a hidden prop draws none of its models";
    EXPECT_TRUE(prop->PlaceInRenderer(false));
    EXPECT_FALSE(world.renderer->IsModelInserted(inside.get()));

    // Moved inside the grid, the next try shows the whole prop, and hiding takes it all out.
    outside->bounds = cY3DBoundingBox(2100, 0, 2100, 2116, 16, 2116);
    EXPECT_TRUE(prop->PlaceInRenderer(true));
    EXPECT_TRUE(prop->IsFlagSet(kVX9OccupantFlagModelsInRenderer));
    EXPECT_TRUE(world.renderer->IsModelInserted(inside.get()));
    EXPECT_TRUE(world.renderer->IsModelInserted(outside.get()));
    EXPECT_TRUE(prop->PlaceInRenderer(false));
    EXPECT_FALSE(world.renderer->IsModelInserted(inside.get()));
    EXPECT_FALSE(world.renderer->IsModelInserted(outside.get()));

    prop->SetPlaceableObject(nullptr);
    placeable->Release();
}

// Models added, removed and replaced while the object is shown go into and out of the renderer at
// once; one let go of right after its removal is not drawn again, and the last release of a shown
// object takes its models out with it.
TEST(PlaceableInRenderer, ModelsChangedWhileShownFollowInTheRenderer) {
    rendertest::RenderWorld world;
    cIVX93DPlaceableObject* placeable = cVX93DPlaceableObject::Make();
    auto a = world.Box(2048, 2048, 16, 16, kStaticBuilding);
    auto b = world.Box(2064, 2048, 16, 16, kStaticBuilding);
    ASSERT_TRUE(placeable->AddModel(a.get()));
    placeable->SetVisibility(true);
    ASSERT_TRUE(world.renderer->Draw());
    const int drawsOfA = a->draws;
    EXPECT_GT(drawsOfA, 0);

    ASSERT_TRUE(placeable->AddModel(b.get()));
    EXPECT_TRUE(world.renderer->IsModelInserted(b.get()));
    ASSERT_TRUE(placeable->RemoveModel(a.get()));
    EXPECT_FALSE(world.renderer->IsModelInserted(a.get()));
    cJNAutoRefCount<rendertest::BoxModel> watched = a;
    a = nullptr;
    world.renderer->ForceFullRedraw();
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(watched->draws, drawsOfA) << "a removed model is not drawn";
    EXPECT_GT(b->draws, 0);
    watched = nullptr;

    // Emptied and filled again while shown, as on a zoom change.
    placeable->RemoveAll();
    EXPECT_TRUE(placeable->IsVisible());
    EXPECT_FALSE(world.renderer->IsModelInserted(b.get()));
    auto c = world.Box(2048, 2064, 16, 16, kStaticBuilding);
    ASSERT_TRUE(placeable->AddModel(c.get()));
    EXPECT_TRUE(world.renderer->IsModelInserted(c.get()));
    ASSERT_TRUE(world.renderer->Draw());

    placeable->Release();
    EXPECT_FALSE(world.renderer->IsModelInserted(c.get()));
    c = nullptr;
    b = nullptr;
    ASSERT_TRUE(world.renderer->Draw());
}
