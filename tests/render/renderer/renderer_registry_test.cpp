// The renderer's model registry seen from the model maker's side: sequences of insertions, moves,
// changes and removals within one frame, and what the next frames draw for them.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/messages/jn_message2_standard.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/renderer/render_world.h"

using rendertest::BoxModel;
using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {

// Draws enough frames for every queued change and dirty rectangle to be worked through.
void Settle(RenderWorld& world) {
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
}

} // namespace

// A building placed and taken away again before the next frame never reaches the picture: it is
// not drawn, nor drawn into the backing store, and the renderer keeps nothing of it.
TEST(RendererRegistry, AStaticModelRemovedBeforeItsFirstFrameIsNeverDrawn) {
    RenderWorld world;
    auto kept = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(kept.get()));
    Settle(world);
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());

    auto gone = world.Box(2060, 2060, 16, 20, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(gone.get()));
    EXPECT_TRUE(world.renderer->RemoveModel(gone.get()));
    EXPECT_FALSE(world.renderer->IsModelInserted(gone.get()));
    Settle(world);
    EXPECT_EQ(gone->draws, 0);
    EXPECT_EQ(gone->GetCustomData(), nullptr);
    EXPECT_EQ(gone->RefCount(), 1u); // only ours
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 1);
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());
}

// Changes queued for a static model that is removed in the same frame come to nothing, and the
// model is let go.
TEST(RendererRegistry, ChangesQueuedBeforeARemovalComeToNothing) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    Settle(world);
    const int drawn = building->draws;

    EXPECT_TRUE(world.renderer->RemoveModel(building.get()));
    building->bounds = cY3DBoundingBox(2100, 0, 2100, 2120, 30, 2120);
    EXPECT_TRUE(world.renderer->MoveModel(building.get()));
    EXPECT_TRUE(world.renderer->ChangeModel(building.get(), 2));
    EXPECT_TRUE(world.renderer->ChangeModel(building.get(), 5));
    EXPECT_FALSE(world.renderer->IsModelInserted(building.get()));
    Settle(world);
    EXPECT_EQ(building->draws, drawn);
    EXPECT_EQ(building->GetCustomData(), nullptr);
    EXPECT_EQ(building->RefCount(), 1u);
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 0);
}

// A model that stops or starts being static (a change of kind 5 after its properties changed)
// is drawn every frame, or once into the store, from then on; never both, never neither.
TEST(RendererRegistry, AModelThatChangesClassIsDrawnByTheRightPass) {
    RenderWorld world;
    auto model = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(model.get()));
    Settle(world);
    ASSERT_EQ(model->draws, 1);

    model->properties = kDynamicModel;
    EXPECT_TRUE(world.renderer->ChangeModel(model.get(), 5));
    Settle(world);
    const int afterDynamic = model->draws;
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(model->draws, afterDynamic + 2);

    model->properties = kStaticBuilding;
    EXPECT_TRUE(world.renderer->ChangeModel(model.get(), 5));
    Settle(world);
    const int afterStatic = model->draws;
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(model->draws, afterStatic);
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 1);
}

// A dynamic model moved far across the city is drawn once a frame at its new place and picked
// there, not at its old one.
TEST(RendererRegistry, AMovedDynamicModelIsDrawnAndPickedOnlyAtItsNewPlace) {
    RenderWorld world;
    auto car = world.Box(2048, 2048, 16, 8, kDynamicModel);
    car->pickDistance = 10;
    ASSERT_TRUE(world.renderer->InsertModel(car.get()));
    Settle(world);
    car->bounds = cY3DBoundingBox(500, 0, 500, 516, 8, 516);
    EXPECT_TRUE(world.renderer->MoveModel(car.get()));
    const int before = car->draws;
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(car->draws, before); // out of view now
    cIY3DModelInstance* picked = nullptr;
    EXPECT_FALSE(world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, nullptr, picked));
    EXPECT_EQ(picked, nullptr);
    car->bounds = cY3DBoundingBox(2040, 0, 2040, 2056, 8, 2056);
    EXPECT_TRUE(world.renderer->MoveModel(car.get()));
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(car->draws, before + 1);
    ASSERT_TRUE(world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, nullptr, picked));
    EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(car.get()));
    picked->Release();
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 1);
}

// Turning the view with models of both kinds keeps each filed once: each is drawn once in the
// next frame and every one can still be removed completely.
TEST(RendererRegistry, AfterARotationEveryModelIsStillFiledOnce) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto car = world.Box(2060, 2030, 8, 4, kDynamicModel);
    auto queued = world.Box(2030, 2060, 16, 20, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    ASSERT_TRUE(world.renderer->InsertModel(car.get()));
    Settle(world);
    ASSERT_TRUE(world.renderer->InsertModel(queued.get())); // still in the change queue
    for (int rotation = 1; rotation <= 4; ++rotation) {
        ASSERT_TRUE(world.control->SetRotation(rotation % 4));
        const int b = building->draws, c = car->draws, q = queued->draws;
        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_EQ(building->draws, b + 1) << rotation;
        EXPECT_EQ(car->draws, c + 1) << rotation;
        EXPECT_EQ(queued->draws, q + 1) << rotation;
        EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 3) << rotation;
    }
    for (BoxModel* m : {building.get(), car.get(), queued.get()})
        EXPECT_TRUE(world.renderer->RemoveModel(m));
    Settle(world);
    for (BoxModel* m : {building.get(), car.get(), queued.get()}) {
        EXPECT_EQ(m->GetCustomData(), nullptr);
        EXPECT_EQ(m->RefCount(), 1u);
    }
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 0);
}

