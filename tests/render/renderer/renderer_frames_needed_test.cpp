// Whether the renderer needs a frame: after every kind of change that shows, and never while nothing
// changes, so that a still city draws nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "os/fake_clock.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/renderer/render_world.h"

using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {

// A view object drawn every frame that says whether its picture changed by a stamp, or cannot tell.
class StampedViewObject final : public cVX9ViewObject3D {
public:
    bool Update(VX9DrawContext*) override {
        ++draws;
        return true;
    }
    bool GetPictureStamp(uint32& out) override {
        out = stamp;
        return tells;
    }
    uint32 stamp = 0;
    bool tells = true;
    int draws = 0;
};

// Frames drawn while the renderer asks for them, at most `limit`.
int DrawWhileNeeded(RenderWorld& world, int limit = 40) {
    int frames = 0;
    while (frames < limit && world.renderer->IsFrameNeeded()) {
        EXPECT_TRUE(world.renderer->Draw());
        ++frames;
    }
    return frames;
}

} // namespace

TEST(RendererFramesNeeded, NoneWhileNothingChangesAndFramesAfterEachChangeThatShows) {
    FakeMonotonicClock clock;
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto other = world.Box(2100, 2010, 16, 20, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    cJNAutoRefCount<StampedViewObject> marker(new StampedViewObject);
    cJNAutoRefCount<StampedViewObject> late(new StampedViewObject);
    ASSERT_TRUE(world.renderer->AddViewObject(marker.get(), 5, 10));
    EXPECT_TRUE(world.renderer->IsFrameNeeded()) << "the static picture is still to be made";
    EXPECT_GT(DrawWhileNeeded(world), 0);
    ASSERT_FALSE(world.renderer->IsFrameNeeded());
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());

    // Time alone changes nothing.
    clock.AdvanceMs(60000);
    EXPECT_FALSE(world.renderer->IsFrameNeeded());

    struct Change {
        const char* what;
        std::function<void()> make;
        bool redrawsStaticPicture; // the kept picture is made again, not restored
    };
    const Change changes[] = {
        {"a static model inserted", [&] { ASSERT_TRUE(world.renderer->InsertModel(other.get())); }, false},
        {"a static model removed", [&] { ASSERT_TRUE(world.renderer->RemoveModel(other.get())); }, false},
        {"a dirty rectangle",
         [&] { world.renderer->AddDirtyRectangle(3, cJNRect(10, 10, 60, 50), nullptr, 0); }, false},
        {"a highlight taken off",
         [&] {
             ASSERT_TRUE(world.renderer->ChangeModel(static_cast<cIY3DModelInstance*>(building.get()), 1));
         },
         false},
        {"a scroll",
         [&] {
             ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                              world.control->GetRight() * 40.0f));
         },
         false},
        {"a zoom", [&] { ASSERT_TRUE(world.control->SetZoom(2)); }, true},
        {"a turn of the view", [&] { ASSERT_TRUE(world.control->SetRotation(1)); }, true},
        {"a relight (a full redraw)", [&] { world.renderer->ForceFullRedraw(); }, true},
        {"the view's size", [&] { world.renderer->SetViewportSize(300, 200); }, false},
        {"the subpixel bias", [&] { world.renderer->SetSubpixelImageBias(0.5f, 0.0f); }, false},
        {"the camera placed anew in place",
         [&] {
             cY3DVector3 at;
             world.camera->GetPosition(at);
             world.camera->SetPosition(at + cY3DVector3(0.0f, 1.0f, 0.0f));
         },
         false},
        {"a view object's picture", [&] { ++marker->stamp; }, false},
        {"a view object added", [&] { ASSERT_TRUE(world.renderer->AddViewObject(late.get(), 3, 5)); }, false},
        {"a view object removed", [&] { ASSERT_TRUE(world.renderer->RemoveViewObject(late.get())); }, false},
        {"the driver lent and given back",
         [&] {
             world.renderer->BorrowRenderSystem();
             EXPECT_FALSE(world.renderer->IsFrameNeeded()) << "not while the driver is lent";
             world.renderer->ReturnRenderSystem();
         },
         false},
        {"the sky's colour",
         [&] {
             const float sky[4] = {0.2f, 0.3f, 0.4f, 1.0f};
             world.renderer->SetViewportClearColor(sky);
         },
         false},
        {"asked for", [&] { world.renderer->RequestFrame(); }, false},
        {"the render properties changed",
         [&] {
             cJNAutoRefCount<cJNMessage2Standard> changed(new cJNMessage2Standard);
             changed->SetType(0xC9F775BB);
             world.renderer->DoMessage(changed);
         },
         false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const int staticDraws = building->draws, markerDraws = marker->draws;
        const uint32 frames = world.renderer->FrameCount();
        change.make();
        EXPECT_TRUE(world.renderer->IsFrameNeeded());
        const int drawn = DrawWhileNeeded(world);
        EXPECT_GT(drawn, 0);
        EXPECT_FALSE(world.renderer->IsFrameNeeded()) << "still asking after " << drawn << " frames";
        EXPECT_GT(marker->draws, markerDraws) << "the frame drew the dynamic stages";
        if (change.redrawsStaticPicture)
            EXPECT_GT(building->draws, staticDraws) << "the kept picture was restored, not made again";
        // A scroll draws its frame inside the translation, which counts no frame of its own.
        if (std::string(change.what) != "a scroll")
            EXPECT_GT(world.renderer->FrameCount(), frames);
        clock.AdvanceMs(1000);
        EXPECT_FALSE(world.renderer->IsFrameNeeded());
    }
    world.renderer->RemoveViewObject(marker.get());
}

