// The placeable object against a renderer and a terrain view that write down what reaches them:
// the order of its models after removals, showing and hiding (models into and out of the renderer,
// overlays switched with them), emptying it, the creation masks and its life by references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ground/auto_ref_count.h"
#include "model3d/interfaces/y3d_model_instance_basic.h"
#include "render/placeable/placeable_world.h"
#include "render/placeable/vx9_3d_placeable_object.h"

namespace placeabletest {

using placetest::PlaceableWorld;

// The least model instance: bounds and sort value of its own.
class Box final : public cY3DModelInstanceBasic {
public:
    void GetWorldBounds(cY3DBoundingBox& box) const override { box = cY3DBoundingBox(); }
    void GetSortValue(uint32& value) const override { value = 0; }
};

class PlaceableObject : public ::testing::Test {
protected:
    cIKWUnknown* Model(const std::string& name) {
        auto* model = new Box;
        models.emplace_back(static_cast<cIY3DModelInstance*>(model));
        world.renderer.names[static_cast<cIY3DModelInstance*>(model)] = name;
        return static_cast<cIY3DModelInstance*>(model);
    }
    std::vector<std::string> Order() {
        cIKWUnknown* out[8] = {};
        const uint32 n = object->GetModels(out, 8);
        std::vector<std::string> names;
        for (uint32 i = 0; i < n; ++i)
            names.push_back(world.renderer.Name(out[i]));
        return names;
    }

