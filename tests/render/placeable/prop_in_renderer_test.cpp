// A prop shown through the city renderer: a model the renderer refuses (one outside its grid)
// leaves the prop hidden with none of its models drawn, and a later try shows it once they fit.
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