TEST(RendererFramesNeeded, WhatMovesWithoutTellingKeepsFramesComingUntilItStops) {
    FakeMonotonicClock clock;
    RenderWorld world;
    world.properties->SetBoolValue(kRPUseViewCleanup, true);
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    DrawWhileNeeded(world);
    ASSERT_FALSE(world.renderer->IsFrameNeeded());

    // A dynamic model in view: drawn every frame, since it may animate without a word.
    auto car = world.Box(2060, 2030, 8, 4, kDynamicModel);
    ASSERT_TRUE(world.renderer->InsertModel(car.get()));
    EXPECT_EQ(DrawWhileNeeded(world, 5), 5);
    EXPECT_EQ(car->draws, 5);
    ASSERT_TRUE(world.renderer->RemoveModel(car.get()));
    EXPECT_GT(DrawWhileNeeded(world), 0) << "one more frame takes it off the screen";
    EXPECT_FALSE(world.renderer->IsFrameNeeded());

    // A highlighted model is drawn again every frame over the picture.
    VX9DrawAttributes lit = building->GetDrawAttributes();
    lit.highlight = 1;
    building->SetDrawAttributes(lit);
    ASSERT_TRUE(world.renderer->ChangeModel(static_cast<cIY3DModelInstance*>(building.get()), 1));
    EXPECT_EQ(DrawWhileNeeded(world, 5), 5);
    building->SetDrawAttributes(VX9DrawAttributes());
    ASSERT_TRUE(world.renderer->ChangeModel(static_cast<cIY3DModelInstance*>(building.get()), 1));
    DrawWhileNeeded(world);
    EXPECT_FALSE(world.renderer->IsFrameNeeded());

    // A view object that cannot tell.
    cJNAutoRefCount<StampedViewObject> mute(new StampedViewObject);
    mute->tells = false;
    ASSERT_TRUE(world.renderer->AddViewObject(mute.get(), 3, 0));
    EXPECT_EQ(DrawWhileNeeded(world, 5), 5);
    ASSERT_TRUE(world.renderer->RemoveViewObject(mute.get()));
    DrawWhileNeeded(world);
    EXPECT_FALSE(world.renderer->IsFrameNeeded());

    // A shake, and the frame after it that puts the picture back.
    world.renderer->StartScreenShake(20.0f, 1.0f);
    EXPECT_EQ(DrawWhileNeeded(world, 5), 5);
    clock.AdvanceMs(1500);
    DrawWhileNeeded(world);
    EXPECT_FALSE(world.renderer->IsFrameNeeded());
    float x = 1, y = 1;
    world.renderer->GetShakeOffsets(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    // The clean-up after a scroll: nothing while it waits, its strips once the wait is over.
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * 40.0f));
    DrawWhileNeeded(world);
    EXPECT_FALSE(world.renderer->IsFrameNeeded()) << "the wait has started";
    clock.AdvanceMs(10001);
    EXPECT_TRUE(world.renderer->IsFrameNeeded());
    world.driver->Forget();
    const int strips = DrawWhileNeeded(world);
    EXPECT_GT(strips, 1) << "one strip a frame";
    EXPECT_FALSE(world.renderer->IsFrameNeeded());
}

TEST(RendererFramesNeeded, WithoutTheBackingStoreEveryFrameIsDrawn) {
    RenderWorld world;
    world.driver->regionsWork = false;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    EXPECT_EQ(DrawWhileNeeded(world, 5), 5);
    EXPECT_EQ(building->draws, 5);
}