    PlaceableWorld world;
    std::vector<cJNAutoRefCount<cIY3DModelInstance>> models;
    cVX93DPlaceableObject* object = static_cast<cVX93DPlaceableObject*>(cVX93DPlaceableObject::Make());
    void TearDown() override { object->Release(); }
};

TEST_F(PlaceableObject, RemovingTheFirstModelMovesTheLastIntoItsPlace) {
    cIKWUnknown* a = Model("A");
    cIKWUnknown* b = Model("B");
    cIKWUnknown* c = Model("C");
    object->AddModel(a);
    object->AddModel(b);
    object->AddModel(c);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(object->RemoveModel(a));
    EXPECT_EQ(Order(), (std::vector<std::string>{"C", "B"}));
    EXPECT_FALSE(object->RemoveModel(a)) << "no longer held";
    EXPECT_TRUE(object->RemoveModel(b));
    EXPECT_TRUE(object->RemoveModel(c));
    EXPECT_EQ(object->GetModelCount(), 0u);
    EXPECT_TRUE(world.renderer.log.empty()) << "a hidden object leaves the renderer alone";
    EXPECT_FALSE(object->AddModel(nullptr));
}

TEST_F(PlaceableObject, GetModelsWritesAtMostTheCountAskedFor) {
    object->AddModel(Model("A"));
    object->AddModel(Model("B"));
    cIKWUnknown* out[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(object->GetModels(out, 0), 0u);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(object->GetModels(out, 1), 1u);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(object->GetModels(out, 3), 2u);
    EXPECT_EQ(out[2], nullptr);
}

TEST_F(PlaceableObject, ShowingAndHidingMovesTheModelsOnceAndSwitchesTheOverlaysWithThem) {
    object->AddModel(Model("A"));
    object->AddOverlay(7);
    EXPECT_FALSE(world.terrain.overlays.enabled.at(7)) << "hidden: the overlay starts off";
    object->SetVisibility(true);
    object->SetVisibility(true);
    object->AddModel(Model("B"));
    EXPECT_EQ(world.renderer.log, (std::vector<std::string>{"insert A", "insert B"}));
    EXPECT_TRUE(world.terrain.overlays.enabled.at(7));

    object->SetOverlaysVisible(false);
    EXPECT_FALSE(world.terrain.overlays.enabled.at(7));
    object->SetVisibility(false);
    object->SetVisibility(false);
    EXPECT_EQ(world.renderer.log, (std::vector<std::string>{"insert A", "insert B", "remove A", "remove B"}));

    const int switches = world.terrain.overlays.switches;
    object->SetOverlaysVisible(true);
    EXPECT_EQ(world.terrain.overlays.switches, switches) << "overlays on while hidden change nothing yet";
    object->SetVisibility(true);
    EXPECT_TRUE(world.terrain.overlays.enabled.at(7));
}

TEST_F(PlaceableObject, OverlaysSwitchedOffStayOffWhenTheObjectIsShown) {
    object->SetOverlaysVisible(false);
    object->AddOverlay(3);
    object->SetVisibility(true);
    EXPECT_FALSE(world.terrain.overlays.enabled.at(3));
}

TEST_F(PlaceableObject, RemoveAllTakesOutModelsAndOverlaysAndClearsOwnersAndMasks) {
    cJNAutoRefCount<Box> owner(new Box);
    cIKWUnknown* a = Model("A");
    static_cast<cIY3DModelInstance*>(a)->SetOwner(static_cast<cIY3DModelInstance*>(owner.get()));
    object->AddModel(a);
    object->AddOverlay(5);
    object->SetZoomLevelsCreatedFor(0x1F);
    object->SetRotationsCreatedFor(0xF);
    object->SetVisibility(true);
    object->RemoveAll();
    EXPECT_EQ(object->GetModelCount(), 0u);
    EXPECT_EQ(static_cast<cIY3DModelInstance*>(a)->GetOwner(), nullptr);
    EXPECT_EQ(world.renderer.log.back(), "remove A");
    EXPECT_EQ(world.terrain.overlays.removed, std::vector<uint32>{5});
    EXPECT_TRUE(object->GetOverlayIds().empty());
    EXPECT_EQ(object->GetZoomLevelsCreatedFor(), 0u);
    EXPECT_EQ(object->GetRotationsCreatedFor(), 0u);
    EXPECT_TRUE(object->IsVisible()) << "the switches stay";
    EXPECT_TRUE(object->AreOverlaysVisible());
}

TEST_F(PlaceableObject, MasksStayInTheirOwnBits) {
    object->SetZoomLevelsCreatedFor(0x1F);
    object->SetRotationsCreatedFor(0xF);
    EXPECT_EQ(object->GetZoomLevelsCreatedFor(), 0x1Fu);
    EXPECT_EQ(object->GetRotationsCreatedFor(), 0xFu);
    EXPECT_FALSE(object->IsVisible());
    EXPECT_TRUE(object->AreOverlaysVisible());
    object->SetZoomLevelsCreatedFor(0xFFFFFFFF); // too wide: cut to five zoom levels
    EXPECT_EQ(object->GetRotationsCreatedFor(), 0xFu);
    EXPECT_FALSE(object->IsVisible());
    object->SetRotationsCreatedFor(0x10 | 0x2);
    EXPECT_EQ(object->GetRotationsCreatedFor(), 0x2u);
    EXPECT_EQ(object->GetZoomLevelsCreatedFor(), 0x1Fu);
}

TEST_F(PlaceableObject, TheLastReleaseLetsGoOfModelsAndOverlays) {
    cIKWUnknown* a = Model("A");
    auto* other = static_cast<cVX93DPlaceableObject*>(cVX93DPlaceableObject::Make());
    other->AddModel(a);
    other->AddOverlay(9);
    EXPECT_EQ(a->AddRef(), 3u); // the test's holder, the object, this AddRef
    a->Release();
    other->AddRef();
    EXPECT_EQ(other->Release(), 1u);
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(a->AddRef(), 2u);
    a->Release();
    EXPECT_EQ(world.terrain.overlays.removed, std::vector<uint32>{9});
}

TEST_F(PlaceableObject, AFailedInsertionIsNotFatal) {
    world.renderer.refuse = true;
    object->AddModel(Model("A"));
    object->SetVisibility(true);
    EXPECT_TRUE(object->IsVisible());
    EXPECT_EQ(world.renderer.log, std::vector<std::string>{"insert A"});
}

TEST(PlaceableObjectMaker, OccupantsMakeThisClassOnceInstalled) {
    VX9InstallPlaceableObjectMaker();
    cIVX93DPlaceableObject* made = VX9MakePlaceableObject();
    ASSERT_NE(made, nullptr);
    void* face = nullptr;
    EXPECT_TRUE(made->QueryInterface(kIVX93DPlaceableObjectIID, &face));
    made->Release();
    made->Release();
    VX9SetPlaceableObjectMaker(nullptr);
}

} // namespace placeabletest