// A view closed with changes still queued lets go of every model.
TEST(RendererRegistry, ShuttingDownWithQueuedChangesLetsGoOfEveryModel) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto moved = world.Box(2000, 2000, 32, 40, kStaticBuilding);
    auto car = world.Box(2060, 2030, 8, 4, kDynamicModel);
    ASSERT_TRUE(world.renderer->InsertModel(moved.get()));
    Settle(world);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    ASSERT_TRUE(world.renderer->InsertModel(car.get()));
    moved->bounds = cY3DBoundingBox(1900, 0, 1900, 1930, 40, 1930);
    ASSERT_TRUE(world.renderer->MoveModel(moved.get()));
    ASSERT_TRUE(world.renderer->Shutdown());
    for (BoxModel* m : {building.get(), moved.get(), car.get()})
        EXPECT_EQ(m->RefCount(), 1u);
}

// Every point of a model's picture is offered to the model's own pick test: near each corner of
// its box, in every rotation and at a far and a near zoom, and for a box that spans several
// quadrants as for one that sits inside one.
TEST(RendererRegistry, APickNearAnyCornerOfAModelsPictureTestsThatModel) {
    RenderWorld world;
    struct Case {
        float x, z, size, height;
    };
    for (const Case& c : {Case{2048, 2048, 34, 20}, Case{2000.5f, 2100.25f, 6, 3}}) {
        auto model = world.Box(c.x, c.z, c.size, c.height, kDynamicModel);
        ASSERT_TRUE(world.renderer->InsertModel(model.get()));
        int tested = 0;
        for (int zoom : {1, 3}) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                ASSERT_TRUE(world.control->SetZoomAndRotation(zoom, rotation));
                world.control->SetViewTargetPosition(cY3DVector3(c.x, 0, c.z));
                ASSERT_TRUE(world.renderer->Draw());
                VX9ViewUtilities* view = world.renderer->GetViewUtilities();
                const cY3DBoundingBox& b = model->bounds;
                float centre[3] = {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
                view->ProjectPointToViewportCoordinates(centre);
                for (int corner = 0; corner < 8; ++corner) {
                    float p[3] = {corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                  corner & 4 ? b.max.z : b.min.z};
                    view->ProjectPointToViewportCoordinates(p);
                    // One pixel in from the corner, towards the middle of the picture.
                    const int x = int(std::lround(p[0] + (centre[0] > p[0] ? 1.0f : -1.0f)));
                    const int y = int(std::lround(p[1] + (centre[1] > p[1] ? 1.0f : -1.0f)));
                    if (x < 0 || y < 0 || x >= RenderWorld::kWidth || y >= RenderWorld::kHeight)
                        continue;
                    ++tested;
                    model->picks = 0;
                    cIY3DModelInstance* picked = nullptr;
                    world.renderer->Pick(x, y, nullptr, picked);
                    if (picked != nullptr)
                        picked->Release();
                    EXPECT_EQ(model->picks, 1) << "box " << c.size << " zoom " << zoom << " rotation "
                                               << rotation << " corner " << corner << " at " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(tested, 64) << "box " << c.size; // every corner in view
        ASSERT_TRUE(world.renderer->RemoveModel(model.get()));
    }
}

// A highlighted model stays highlighted through a change of its class (a building finishing its
// construction, say) and when it enters the view already highlighted.
TEST(RendererRegistry, AHighlightOutlastsAClassChangeAndAnInsertion) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding | 0x01); // under construction
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    Settle(world);
    building->attributes.highlight = 3;
    ASSERT_TRUE(world.renderer->ChangeModel(building.get(), 1));
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(building->highlightDraws, 1);
    building->properties = kStaticBuilding; // finished
    ASSERT_TRUE(world.renderer->ChangeModel(building.get(), 5));
    Settle(world);
    EXPECT_EQ(building->highlightDraws, 1 + 8);

    auto shown = world.Box(2000, 2000, 32, 40, kStaticBuilding);
    shown->attributes.highlight = 2;
    ASSERT_TRUE(world.renderer->InsertModel(shown.get()));
    Settle(world);
    EXPECT_EQ(shown->highlightDraws, 8);
}

// The backing store switched off by the video preferences and on again does not bring back the
// picture it held before: what changed meanwhile is drawn, what went is gone.
TEST(RendererRegistry, ABackingStoreSwitchedOffAndOnAgainStartsAfresh) {
    RenderWorld world;
    auto gone = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(gone.get()));
    Settle(world);
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    const auto preferences = [&](int32 lastZoomWithStore) {
        world.properties->SetIntValue(kRPBackingStoreMaxZoomAll, lastZoomWithStore);
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(0xC9F775BB);
        world.server->MessageSend(m);
    };
    preferences(0);
    ASSERT_FALSE(world.renderer->GetBackingStoreEnabled());
    ASSERT_TRUE(world.renderer->RemoveModel(gone.get()));
    auto added = world.Box(2000, 2000, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(added.get()));
    Settle(world);
    preferences(5);
    ASSERT_TRUE(world.renderer->GetBackingStoreEnabled());
    const int drawn = added->draws;
    world.driver->Forget();
    Settle(world);
    EXPECT_EQ(added->draws, drawn + 1) << "drawn once into the new picture";
    EXPECT_EQ(world.driver->Count("ReadRegion"), 2u) << "the new picture is saved";
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());
}
