// The renderer on the recording driver: the model registry and its change queue, the static and
// dynamic passes over the backing store, dirty rectangles after a small change, scrolling, zoom
// changes, view objects, picking and the saved record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/system/kw_canvas_messages.h"
#include "model3d/interfaces/y3d_texture_binding.h"
#include "occupants/filters/occupant_type_filters.h"
#include "occupants/vx9_occupant.h"
#include "os/fake_clock.h"
#include "persist/resources/kw_persist_resource_manager_impl.h"
#include "props/vx_property_help.h"
#include "props/vx_res_exemplar.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/properties/vx9_render_property_ids.h"
#include "render/renderer/render_world.h"
#include "terrain/interfaces/lnd_terrain_interface.h"
#include "terrain/interfaces/lnd_terrain_view_interface.h"
#include "util/io/jn_mem_stream.h"
#include "util/text/jn_string.h"

using rendertest::BoxModel;
using rendertest::kDynamicModel;
using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {

constexpr uint32 kBoolBackingStoreMaxZoomBuildingsProps = 9;

// A view object that writes its name and priority into a shared log when it draws.
class LoggingViewObject final : public cVX9ViewObject3D {
public:
    LoggingViewObject(std::string* log, char name) : mLog(log), mName(name) {}
    bool Update(VX9DrawContext* context) override {
        *mLog += mName;
        *mLog += char('0' + context->pass);
        if (renderer != nullptr)
            nestedDraw = renderer->Draw();
        return true;
    }
    cVX93DRender* renderer = nullptr;
    bool nestedDraw = true;

private:
    std::string* mLog;
    char mName;
};

// A terrain view that answers only rays starting above `hitAbove` (a cliff's top), at height 50.
class Cliff final : public cVX9ViewObject3D {
public:
    bool Pick(const cY3DVector3& origin, const cY3DVector3&, VX9DrawContext*, float* point) override {
        ++picks;
        if (origin.y <= hitAbove)
            return false;
        point[0] = origin.x;
        point[1] = 50.0f;
        point[2] = origin.z;
        return true;
    }
    float hitAbove = 1.0e9f;
    int picks = 0;
};

} // namespace

// The mode took another size in place: the view takes the driver's viewport at the zoom's own
// scale (more of the city shows, nothing grows), its kept picture is made anew at that size, and
// the whole view is drawn again.
TEST(Renderer, AModeThatTookAnotherSizeIsFollowedAtTheSameScale) {
    RenderWorld world;
    float left = 0, right = 0, bottom = 0, top = 0, nearZ = 0, farZ = 0;
    world.camera->GetViewVolume(left, right, bottom, top, nearZ, farZ);
    const float unitsPerPixel = (right - left) / float(RenderWorld::kWidth);
    ASSERT_GT(unitsPerPixel, 0.0f);
    world.renderer->Draw();
    const uint32 regionsBefore = world.driver->nextRegion;

    world.driver->viewport = sGDRect(0, 0, 400, 360);
    world.driver->calls.clear();
    cJNAutoRefCount<cKWCanvasMessage> sized(new cKWCanvasMessage);
    sized->Initialize(cIKWCanvasMessage::kCanvasEventSized);
    world.server->MessageSend(sized.get());

    uint32 w = 0, h = 0;
    world.renderer->GetViewportSize(w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(400u, 360u));
    EXPECT_EQ(world.camera->GetViewportWidth(), 400.0f);
    world.camera->GetViewVolume(left, right, bottom, top, nearZ, farZ);
    EXPECT_FLOAT_EQ((right - left) / 400.0f, unitsPerPixel) << "the zoom keeps its scale";
    EXPECT_FLOAT_EQ((top - bottom) / 360.0f, unitsPerPixel);
    EXPECT_EQ(world.driver->nextRegion, regionsBefore + 2) << "a colour and a depth region of the new size";
    EXPECT_TRUE(world.renderer->IsFullUpdatePending());

    // The same size again changes nothing.
    world.driver->calls.clear();
    world.server->MessageSend(sized.get());
    EXPECT_EQ(world.driver->nextRegion, regionsBefore + 2);
}

namespace {

// The zoom and rotation pairs of the view-change notices it hears: before and after.
class ZoomRotationLog final : public cIKWMessageTarget2, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2* message) override {
        if (message->GetType() == kVX9MsgViewTargetMoved) {
            ++moved;
            return true;
        }
        auto* standard = static_cast<cIKWMessage2Standard*>(message);
        const auto* before = static_cast<const int32*>(standard->GetVoid1());
        const auto* after = static_cast<const int32*>(standard->GetVoid2());
        if (before != nullptr && after != nullptr)
            pairs.push_back({before[0], before[1], after[0], after[1]});
        return true;
    }
    std::vector<std::array<int32, 4>> pairs;
    int moved = 0; // notices of the view moved
};

} // namespace

// A new size of the view is no change of zoom or rotation: the notices that let the view's scroll
// bounds and target follow the size say the zoom and rotation stay as they are. They carried the
// pairs of the last real change (0 to 3 below), and everyone who reacts to a zoom change did it again
// (the renderer rebuilt its grid, the model maker dropped its dynamic textures and reloaded the city).
TEST(Renderer, ANewViewSizeAnnouncesNoChangeOfZoomOrRotation) {
    RenderWorld world;
    ASSERT_TRUE(world.control->SetZoomAndRotation(3, 2));
    world.renderer->Draw();
    cJNAutoRefCount<ZoomRotationLog> log(new ZoomRotationLog);
    for (uint32 type : {kVX9MsgViewZoomRotationChanged, kVX9MsgViewZoomRotationChanged2})
        world.server->AddNotification(log.get(), type);
    world.server->AddNotification(log.get(), kVX9MsgViewTargetMoved);
    for (const auto& [w, h] : {std::pair{400, 360}, std::pair{200, 150}}) {
        const int movedBefore = log->moved;
        world.driver->viewport = sGDRect(0, 0, w, h);
        cJNAutoRefCount<cKWCanvasMessage> sized(new cKWCanvasMessage);
        sized->Initialize(cIKWCanvasMessage::kCanvasEventSized);
        world.server->MessageSend(sized.get());
        // Those who load models and animations by the visible ground (they compare the pairs and
        // see no change) hear of the view's new extent as of a view moved in place.
        EXPECT_GT(log->moved, movedBefore) << w << "x" << h;
        int32 dx = 1, dy = 1;
        world.renderer->GetPendingTranslation(dx, dy);
        EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, 0)) << "the picture did not move";
    }
    world.server->RemoveNotification(log.get(), kVX9MsgViewTargetMoved);
    ASSERT_FALSE(log->pairs.empty()) << "the view follows the size as after a change of zoom";
    for (const auto& p : log->pairs)
        EXPECT_EQ(p, (std::array<int32, 4>{3, 2, 3, 2}));
    // A real change afterwards still says where it came from.
    log->pairs.clear();
    ASSERT_TRUE(world.control->SetZoomAndRotation(1, 2));
    ASSERT_FALSE(log->pairs.empty());
    EXPECT_EQ(log->pairs.front(), (std::array<int32, 4>{3, 2, 1, 2}));
    for (uint32 type : {kVX9MsgViewZoomRotationChanged, kVX9MsgViewZoomRotationChanged2})
        world.server->RemoveNotification(log.get(), type);
}

// The first frame after the mode took another size may be drawn, and read back, at the old size (a
// GL gives its drawable the new size as it presents that frame): the kept picture saved then is
// drawn and saved once more in the next frame, and only after that restored. Restored from the first
// frame's copy, the city showed only the old size's part of it, black beside it, until the view moved.
TEST(Renderer, TheKeptPictureIsTakenAgainInTheFrameAfterTheFirstAtANewSize) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_EQ(building->draws, 1);

    world.driver->viewport = sGDRect(0, 0, 400, 360);
    cJNAutoRefCount<cKWCanvasMessage> sized(new cKWCanvasMessage);
    sized->Initialize(cIKWCanvasMessage::kCanvasEventSized);
    world.server->MessageSend(sized.get());
    world.driver->Forget();
    const int32 drawsPerFrame[] = {1, 1, 0, 0}; // the static building's draws in each frame from here
    for (size_t frame = 0; frame < std::size(drawsPerFrame); ++frame) {
        EXPECT_EQ(world.renderer->IsFrameNeeded(), frame < 2) << "frame " << frame;
        const int before = building->draws;
        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_EQ(building->draws - before, drawsPerFrame[frame]) << "frame " << frame;
    }
    EXPECT_EQ(world.driver->Count("ReadRegion"), 4u) << "colour and depth saved in each of the first two";
}

TEST(Renderer, StaticModelsAreDrawnOnceIntoTheBackingStore) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto car = world.Box(2060, 2030, 8, 4, kDynamicModel);
    world.driver->Forget();
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    ASSERT_TRUE(world.renderer->InsertModel(car.get()));
    auto* element = static_cast<VX93DGridElement*>(building->GetCustomData());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->flags & (kVX9ElementQueued | kVX9ElementStatic), kVX9ElementQueued);
    EXPECT_FALSE(world.renderer->InsertModel(building.get())); // already there

    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(element->flags & (kVX9ElementQueued | kVX9ElementStatic), kVX9ElementStatic);
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());
    EXPECT_EQ(building->draws, 1);
    EXPECT_EQ(car->draws, 1);
    EXPECT_EQ(world.driver->Count("ReadRegion"), 2u); // colour and depth saved

    world.driver->Forget();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(building->draws, 1); // restored, not drawn
    EXPECT_EQ(car->draws, 4);
    EXPECT_EQ(world.driver->Count("DrawRegion"), 6u);
    EXPECT_EQ(world.driver->Count("Clear"), 0u);
}

TEST(Renderer, WithoutRegionsEveryStageIsDrawnEveryFrame) {
    RenderWorld world;
    world.driver->regionsWork = false;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(world.renderer->Draw());
    EXPECT_FALSE(world.renderer->IsBackingStoreValid());
    EXPECT_EQ(building->draws, 3);
}

TEST(Renderer, RemovingAStaticModelWaitsForTheQueue) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    world.renderer->Draw();
    const int32 before = world.renderer->QuadGrid()->ElementCount();
    EXPECT_TRUE(world.renderer->RemoveModel(building.get()));
    EXPECT_NE(building->GetCustomData(), nullptr);
    EXPECT_FALSE(world.renderer->IsModelInserted(building.get()));
    EXPECT_FALSE(world.renderer->RemoveModel(world.Box(0, 0, 1, 1, 0).get()));

    // Inserting it again settles the removal first.
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    EXPECT_TRUE(world.renderer->IsModelInserted(building.get()));
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), before);
    EXPECT_TRUE(world.renderer->RemoveModel(building.get()));
    world.renderer->Draw();
    EXPECT_EQ(building->GetCustomData(), nullptr);
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 0);
    EXPECT_EQ(building->RefCount(), 1u); // only ours is left
}

TEST(Renderer, ChangesToModelsTheRegistryDoesNotHoldAndHighlightChanges) {
    RenderWorld world;
    EXPECT_FALSE(world.renderer->MoveModel(static_cast<cIY3DModelInstance*>(nullptr)));
    EXPECT_FALSE(world.renderer->ChangeModel(static_cast<cIY3DModelInstance*>(nullptr), 2));
    EXPECT_FALSE(world.renderer->IsModelInserted(static_cast<cIY3DModelInstance*>(nullptr)));
    auto loose = world.Box(2048, 2048, 8, 8, kDynamicModel);
    for (int32 type : {1, 2, 3, 5})
        EXPECT_FALSE(world.renderer->ChangeModel(loose.get(), type)) << "type " << type;
    EXPECT_EQ(loose->GetCustomData(), nullptr);
    // A move, of either form, of a model not held inserts it.
    EXPECT_TRUE(world.renderer->ChangeModel(loose.get(), 4));
    EXPECT_TRUE(world.renderer->IsModelInserted(loose.get()));
    auto other = world.Box(2100, 2100, 8, 8, kDynamicModel);
    EXPECT_TRUE(world.renderer->MoveModel(other.get()));
    EXPECT_TRUE(world.renderer->IsModelInserted(other.get()));

    // A highlight change marks the element while the model's highlight byte is set.
    auto* element = static_cast<VX93DGridElement*>(loose->GetCustomData());
    ASSERT_NE(element, nullptr);
    loose->attributes.highlight = 3;
    EXPECT_TRUE(world.renderer->ChangeModel(loose.get(), 1));
    EXPECT_NE(element->flags & kVX9ElementHighlighted, 0);
    loose->attributes.highlight = 0;
    EXPECT_TRUE(world.renderer->ChangeModel(loose.get(), 1));
    EXPECT_EQ(element->flags & kVX9ElementHighlighted, 0);
    // Other changes to a dynamic model need nothing queued.
    EXPECT_TRUE(world.renderer->ChangeModel(loose.get(), 2));
    EXPECT_EQ(element->flags & kVX9ElementQueued, 0);
}

TEST(Renderer, AStaticModelThatShrinksIsCleanedUpByOneRectangleOverItsOldBox) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    world.renderer->Draw();
    ASSERT_TRUE(world.renderer->DirtyQueue().Empty());
    const cY3DBoundingBox old = building->bounds;
    EXPECT_TRUE(world.renderer->MoveModel(building.get()));
    building->bounds = cY3DBoundingBox(old.min.x + 4, old.min.y, old.min.z + 4, old.max.x - 4, old.max.y - 10,
                                       old.max.z - 4);
    world.renderer->Draw();
    ASSERT_EQ(world.renderer->DirtyQueue().Count(), 1u);
    // The same rectangle as a change of the model at its old size.
    const cJNRect shrunk = world.renderer->DirtyQueue().Items()[0].rect;
    for (int frame = 0; frame < 6; ++frame)
        world.renderer->Draw();
    ASSERT_TRUE(world.renderer->DirtyQueue().Empty());
    building->bounds = old;
    EXPECT_TRUE(world.renderer->ChangeModel(building.get(), 2));
    world.renderer->Draw();
    ASSERT_EQ(world.renderer->DirtyQueue().Count(), 1u);
    EXPECT_EQ(world.renderer->DirtyQueue().Items()[0].rect, shrunk);
}

TEST(Renderer, TheTwoHundredthChangeStartsAFullUpdateAndLosesNothing) {
    RenderWorld world;
    world.renderer->Draw();
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    std::vector<cJNAutoRefCount<BoxModel>> models;
    for (int i = 0; i < 201; ++i) {
        models.push_back(
            world.Box(1000.0f + float(i % 20) * 40, 1000.0f + float(i / 20) * 40, 16, 16, kStaticBuilding));
        ASSERT_TRUE(world.renderer->InsertModel(models.back().get()));
        EXPECT_EQ(world.renderer->IsFullUpdatePending(), i >= 199) << i;
    }
    EXPECT_EQ(world.renderer->ModelChangeQueueSize(), 201u);
    EXPECT_FALSE(world.renderer->IsBackingStoreValid());
    world.renderer->Draw();
    EXPECT_EQ(world.renderer->ModelChangeQueueSize(), 0u);
    for (auto& m : models)
        EXPECT_NE(static_cast<VX93DGridElement*>(m->GetCustomData())->flags & kVX9ElementStatic, 0);
}

TEST(Renderer, AModelOutsideTheGridIsNotInserted) {
    RenderWorld world;
    auto far = world.Box(-90000, -90000, 10, 10, kStaticBuilding);
    auto broken = world.Box(0, 0, 1, 1, kStaticBuilding);
    broken->bounds = cY3DBoundingBox(std::nanf(""), 0, 0, std::nanf(""), 1, 1);
    for (BoxModel* m : {far.get(), broken.get()}) {
        EXPECT_FALSE(world.renderer->InsertModel(m));
        EXPECT_EQ(m->GetCustomData(), nullptr);
        EXPECT_EQ(m->RefCount(), 1u);
    }
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 0);
}

TEST(Renderer, AModelMovedOutOfTheGridIsDroppedAndLetGo) {
    RenderWorld world;
    auto car = world.Box(2060, 2030, 8, 4, kDynamicModel);
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(car.get()));
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    world.renderer->Draw();
    for (BoxModel* m : {car.get(), building.get()}) {
        m->bounds = cY3DBoundingBox(-90000, 0, -90000, -89990, 10, -89990);
        EXPECT_TRUE(world.renderer->MoveModel(m));
    }
    world.renderer->Draw(); // the static one moves when the queue is worked through
    // The building's old picture is taken out of the backing store.
    ASSERT_EQ(world.renderer->DirtyQueue().Count(), 1u);
    EXPECT_EQ(world.renderer->DirtyQueue().Items()[0].layer, 2);
    for (BoxModel* m : {car.get(), building.get()}) {
        EXPECT_EQ(m->GetCustomData(), nullptr);
        EXPECT_EQ(m->RefCount(), 1u); // the grid's reference went with the element
    }
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 0);
}

TEST(Renderer, AStaticModelWhoseBoundsAreNotNumbersMarksNoPixelDirty) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    world.renderer->Draw();
    building->bounds = cY3DBoundingBox(std::nanf(""), 0, 2048, std::nanf(""), 40, 2080);
    EXPECT_TRUE(world.renderer->ChangeModel(building.get(), 2));
    world.renderer->Draw();
    EXPECT_TRUE(world.renderer->DirtyQueue().Empty());
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());
}

TEST(Renderer, ASmallChangeRedrawsOnlyItsDirtyRectangle) {
    RenderWorld world;
    auto a = world.Box(2048, 2048, 16, 20, kStaticBuilding);
    auto b = world.Box(1900, 2200, 16, 20, kStaticBuilding);
    world.renderer->InsertModel(a.get());
    world.renderer->InsertModel(b.get());
    world.renderer->Draw();
    ASSERT_EQ(a->draws, 1);
    ASSERT_EQ(b->draws, 1);

    // A change of type 2 to a static model: drawn again over the picture, once the queue is old
    // enough (four frames by default), and nothing else is.
    world.renderer->ChangeModel(a.get(), 2);
    world.driver->Forget();
    world.renderer->Draw();
    ASSERT_EQ(world.renderer->DirtyQueue().Count(), 1u);
    const cJNRect rect = world.renderer->DirtyQueue().Items()[0].rect;
    EXPECT_GT(rect.Width(), 0);
    EXPECT_LT(rect.Width() * rect.Height(), RenderWorld::kWidth * RenderWorld::kHeight / 10);
    for (int frame = 0; frame < 5; ++frame)
        world.renderer->Draw();
    EXPECT_TRUE(world.renderer->DirtyQueue().Empty());
    EXPECT_EQ(a->draws, 2);
    EXPECT_EQ(b->draws, 1);
    // Only the rectangle was saved again: one colour and one depth copy of its size.
    const std::string saved = "ReadRegion(1," + std::to_string(rect.left) + "," + std::to_string(rect.top) +
                              "," + std::to_string(rect.Width()) + "," + std::to_string(rect.Height());
    EXPECT_EQ(world.driver->Count(saved), 1u) << world.driver->Text();
    EXPECT_EQ(world.driver->Count("ReadRegion"), 2u);

    // A move redraws the region (layer 1 would, a plain static model merges old and new boxes).
    world.renderer->MoveModel(a.get());
    a->bounds.min.x += 8;
    a->bounds.max.x += 8;
    world.driver->Forget();
    for (int frame = 0; frame < 6; ++frame)
        world.renderer->Draw();
    // One region redrawn under a clip (and the clip undone).
    EXPECT_EQ(world.driver->Count("SetViewport(") - world.driver->Count("SetViewport()"), 1u);
    EXPECT_EQ(b->draws, 1);
}

TEST(Renderer, AQueueAgeOfAnyLengthIsWaitedFor) {
    // The age a queue waits for is a render property anyone can set, up to the largest int32.
    RenderWorld world;
    world.properties->SetIntValue(kRPDirtyRectMergeFrames, INT32_MAX);
    auto a = world.Box(2048, 2048, 16, 20, kStaticBuilding);
    world.renderer->InsertModel(a.get());
    world.renderer->Draw();
    world.renderer->ChangeModel(a.get(), 2);
    for (int frame = 0; frame < 6; ++frame)
        world.renderer->Draw();
    EXPECT_EQ(world.renderer->DirtyQueue().Count(), 1u);
    EXPECT_EQ(a->draws, 1);
    world.properties->SetIntValue(kRPDirtyRectMergeFrames, 0);
    world.renderer->Draw();
    EXPECT_TRUE(world.renderer->DirtyQueue().Empty());
    EXPECT_EQ(a->draws, 2);
}

TEST(Renderer, ViewOffsetsAtTheEndsOfTheInt32RangeMoveThePictureOutOfView) {
    RenderWorld world;
    world.properties->SetIntValue(kRPViewOffsetX, INT32_MIN);
    world.properties->SetIntValue(kRPViewOffsetY, INT32_MAX);
    auto a = world.Box(2048, 2048, 16, 20, kStaticBuilding);
    world.renderer->InsertModel(a.get());
    EXPECT_TRUE(world.renderer->Draw());
    world.renderer->ChangeModel(a.get(), 2);
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_TRUE(world.renderer->Draw());
    EXPECT_TRUE(world.renderer->DirtyQueue().Empty());
}

TEST(Renderer, RedrawRoundsStopAtTwelve) {
    RenderWorld world;
    world.driver->regionsWork = false;
    auto greedy = world.Box(2048, 2048, 16, 16, kStaticBuilding);
    auto later = world.Box(2060, 2060, 16, 16, kDynamicModel);
    greedy->extraRounds = 100;
    world.renderer->InsertModel(greedy.get());
    world.renderer->Draw();
    EXPECT_EQ(greedy->draws, 12);
    EXPECT_EQ(greedy->rounds.back(), 11);

    // In the dynamic pass a greedy model starves the later groups of that frame.
    greedy->properties = kDynamicModel;
    greedy->attributes.flags = VX9DrawAttributes::kTranslucent;    // group B
    later->attributes.flags = VX9DrawAttributes::kSelfIlluminated; // group C
    world.renderer->ChangeModel(greedy.get(), 5);
    world.renderer->InsertModel(later.get());
    greedy->draws = 0;
    greedy->extraRounds = 100;
    world.renderer->Draw();
    EXPECT_EQ(greedy->draws, 12);
    EXPECT_EQ(later->draws, 0);
    greedy->extraRounds = 0;
    world.renderer->Draw();
    EXPECT_EQ(later->draws, 1);
}

TEST(Renderer, ViewObjectsDrawInStageAndPriorityOrder) {
    RenderWorld world;
    std::string log;
    cJNAutoRefCount<LoggingViewObject> a(new LoggingViewObject(&log, 'a'));
    cJNAutoRefCount<LoggingViewObject> b(new LoggingViewObject(&log, 'b'));
    cJNAutoRefCount<LoggingViewObject> c(new LoggingViewObject(&log, 'c'));
    EXPECT_TRUE(world.renderer->AddViewObject(a.get(), 5, 20));
    EXPECT_TRUE(world.renderer->AddViewObject(b.get(), 5, 10));
    EXPECT_TRUE(world.renderer->AddViewObject(c.get(), 0, 99));
    EXPECT_FALSE(world.renderer->AddViewObject(c.get(), 1, 0));
    EXPECT_FALSE(world.renderer->AddViewObject(c.get(), 4, 0));
    world.renderer->Draw();
    EXPECT_EQ(log, "c0b5a5");
    log.clear();
    world.renderer->Draw(); // the pre-static object is in the saved picture
    EXPECT_EQ(log, "b5a5");

    // Draw from inside a view object's Update is refused.
    b->renderer = world.renderer;
    world.renderer->Draw();
    EXPECT_FALSE(b->nestedDraw);
    b->renderer = nullptr;

    EXPECT_TRUE(world.renderer->RemoveViewObject(c.get()));
    EXPECT_FALSE(world.renderer->IsBackingStoreValid());
    EXPECT_FALSE(world.renderer->FindViewObject(c.get()));
    EXPECT_FALSE(world.renderer->RemoveViewObject(c.get()));
}

TEST(Renderer, ZoomChangesRebuildTheGridAndReclassify) {
    RenderWorld world;
    world.properties->SetIntValue(kBoolBackingStoreMaxZoomBuildingsProps, 2);
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    world.renderer->InsertModel(building.get());
    world.renderer->Draw();
    auto* before = static_cast<VX93DGridElement*>(building->GetCustomData());
    ASSERT_NE(before->flags & kVX9ElementStatic, 0);
    const VX9Rect<int32> rectBefore = before->gridRect;

    // The control's messages reach the renderer: rotation keeps the class, zoom 2 makes it dynamic.
    ASSERT_TRUE(world.control->SetRotation(1));
    auto* rotated = static_cast<VX93DGridElement*>(building->GetCustomData());
    EXPECT_NE(rotated->gridRect, rectBefore);
    EXPECT_NE(rotated->flags & kVX9ElementStatic, 0);
    EXPECT_TRUE(world.renderer->IsFullUpdatePending());
    world.renderer->Draw();
    ASSERT_TRUE(world.control->SetZoom(2));
    EXPECT_EQ(world.renderer->GetDrawContext()->zoom, 2);
    auto* zoomed = static_cast<VX93DGridElement*>(building->GetCustomData());
    EXPECT_EQ(zoomed->flags & kVX9ElementStatic, 0);
    const int drawsBefore = building->draws;
    world.renderer->Draw();
    world.renderer->Draw();
    EXPECT_EQ(building->draws, drawsBefore + 2); // drawn every frame now
    EXPECT_EQ(world.renderer->QuadGrid()->ElementCount(), 1);
}

// A view starts with the backing store on only where a zoom change would turn it on: when there is
// a store and the view starts below the store's zoom limit. On, without a store or past the limit,
// every model change asked for partial redraws into a store that was never kept.
TEST(Renderer, AViewStartsWithTheBackingStoreOnlyWhereAZoomChangeWouldGiveIt) {
    const struct {
        const char* what;
        bool store;
        int32 limit, zoom;
        bool on;
    } cases[] = {
        {"below the limit", true, 2, 1, true},
        {"at the limit", true, 2, 2, false},
        {"past the limit", true, 2, 3, false},
        {"without a store", false, 5, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cJNAutoRefCount<rendertest::RegionDriver> driver(new rendertest::RegionDriver);
        driver->offerRegions = c.store;
        RenderWorld world(driver.get(), RenderWorld::kWidth, RenderWorld::kHeight, [&](RenderWorld& w) {
            w.properties->SetIntValue(kRPBackingStoreMaxZoomAll, c.limit);
            if (c.zoom != w.control->GetZoom())
                ASSERT_TRUE(w.control->SetZoom(c.zoom));
        });
        ASSERT_EQ(world.renderer->GetDrawContext()->zoom, c.zoom);
        ASSERT_EQ(cVX93DRender::HasBackingStore(), c.store);
        EXPECT_EQ(world.renderer->GetBackingStoreEnabled(), c.on);
        // A model that moves asks for a partial redraw only with the store on.
        auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
        ASSERT_TRUE(world.renderer->InsertModel(building.get()));
        world.renderer->Draw();
        ASSERT_TRUE(world.renderer->DirtyQueue().Empty());
        EXPECT_TRUE(world.renderer->MoveModel(building.get()));
        building->bounds = cY3DBoundingBox(2036, 0, 2036, 2068, 40, 2068);
        world.renderer->Draw();
        EXPECT_EQ(world.renderer->DirtyQueue().Count(), c.on ? 1u : 0u);
        EXPECT_TRUE(world.renderer->RemoveModel(building.get()));
    }
}

// A driver given to a running view decides the store again, as the view's start does: on with the
// new driver's store, off on a driver that has none; the new store holds no picture yet.
TEST(Renderer, ADriverGivenAfterTheStartDecidesTheBackingStoreAgain) {
    cJNAutoRefCount<rendertest::RegionDriver> without(new rendertest::RegionDriver);
    without->offerRegions = false;
    cJNAutoRefCount<rendertest::RegionDriver> with(new rendertest::RegionDriver);
    cJNAutoRefCount<rendertest::RegionDriver> another(new rendertest::RegionDriver);
    RenderWorld world(without.get());
    ASSERT_FALSE(world.renderer->GetBackingStoreEnabled());
    world.renderer->SetGDriver(with.get());
    ASSERT_TRUE(cVX93DRender::HasBackingStore());
    EXPECT_TRUE(world.renderer->GetBackingStoreEnabled());
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(world.renderer->InsertModel(building.get()));
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    world.renderer->SetGDriver(another.get());
    EXPECT_TRUE(world.renderer->GetBackingStoreEnabled());
    EXPECT_FALSE(world.renderer->IsBackingStoreValid()) << "the new driver's store was never filled";
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_EQ(building->draws, 2) << "drawn again, not restored from the empty store";
    EXPECT_TRUE(world.renderer->RemoveModel(building.get()));
    world.renderer->SetGDriver(without.get());
    ASSERT_FALSE(cVX93DRender::HasBackingStore());
    EXPECT_FALSE(world.renderer->GetBackingStoreEnabled());
}

// A view zoomed in past the backing store's last zoom turns the store off for itself only: the
// view opened after it, at zoom 0, keeps its static picture.
TEST(Renderer, AViewOpenedAfterOneWithoutTheBackingStoreKeepsItsOwn) {
    {
        RenderWorld first;
        first.properties->SetIntValue(kRPBackingStoreMaxZoomAll, 2);
        ASSERT_TRUE(first.control->SetZoom(3));
        ASSERT_FALSE(first.renderer->GetBackingStoreEnabled());
    }
    RenderWorld second;
    ASSERT_EQ(second.control->GetZoom(), 0);
    EXPECT_TRUE(second.renderer->GetBackingStoreEnabled());
    auto building = second.Box(2048, 2048, 32, 40, kStaticBuilding);
    ASSERT_TRUE(second.renderer->InsertModel(building.get()));
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(second.renderer->Draw());
    EXPECT_TRUE(second.renderer->IsBackingStoreValid());
    EXPECT_EQ(building->draws, 1) << "restored from the store, not drawn again each frame";
}

TEST(Renderer, AScrollCopiesTheKeptPictureAndRedrawsTheStrip) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    world.renderer->InsertModel(building.get());
    world.renderer->Draw();
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    world.driver->Forget();
    const cY3DVector3 target = world.control->GetViewTargetPosition();
    ASSERT_TRUE(world.control->SetViewTargetPosition(target + world.control->GetRight() * 40.0f));
    int32 dx = 0, dy = 0;
    world.renderer->GetPendingTranslation(dx, dy);
    ASSERT_NE(dx, 0);
    ASSERT_TRUE(world.renderer->Draw());
    // The store is drawn shifted (colour then depth), the exposed strip redrawn under a clip, the
    // whole picture saved again.
    const int32 W = RenderWorld::kWidth, H = RenderWorld::kHeight;
    const std::string copy = dx > 0 ? "DrawRegion(1," + std::to_string(dx) + ",0," + std::to_string(W - dx) +
                                          "," + std::to_string(H) + ",0,0"
                                    : "DrawRegion(1,0,0," + std::to_string(W + dx) + "," + std::to_string(H) +
                                          "," + std::to_string(-dx) + ",0";
    if (dy == 0) {
        EXPECT_EQ(world.driver->Count(copy), 1u) << world.driver->Text();
    }
    EXPECT_EQ(world.driver->Count("SetViewport(") - world.driver->Count("SetViewport()"), 1u);
    EXPECT_EQ(world.driver->Count("ReadRegion(1,0,0," + std::to_string(W) + "," + std::to_string(H)), 1u);
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());

    // Seven eighths of the width or more redraws everything.
    EXPECT_FALSE(world.renderer->AttemptTranslatedViewUpdate(W * 7 / 8, 0));
    EXPECT_TRUE(world.renderer->IsFullUpdatePending());
}

TEST(Renderer, PickFindsTheNearestModelUnderThePoint) {
    RenderWorld world;
    auto nearer = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto farther = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto elsewhere = world.Box(2600, 1400, 32, 40, kStaticBuilding);
    nearer->pickDistance = 100;
    farther->pickDistance = 200;
    elsewhere->pickDistance = 1;
    for (BoxModel* m : {farther.get(), nearer.get(), elsewhere.get()})
        world.renderer->InsertModel(m);
    cIY3DModelInstance* picked = nullptr;
    ASSERT_TRUE(world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, nullptr, picked));
    EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(nearer.get()));
    EXPECT_EQ(elsewhere->picks, 0);
    picked->Release();
    for (BoxModel* m : {farther.get(), nearer.get()})
        EXPECT_EQ(static_cast<VX93DGridElement*>(m->GetCustomData())->flags & kVX9ElementPickMark, 0);
    EXPECT_FALSE(world.renderer->Pick(5, 5, nullptr, picked));
    EXPECT_EQ(picked, nullptr);

    // Without the terrain's view nothing is picked; with one that misses, the ground answers when
    // asked to, and a ray that grazes a cliff is cast again from 4 units higher.
    float point[3];
    EXPECT_FALSE(
        world.renderer->PickTerrain(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, point, true, false));
    cJNAutoRefCount<Cliff> cliff(new Cliff);
    world.renderer->SetTerrain(nullptr, cliff.get());
    EXPECT_FALSE(
        world.renderer->PickTerrain(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, point, false, false));
    EXPECT_EQ(cliff->picks, 2);
    ASSERT_TRUE(
        world.renderer->PickTerrain(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, point, true, false));
    EXPECT_NEAR(point[1], 0.0f, 1e-3);
    EXPECT_NEAR(point[0], 2048.0f, 8.0f);
    cliff->hitAbove = 100.0f; // the ray from 4 units higher meets it
    const float origin[3] = {2048, 98, 2048}, down[3] = {0, -1, 0};
    ASSERT_TRUE(world.renderer->PickTerrain(origin, down, point, false, false));
    EXPECT_EQ(point[1], 50.0f);
    world.renderer->SetTerrain(nullptr, nullptr);
}

namespace {

class TypedOccupant final : public cVX9Occupant {
public:
    explicit TypedOccupant(uint32 type) { mType = type; }
};

} // namespace

// A filter is asked about each candidate's owning occupant; a model with no owner, or whose owner
// is no occupant, is left out when a filter is given.
TEST(Renderer, PickAsksTheFilterAboutEachModelsOccupant) {
    RenderWorld world;
    cJNAutoRefCount<TypedOccupant> tree(new TypedOccupant(kVX9OccupantTypeFlora));
    cJNAutoRefCount<TypedOccupant> house(new TypedOccupant(kVX9OccupantTypeBuilding));
    cJNAutoRefCount<LoggingViewObject> stranger(new LoggingViewObject(nullptr, 'x'));
    auto unowned = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto foreign = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    auto flora = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    unowned->pickDistance = 10;
    foreign->pickDistance = 20;
    foreign->owner = static_cast<cIKWUnknown*>(stranger.get());
    building->pickDistance = 30;
    building->owner = static_cast<cIVX9Occupant*>(house.get());
    flora->pickDistance = 40;
    flora->owner = static_cast<cIVX9Occupant*>(tree.get());
    for (BoxModel* m : {flora.get(), building.get(), foreign.get(), unowned.get()})
        world.renderer->InsertModel(m);

    struct Case {
        uint32 type; // 0: no filter
        BoxModel* expected;
    };
    cVX9OccupantTypeFilter filter;
    for (const Case& c : {Case{0, unowned.get()}, Case{kVX9OccupantTypeFlora, flora.get()},
                          Case{kVX9OccupantTypeBuilding, building.get()}, Case{kVX9OccupantTypeProp, nullptr}}) {
        filter.mType = c.type;
        for (BoxModel* m : {flora.get(), building.get(), foreign.get(), unowned.get()})
            m->picks = 0;
        cIY3DModelInstance* picked = nullptr;
        const bool found = world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2,
                                                c.type == 0 ? nullptr : &filter, picked);
        EXPECT_EQ(found, c.expected != nullptr) << c.type;
        EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(c.expected)) << c.type;
        if (picked != nullptr)
            picked->Release();
        // Models the filter leaves out are not even tested against the ray.
        if (c.type != 0) {
            EXPECT_EQ(unowned->picks, 0);
            EXPECT_EQ(foreign->picks, 0);
            EXPECT_EQ(flora->picks, c.type == kVX9OccupantTypeFlora ? 1 : 0) << c.type;
            EXPECT_EQ(building->picks, c.type == kVX9OccupantTypeBuilding ? 1 : 0) << c.type;
        }
    }
    for (BoxModel* m : {flora.get(), building.get(), foreign.get(), unowned.get()})
        EXPECT_TRUE(world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(m)));
}

TEST(RendererRecord, SavedAndCheckedFieldByField) {
    RenderWorld world;
    world.control->SetZoomAndRotation(3, 2);
    // The player's view moved off where a new view starts: the record takes the camera's target too.
    const cY3DVector3 target(300.0f, 12.0f, 500.0f);
    ASSERT_TRUE(world.control->SetViewTargetPosition(target));
    cJNMemOStream bytes;
    ASSERT_TRUE(world.renderer->Write(bytes));
    const std::vector<uint8> good(static_cast<const uint8*>(bytes.GetData()),
                                  static_cast<const uint8*>(bytes.GetData()) + bytes.GetSize());
    {
        RenderWorld other;
        cJNMemIStream in(good.data(), uint32(good.size()));
        ASSERT_TRUE(other.renderer->Read(in));
        EXPECT_EQ(other.control->GetZoom(), 3);
        EXPECT_EQ(other.control->GetRotation(), 2);
        EXPECT_EQ(other.control->GetViewTargetPosition(), target);
        uint32 w = 0, h = 0;
        other.renderer->GetViewportSize(w, h);
        EXPECT_EQ(w, uint32(RenderWorld::kWidth));
    }
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8> bytes;
    };
    // Version, width, height, rectangle, control, stamps, camera view; each bad in either byte order.
    const Case bad[] = {
        {"version 3", 0, {0, 3}},
        {"negative width", 2, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"huge height", 6, {0x7F, 0xFF, 0xFF, 0x7F}},
        {"rectangle inside out", 10, {0, 0, 0x10, 0}},
        {"camera view 9", good.size() - 4, {0, 0, 0, 9}},
        {"control version", 26, {0, 9}},
    };
    for (const Case& c : bad) {
        std::vector<uint8> record = good;
        std::copy(c.bytes.begin(), c.bytes.end(), record.begin() + std::ptrdiff_t(c.offset));
        RenderWorld other;
        cJNMemIStream in(record.data(), uint32(record.size()));
        EXPECT_FALSE(other.renderer->Read(in)) << c.what;
        EXPECT_EQ(other.control->GetZoom(), 0) << c.what;
    }
    for (size_t cut = 0; cut < good.size(); cut += 5) {
        RenderWorld other;
        cJNMemIStream in(good.data(), uint32(cut));
        EXPECT_FALSE(other.renderer->Read(in)) << cut;
    }
}

TEST(Renderer, ShakesStopAndClipRectanglesFollowTheirSwitch) {
    RenderWorld world;
    const uint32 quick = world.renderer->StartScreenShake(5.0f, 10.0f);
    cVX9ShakeDescription tail;
    tail.duration = 5.0f;
    tail.tailTime = 1.0f;
    tail.amplitude = {4.0f};
    tail.frequency = {30.0f};
    const uint32 slow = world.renderer->StartScreenShake(tail, nullptr);
    EXPECT_NE(quick, slow);
    world.renderer->StopScreenShake(999); // not running: nothing happens
    EXPECT_EQ(world.renderer->ShakeCount(), 2u);
    world.renderer->StopScreenShake(quick); // no tail: gone at once
    EXPECT_EQ(world.renderer->ShakeCount(), 1u);
    world.renderer->StopScreenShake(slow); // a tail of a second still plays
    EXPECT_EQ(world.renderer->ShakeCount(), 1u);

    // With update-rectangle clipping off a clip rectangle changes nothing.
    world.properties->SetBoolValue(kRPUseUpdateRectClipping, false);
    world.driver->Forget();
    world.renderer->SetClipRect(cJNRect(10, 10, 50, 50));
    EXPECT_FALSE(world.renderer->HasClipRect());
    EXPECT_EQ(world.driver->Count("SetViewport"), 0u);
    world.properties->SetBoolValue(kRPUseUpdateRectClipping, true);
    world.renderer->SetClipRect(cJNRect(10, 10, 50, 50));
    EXPECT_TRUE(world.renderer->HasClipRect());
    // The driver's viewport counts from the bottom: 240 - 50.
    EXPECT_EQ(world.driver->Count("SetViewport(10,190,40,40)"), 1u);
    world.renderer->UnsetClipRect();
    EXPECT_FALSE(world.renderer->HasClipRect());
}

TEST(Renderer, GroundPlanePictureIsTiledOnlyWhereTheTerrainDoesNotCover) {
    // A view wholly inside the city: tiles only when the frame is saved as the static picture.
    for (const bool backingStore : {true, false}) {
        RenderWorld world;
        world.renderer->SetBackingStoreEnabled(backingStore);
        ASSERT_TRUE(world.renderer->SetBackgroundPicture(7, 64, 64, true));
        world.driver->Forget();
        world.renderer->Draw();
        const size_t tiles = world.driver->Count("InterleavedArrays(2,");
        if (backingStore) {
            EXPECT_GT(tiles, 0u);
            EXPECT_GT(world.driver->Count("SetTexture(7,0)"), 0u);
        } else {
            EXPECT_EQ(tiles, 0u) << world.driver->Text();
        }
    }
}

namespace {

// An occupant's own drawing, as a lot's base texture does it.
class DirectQuad final : public cIVX9DirectModel {
public:
    void GetWorldBounds(float min[3], float max[3]) const override {
        min[0] = 2040, min[1] = 0, min[2] = 2040;
        max[0] = 2056, max[1] = 1, max[2] = 2056;
    }
    bool GetSortValue(uint32& value) const override {
        value = 5;
        return true;
    }
    void Draw(VX9DrawContext*, bool) override { ++draws; }
    int draws = 0;
};

} // namespace

TEST(Renderer, TheOccupantsSeamReachesTheRenderer) {
    RenderWorld world;
    cIVX93DRender* seam = QP::spRenderer;
    ASSERT_EQ(seam, static_cast<cIVX93DRender*>(world.renderer));
    // Model instances through their unknown face.
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    EXPECT_TRUE(
        seam->InsertModel(static_cast<cIKWUnknown*>(static_cast<cIY3DModelInstance*>(building.get()))));
    EXPECT_TRUE(
        seam->IsModelInserted(static_cast<cIKWUnknown*>(static_cast<cIY3DModelInstance*>(building.get()))));
    cJNAutoRefCount<LoggingViewObject> notAModel(new LoggingViewObject(nullptr, 'x'));
    EXPECT_FALSE(seam->InsertModel(static_cast<cIKWUnknown*>(notAModel.get())));

    // Direct models are drawn every frame until removed.
    DirectQuad quad;
    EXPECT_TRUE(seam->InsertModel(&quad));
    EXPECT_FALSE(seam->InsertModel(&quad));
    EXPECT_TRUE(seam->IsModelInserted(&quad));
    world.renderer->Draw();
    world.renderer->Draw();
    EXPECT_EQ(quad.draws, 2);
    EXPECT_TRUE(seam->RemoveModel(&quad));
    EXPECT_FALSE(seam->IsModelInserted(&quad));
    world.renderer->Draw();
    EXPECT_EQ(quad.draws, 2);
    EXPECT_EQ(seam->GetZoom(), 0);
}

namespace {

// What the occupants' seam may have behind it instead of the city renderer (a test's, say): it
// draws nothing and answers no class id.
class StandInRenderer final : public cIVX93DRender {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 2; }
    uint32 Release() override { return 1; }
    bool IsModelInserted(cIKWUnknown*) const override { return false; }
    bool InsertModel(cIKWUnknown*) override { return false; }
    bool RemoveModel(cIKWUnknown*) override { return false; }
    bool MoveModel(cIKWUnknown*) override { return false; }
    bool ChangeModel(cIKWUnknown*, int32) override { return false; }
    bool IsModelInserted(cIVX9DirectModel*) const override { return false; }
    bool InsertModel(cIVX9DirectModel*) override { return false; }
    bool RemoveModel(cIVX9DirectModel*) override { return false; }
    int32 GetZoom() const override { return 0; }
    void ForceFullRedraw() override {}
    bool PackRenderState(const int32[14], uint64&) override { return false; }
    int32 GetZoomLevel(const VX9DrawContext*) override { return 0; }
    bool DrawGroundQuad(VX9DrawContext*, cY3DTextureBinding*, const VX9GroundQuad&, cIKWUnknown*) override {
        return false;
    }
};

} // namespace

// The camera control, the view objects of the terrain and the model maker's view all reach the city
// renderer behind the occupants' seam the same way: only the renderer itself is taken for it, and
// asking keeps no reference.
TEST(Renderer, OnlyTheCityRendererBehindTheSeamIsTakenForIt) {
    RenderWorld world;
    world.renderer->AddRef();
    const uint32 refs = world.renderer->Release();
    EXPECT_EQ(VX9CityRenderer(), world.renderer);
    world.renderer->AddRef();
    EXPECT_EQ(world.renderer->Release(), refs) << "the query's reference went back";

    StandInRenderer standIn;
    QP::spRenderer = &standIn;
    EXPECT_EQ(VX9CityRenderer(), nullptr);
    QP::spRenderer = nullptr;
    EXPECT_EQ(VX9CityRenderer(), nullptr);
    QP::spRenderer = world.renderer;
}

namespace {

// A city of 256 x 256 cells whose ground is flat at `height`.
class FlatTerrain final : public cILNDTerrain, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool IsInitialized() const override { return true; }
    int32 CellCountX() const override { return 256; }
    int32 CellCountZ() const override { return 256; }
    float GetAltitude(float, float) const override { return height; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    bool GetAltitudeAtVertex(int32 x, int32 z, float& out) const override {
        out = height;
        return x >= 0 && z >= 0 && x <= 256 && z <= 256;
    }
    float height = 10.0f;
};

// The terrain's view: a ray meets the flat ground only inside the city.
class FlatTerrainView final : public cVX9ViewObject3D {
public:
    explicit FlatTerrainView(const FlatTerrain* terrain) : mTerrain(terrain) {}
    bool Pick(const cY3DVector3& o, const cY3DVector3& d, VX9DrawContext*, float* point) override {
        if (d.y >= 0.0f || o.y <= mTerrain->height)
            return false;
        const float t = (mTerrain->height - o.y) / d.y;
        const float x = o.x + t * d.x, z = o.z + t * d.z;
        if (x < 0 || z < 0 || x > 4096 || z > 4096)
            return false;
        point[0] = x;
        point[1] = mTerrain->height;
        point[2] = z;
        return true;
    }

private:
    const FlatTerrain* mTerrain;
};

} // namespace

TEST(Renderer, TerrainPicksFollowTheCityBorder) {
    RenderWorld world;
    cJNAutoRefCount<FlatTerrain> terrain(new FlatTerrain);
    cJNAutoRefCount<FlatTerrainView> view(new FlatTerrainView(terrain.get()));
    world.renderer->SetTerrain(terrain.get(), view.get());

    // A ray that leaves the city on the east: a point on the ground near the border, on the ray.
    const float origin[3] = {5000, 500, 2000}, direction[3] = {0.5f, -1, 0};
    float point[3] = {};
    ASSERT_TRUE(world.renderer->PickTerrainAlways(origin, direction, point, false));
    EXPECT_FLOAT_EQ(point[1], 10.0f);
    EXPECT_FLOAT_EQ(point[0], 5000 + 0.5f * 490);
    EXPECT_FLOAT_EQ(point[2], 2000);
    // A ray that does not descend finds nothing unless the plain pick does.
    const float up[3] = {0.5f, 1, 0};
    EXPECT_FALSE(world.renderer->PickTerrainAlways(origin, up, point, false));
    // Nor does a descending one from below the ground plane, whose meeting with it lies behind;
    // from under the terrain but above the plane the point is ahead of the origin, on the plane.
    const float underPlane[3] = {2000, -5, 2000}, underGround[3] = {2000, 5, 2000};
    EXPECT_FALSE(world.renderer->PickTerrainAlways(underPlane, direction, point, false));
    ASSERT_TRUE(world.renderer->PickTerrainAlways(underGround, direction, point, false));
    EXPECT_FLOAT_EQ(point[1], 0.0f);
    EXPECT_FLOAT_EQ(point[0], 2000 + 0.5f * 5);

    // The visible-terrain metrics: from the picks while the ground stands above 1 ...
    world.renderer->UpdateVisibleTerrainMetrics();
    const VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
    EXPECT_NEAR(u.visibleCentre.x, 2048.0f, 20.0f);
    EXPECT_FLOAT_EQ(u.visibleCentre.y, 10.0f);
    EXPECT_GT(u.visibleRadius, 100.0f);
    // ... and from the city's border when it does not: at the west edge, the border point nearest
    // the middle of the view, half a cell's width (16 << zoom) across.
    terrain->height = 0.0f;
    ASSERT_TRUE(world.control->SetViewTargetPosition(cY3DVector3(80, 0, 2048)));
    world.renderer->UpdateVisibleTerrainMetrics();
    EXPECT_EQ(u.visibleCentre.x, 0.0f);
    EXPECT_EQ(u.visibleRadius, 8.0f);
    world.renderer->SetTerrain(nullptr, nullptr);
}

TEST(Renderer, ATerrainRedisplayBecomesAGroundRectangleDueByItsKind) {
    RenderWorld world;
    cJNAutoRefCount<FlatTerrain> terrain(new FlatTerrain);
    cJNAutoRefCount<FlatTerrainView> view(new FlatTerrainView(terrain.get()));
    world.renderer->SetTerrain(terrain.get(), view.get());
    world.renderer->Draw();
    // Cells 120..136 both ways around the view's target, heights 0..10; kinds 1 to 3 are due at once.
    for (auto [kind, urgency] : {std::pair{0u, 0}, {1u, 8}, {3u, 8}, {4u, 0}}) {
        SCOPED_TRACE(kind);
        world.renderer->ClearDirtyRectangleQueue();
        cJNAutoRefCount<cJNMessage2Standard> m(new cJNMessage2Standard);
        m->SetType(0x870BC918);
        m->SetData1((120u << 16) | 136u);
        m->SetData2((120u << 16) | 136u);
        m->SetData3(10u);
        m->SetData4(kind);
        world.server->MessageSend(m);
        const VX9DirtyRectangleQueue& q = world.renderer->DirtyQueue();
        ASSERT_EQ(q.Count(), 1u);
        EXPECT_EQ(q.Items()[0].layer, 3);
        EXPECT_EQ(q.Items()[0].model, nullptr);
        const cJNRect r = q.Items()[0].rect;
        EXPECT_LT(r.left, RenderWorld::kWidth / 2);
        EXPECT_GT(r.right, RenderWorld::kWidth / 2) << "the ground around the view's middle";
        EXPECT_EQ(q.FirstDirtyFrame(), int32(world.renderer->FrameCount()) - urgency);
    }
    world.renderer->ClearDirtyRectangleQueue();
    world.renderer->SetTerrain(nullptr, nullptr);
}

TEST(Renderer, BackgroundPicturesFromBuffersKeepTheirTexture) {
    RenderWorld world;
    cJNAutoRefCount<cKWBuffer> picture(new cKWBuffer);
    ASSERT_TRUE(picture->Init(8, 4, MakeColorType(cKWBufferColorType::kColorTypeARGB8888)));
    world.driver->Forget();
    ASSERT_TRUE(world.renderer->SetBackgroundPicture(picture.get(), false));
    EXPECT_EQ(world.driver->Count("TexImage2D"), 1u);
    EXPECT_NE(world.renderer->GetBackgroundTexture(), 0u);
    bool ground = true;
    EXPECT_EQ(world.renderer->GetBackgroundPicture(&ground), picture.get());
    EXPECT_FALSE(ground);

    // The same buffer again uploads nothing; only the ground-plane flag follows.
    world.driver->Forget();
    EXPECT_TRUE(world.renderer->SetBackgroundPicture(picture.get(), true));
    EXPECT_EQ(world.driver->Count("TexImage2D"), 0u);
    world.renderer->GetBackgroundPicture(&ground);
    EXPECT_TRUE(ground);

    // A buffer the driver has no format for is refused and leaves no picture behind.
    cJNAutoRefCount<cKWBuffer> bytes(new cKWBuffer);
    ASSERT_TRUE(bytes->Init(8, 4, MakeColorType(cKWBufferColorType::kColorType8Bit)));
    world.driver->Forget();
    EXPECT_FALSE(world.renderer->SetBackgroundPicture(bytes.get(), true));
    EXPECT_EQ(world.driver->Count("DeleteTextures"), 1u) << "the old texture went";
    EXPECT_EQ(world.renderer->GetBackgroundPicture(nullptr), nullptr);
    EXPECT_EQ(world.renderer->GetBackgroundTexture(), 0u);

    // No buffer: no picture, and that is not a failure.
    ASSERT_TRUE(world.renderer->SetBackgroundPicture(picture.get(), true));
    // A device that came back without its textures gets the picture uploaded again.
    world.driver->Forget();
    cJNAutoRefCount<cJNMessage2Standard> restored(new cJNMessage2Standard);
    restored->SetType(0x8ACAA95F);
    world.server->MessageSend(restored);
    EXPECT_EQ(world.driver->Count("TexImage2D"), 1u);
    EXPECT_EQ(world.renderer->GetBackgroundPicture(nullptr), picture.get());

    // A display-mode change drops every driver texture and the driver numbers the next ones from the
    // first again: the old handle is neither freed nor drawn with, and the new mode gets the picture
    // uploaded into a texture of its own.
    const auto announce = [&](cIKWCanvasMessage::CanvasEvent event) {
        cJNAutoRefCount<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->Initialize(event);
        world.server->MessageSend(message.get());
    };
    world.driver->Forget();
    announce(cIKWCanvasMessage::kCanvasEventWindowDestroyed);
    EXPECT_EQ(world.renderer->GetBackgroundTexture(), 0u);
    announce(cIKWCanvasMessage::kCanvasEventWindowCreated);
    EXPECT_EQ(world.driver->Count("DeleteTextures"), 0u) << "the old mode's handle may be another's texture now";
    EXPECT_EQ(world.driver->Count("GenTextures"), 1u);
    EXPECT_EQ(world.driver->Count("TexImage2D"), 1u);
    EXPECT_NE(world.renderer->GetBackgroundTexture(), 0u);
    EXPECT_EQ(world.renderer->GetBackgroundPicture(nullptr), picture.get());

    EXPECT_TRUE(world.renderer->SetBackgroundPicture(nullptr, true));
    EXPECT_EQ(world.renderer->GetBackgroundTexture(), 0u);
    // Without a snapshot extension there is nothing to save.
    EXPECT_FALSE(world.renderer->TakeSnapshot(cJNString("never.png"), false));
}

namespace {

class GroundBinding final : public cY3DTextureBinding {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
};

class GroundFactory final : public cIY3DTextureBindingFactory {
public:
    GroundFactory() { QP::spTextureBindingFactory = this; }
    ~GroundFactory() { QP::spTextureBindingFactory = nullptr; }
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return 1; }
    uint32 Release() override { return 1; }
    bool GetBinding(const cKWPersistResourceKey&, cY3DTextureBinding**) override { return false; }
    bool GetBindingInfo(const cY3DTextureBinding*, cY3DTextureBindingInfo*) const override { return false; }
    uint32 GetBindingSortValue(const cY3DTextureBinding* b) const override { return b == &known ? 77 : 0; }
    GroundBinding known;
};

} // namespace

TEST(Renderer, GroundQuadsRepeatTheirTextureOverTheGround) {
    RenderWorld world;
    GroundFactory factory;
    VX9GroundQuad quad;
    const float corners[4][3] = {{8, 0, 8}, {40, 0, 8}, {40, 0, 24}, {8, 0, 24}};
    std::memcpy(quad.corners, corners, sizeof corners);
    quad.textureOrigin[0] = 8;
    quad.textureOrigin[2] = 8;
    quad.repeatLength = 16;
    VX9DrawContext* dc = world.renderer->GetDrawContext();
    std::vector<float> uv;
    world.driver->onDraw = [&] {
        const auto* v = static_cast<const sVF_V3F_T2F*>(world.driver->lastVertices);
        for (int i = 0; i < 4; ++i)
            uv.insert(uv.end(), {v[i].u, v[i].v});
    };
    world.driver->Forget();
    ASSERT_TRUE(world.renderer->DrawGroundQuad(dc, &factory.known, quad, nullptr));
    EXPECT_NE(world.driver->Text().find("SetTexture(77,0) InterleavedArrays(2,0) DrawArrays(2,0,4)"), std::string::npos)
        << world.driver->Text();
    EXPECT_EQ(uv, (std::vector<float>{0, 0, 2, 0, 2, 1, 0, 1}));

    // A binding the factory does not know, or none, draws nothing.
    GroundBinding stranger;
    world.driver->Forget();
    EXPECT_FALSE(world.renderer->DrawGroundQuad(dc, &stranger, quad, nullptr));
    EXPECT_FALSE(world.renderer->DrawGroundQuad(dc, nullptr, quad, nullptr));
    EXPECT_EQ(world.driver->Count("DrawArrays"), 0u);
    world.driver->onDraw = nullptr;
}

// Shake descriptions come from effect data: no curve points, no duration, an axis scale of 0 or
// an infinite amplitude move the screen by a finite amount or not at all (no division by zero, no
// read of a missing point).
TEST(Renderer, DamagedShakeDescriptionsGiveFiniteOffsets) {
    const float inf = std::numeric_limits<float>::infinity();
    auto shake = [](float duration, std::vector<float> amplitude, float axisScale) {
        cVX9ShakeDescription d;
        d.duration = duration;
        d.amplitude = std::move(amplitude);
        d.frequency = {0.0f};
        d.axisScale = axisScale;
        return d;
    };
    const struct {
        const char* what;
        cVX9ShakeDescription description;
        int moves; // 1 moves, 0 does not, -1 either (a shake of no duration may be over already)
    } cases[] = {
        {"no curve points", shake(1000.0f, {}, 1.0f), 0},
        {"no duration", shake(0.0f, {100.0f}, 1.0f), -1},
        {"an axis scale of 0 (taken as 1)", shake(1000.0f, {100.0f}, 0.0f), 1},
        {"an infinite amplitude", shake(1000.0f, {inf, inf}, 1.0f), 0},
    };
    for (const auto& c : cases) {
        RenderWorld world;
        ASSERT_TRUE(world.control->SetZoom(4));
        world.renderer->StartScreenShake(c.description, nullptr);
        world.renderer->SetShakeOffsets();
        float x = 0, y = 0;
        world.renderer->GetShakeOffsets(x, y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << c.what;
        if (c.moves >= 0)
            EXPECT_EQ(x != 0.0f || y != 0.0f, c.moves == 1) << c.what;
    }
}

TEST(Renderer, ShakeOffsetsFadeWithZoomAndDistanceAndAreRoundedOnce) {
    RenderWorld world;
    ASSERT_TRUE(world.control->SetZoom(4));
    // A shake that stands still (frequency 0) on the random table's first point, for a long time.
    auto steady = [](float amplitude) {
        cVX9ShakeDescription d;
        d.duration = 1000.0f;
        d.amplitude = {amplitude};
        d.frequency = {0.0f};
        d.tableType = 0;
        return d;
    };
    auto offsets = [&] {
        world.renderer->SetShakeOffsets();
        float x = 0, y = 0;
        world.renderer->GetShakeOffsets(x, y);
        return std::pair{x, y};
    };
    const uint32 big = world.renderer->StartScreenShake(steady(100.0f), nullptr);
    const auto [x4, y4] = offsets();
    ASSERT_GT(std::fabs(x4), 5.0f) << "the table's first point";
    const float px = x4 / 100.0f;

    // Zoom 1: scaled by 0.6 cubed.
    ASSERT_TRUE(world.control->SetZoom(1));
    const auto [x1, y1] = offsets();
    EXPECT_NEAR(x1, x4 * 0.216f, 1.0f);
    EXPECT_NEAR(y1, y4 * 0.216f, 1.0f);
    ASSERT_TRUE(world.control->SetZoom(4));

    // Far from the view's centre a placed shake adds nothing; at the centre all of it.
    const cY3DVector3 centre = world.renderer->GetViewUtilities()->visibleCentre;
    const cY3DVector2 far(centre.x + 1e6f, centre.z);
    const uint32 distant = world.renderer->StartScreenShake(steady(100.0f), &far);
    EXPECT_EQ(offsets().first, x4);
    EXPECT_EQ(world.renderer->ShakeCount(), 2u) << "it stays until its time is up";
    world.renderer->StopScreenShake(distant);
    const cY3DVector2 here(centre.x, centre.z);
    const uint32 near = world.renderer->StartScreenShake(steady(100.0f), &here);
    EXPECT_NEAR(offsets().first, 2 * x4, 1.0f);
    world.renderer->StopScreenShake(near);
    world.renderer->StopScreenShake(big);

    // Two shakes of 0.4 pixels each make 0.8, which rounds to 1: the sum is rounded, not the parts.
    const float a = 0.4f / std::fabs(px);
    world.renderer->StartScreenShake(steady(a), nullptr);
    EXPECT_EQ(offsets().first, 0.0f);
    world.renderer->StartScreenShake(steady(a), nullptr);
    EXPECT_EQ(std::fabs(offsets().first), 1.0f);
}

TEST(Renderer, ShakesWhoseNumbersAreNotNumbersMoveNothing) {
    RenderWorld world;
    const float nan = std::nanf(""), inf = 3.4028235e38f * 10.0f;
    cVX9ShakeDescription bad;
    bad.duration = 1000.0f;
    bad.amplitude = {nan};
    bad.frequency = {0.0f};
    cVX9ShakeDescription wild = bad;
    wild.amplitude = {100.0f};
    wild.frequency = {inf}; // the phase runs off to infinity
    cVX9ShakeDescription endless = bad;
    endless.duration = nan;
    endless.amplitude = {100.0f};
    for (const cVX9ShakeDescription& d : {bad, wild, endless}) {
        const uint32 id = world.renderer->StartScreenShake(d, nullptr);
        for (int frame = 0; frame < 2; ++frame) {
            world.renderer->SetShakeOffsets();
            float x = 1, y = 1;
            world.renderer->GetShakeOffsets(x, y);
            EXPECT_EQ(x, 0.0f);
            EXPECT_EQ(y, 0.0f);
        }
        world.renderer->StopScreenShake(id);
    }
    EXPECT_EQ(world.renderer->ShakeCount(), 0u);
}

TEST(Renderer, AShakenViewSavesAndRestoresTheUnshakenPictureAtTheSamePlace) {
    RenderWorld world;
    ASSERT_TRUE(world.control->SetZoom(4));
    cVX9ShakeDescription steady;
    steady.duration = 1000.0f;
    steady.amplitude = {10.0f}; // tens of pixels, less than the viewport
    steady.frequency = {0.0f};
    steady.tableType = 0;
    world.renderer->StartScreenShake(steady, nullptr);
    world.renderer->SetShakeOffsets();
    float fx = 0, fy = 0;
    world.renderer->GetShakeOffsets(fx, fy);
    const int32 sx = int32(fx), sy = int32(fy);
    ASSERT_NE(sx, 0);
    ASSERT_NE(sy, 0);
    ASSERT_LT(std::abs(sx), RenderWorld::kWidth);
    ASSERT_LT(std::abs(sy), RenderWorld::kHeight);
    const int32 W = RenderWorld::kWidth, H = RenderWorld::kHeight;
    // Screen (x, y) is store (x - sx, y - sy): the part of the screen that has a place in the store.
    const std::string rect = std::to_string(std::max(0, -sx)) + "," + std::to_string(std::max(0, -sy)) + "," +
                             std::to_string(W - std::abs(sx)) + "," + std::to_string(H - std::abs(sy)) + "," +
                             std::to_string(std::max(0, sx)) + "," + std::to_string(std::max(0, sy)) + ")";
    world.driver->calls.clear();
    ASSERT_TRUE(world.renderer->SaveBackingStore());
    ASSERT_TRUE(world.renderer->RestoreBackingStore());
    const std::vector<std::string> want{"ReadRegion(1," + rect, "ReadRegion(2," + rect, "DrawRegion(1," + rect,
                                        "DrawRegion(2," + rect};
    EXPECT_EQ(world.driver->calls, want);

    // A strip of the screen that the shake moved past the store's edge has nothing to save.
    world.driver->calls.clear();
    const int32 stripX = sx > 0 ? 0 : W + sx;
    EXPECT_TRUE(world.renderer->SaveBackingStore(stripX, 0, std::abs(sx), H));
    EXPECT_TRUE(world.driver->calls.empty());
}

TEST(Renderer, ShakeCurvesAreFollowedOverTheShakesLifeAndAStoppedShakePlaysOnlyItsTail) {
    FakeMonotonicClock clock;
    RenderWorld world;
    ASSERT_TRUE(world.control->SetZoom(4));
    auto offset = [&] {
        world.renderer->SetShakeOffsets();
        float x = 0, y = 0;
        world.renderer->GetShakeOffsets(x, y);
        return x;
    };
    // Frequency 0: the shake stands on the random table's first point, scaled by the curve.
    cVX9ShakeDescription rise;
    rise.duration = 4.0f;
    rise.amplitude = {0.0f, 8.0f, 0.0f};
    rise.frequency = {0.0f};
    rise.tableType = 0;
    const uint32 id = world.renderer->StartScreenShake(rise, nullptr);
    clock.AdvanceMs(2000); // the peak
    const float peak = offset();
    ASSERT_GT(std::fabs(peak), 4.0f);
    clock.AdvanceMs(1000); // half way down
    EXPECT_NEAR(offset(), peak / 2, 1.0f);
    world.renderer->StopScreenShake(id);

    // A tail of a second, stopped half a second into five: one second more, then gone.
    cVX9ShakeDescription tail = rise;
    tail.duration = 5.0f;
    tail.tailTime = 1.0f;
    tail.amplitude = {8.0f};
    const uint32 tailed = world.renderer->StartScreenShake(tail, nullptr);
    clock.AdvanceMs(500);
    world.renderer->StopScreenShake(tailed);
    clock.AdvanceMs(900);
    EXPECT_NE(offset(), 0.0f);
    EXPECT_EQ(world.renderer->ShakeCount(), 1u);
    clock.AdvanceMs(200);
    EXPECT_EQ(offset(), 0.0f);
    EXPECT_EQ(world.renderer->ShakeCount(), 0u);

    // A shake without end stopped with a tail of minus infinity has no tail left: it ends, and its
    // curves are never read at an age that is not a number.
    cVX9ShakeDescription endless = rise;
    endless.duration = 3.4028235e38f * 10.0f;
    endless.tailTime = -endless.duration;
    const uint32 forever = world.renderer->StartScreenShake(endless, nullptr);
    clock.AdvanceMs(100);
    world.renderer->StopScreenShake(forever);
    clock.AdvanceMs(100);
    EXPECT_EQ(offset(), 0.0f);
    EXPECT_EQ(world.renderer->ShakeCount(), 0u);
}

TEST(Renderer, HighlightColoursComeFromTheRenderersExemplar) {
    RenderWorld world;
    cJNAutoRefCount<cKWPersistResourceManager> rm(new cKWPersistResourceManager);
    QP::spRM = rm.get();
    cJNAutoRefCount<cVXResExemplar> exemplar(new cVXResExemplar);
    exemplar->SetKey(cKWPersistResourceKey(0x6534284A, 0x690F693F, 0x4A639EF2));
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), 0xEA639FB1 + 2,
                                      std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f});
    // Three values are not a colour: that highlight keeps its own.
    cVXPropertyHelp::SetPropertyValue(exemplar->AsIVXPropertyHolder(), 0xEA639FB1 + 3,
                                      std::vector<float>{1.0f, 1.0f, 1.0f});
    cIKWPersistResource* resource = nullptr;
    ASSERT_TRUE(exemplar->QueryInterface(kIKWPersistResourceIID, reinterpret_cast<void**>(&resource)));
    ASSERT_TRUE(rm->RegisterResource(resource));
    resource->Release();

    VX9DrawContext* dc = world.renderer->GetDrawContext();
    const cY3DVector4 before3 = dc->GetHighlightColor(3);
    world.renderer->ReadProperties();
    EXPECT_FLOAT_EQ(dc->GetHighlightColor(2).y, 0.5f);
    EXPECT_FLOAT_EQ(dc->GetHighlightColor(2).z, 0.75f);
    EXPECT_FLOAT_EQ(dc->GetHighlightColor(3).x, before3.x);
    EXPECT_FLOAT_EQ(dc->GetHighlightColor(3).w, before3.w);
    QP::spRM = nullptr;
}

TEST(Renderer, SpritesFaceItsCameraAndArePickedByTheNearestTriangle) {
    RenderWorld world;
    VX9DrawContext* dc = world.renderer->GetDrawContext();
    ASSERT_NE(dc, nullptr);
    cY3DSpriteView view;
    EXPECT_FALSE(world.renderer->GetSpriteView(nullptr, view));
    ASSERT_TRUE(world.renderer->GetSpriteView(dc, view));
    EXPECT_EQ(view.zoom, dc->zoom);
    EXPECT_EQ(view.rotation, dc->rotation);
    EXPECT_FLOAT_EQ(view.unitsPerPixel, world.control->GetUnitsPerPixel());
    const cY3DVector3 towards = world.camera->LocalXform().GetRotation().GetColumn(2);
    EXPECT_FLOAT_EQ(view.cameraRotation.GetColumn(2).y, towards.y);

    // Straight down from 10 units up: the ground triangle is hit at 10, one below it no more, one
    // above it nearer.
    cVX9PickContext pick;
    pick.origin = cY3DVector3(0, 10, 0);
    pick.direction = cY3DVector3(0, -1, 0);
    auto at = [](float y) {
        return std::array<cY3DVector3, 3>{cY3DVector3(-1, y, -1), cY3DVector3(1, y, -1), cY3DVector3(0, y, 1)};
    };
    auto t = at(0);
    EXPECT_TRUE(world.renderer->TrianglePick(&pick, t[0], t[1], t[2]));
    EXPECT_FLOAT_EQ(pick.nearest, 10.0f);
    t = at(-5);
    EXPECT_FALSE(world.renderer->TrianglePick(&pick, t[0], t[1], t[2]));
    t = at(5);
    EXPECT_TRUE(world.renderer->TrianglePick(&pick, t[0], t[1], t[2]));
    EXPECT_FLOAT_EQ(pick.nearest, 5.0f);
    EXPECT_FALSE(world.renderer->TrianglePick(&pick, cY3DVector3(5, 0, 5), cY3DVector3(6, 0, 5),
                                              cY3DVector3(5, 0, 6)));
}

TEST(Renderer, ARendererStartedAfterTheCityTakesItsTerrainAtOnce) {
    struct Ground final : public cILNDTerrain {
        using cILNDTerrain::GetAltitude;
        using cILNDTerrain::GetWaterLevel;
        float GetAltitude(float, float) const override { return 0.0f; }
        float GetWaterLevel(float, float) const override { return 0.0f; }
        bool QueryInterface(uint32, void**) override { return false; }
        uint32 AddRef() override { return 1; }
        uint32 Release() override { return 1; }
    } ground;
    QP::spTerrain = &ground;
    {
        RenderWorld world;
        EXPECT_EQ(world.renderer->GetDrawContext()->terrain, &ground) << "no city message came, none is needed";
        EXPECT_EQ(world.renderer->GetDrawContext()->terrainView, nullptr) << "this terrain has no view";
        world.renderer->Draw();
    }
    QP::spTerrain = nullptr;
}

namespace {

// A terrain that makes its view some time after the renderer took it, and that view: flat ground
// at height 10 over the whole city.
class LateTerrainView final : public cVX9ViewObject3D, public cILNDTerrainView {
public:
    bool QueryInterface(uint32 iid, void** out) override {
        return cVX9ViewObject3D::QueryInterface(iid, out);
    }
    uint32 AddRef() override { return cVX9ViewObject3D::AddRef(); }
    uint32 Release() override { return cVX9ViewObject3D::Release(); }
    cILNDOverlayManager* GetOverlayManager(tOverlayManagerType) const override { return nullptr; }
    using cILNDTerrainView::Pick;
    bool Pick(const cY3DVector3& o, const cY3DVector3& d, VX9DrawContext*, float* point) override {
        if (d.y >= 0.0f || o.y <= 10.0f)
            return false;
        const float t = (10.0f - o.y) / d.y;
        point[0] = o.x + t * d.x;
        point[1] = 10.0f;
        point[2] = o.z + t * d.z;
        return point[0] >= 0 && point[2] >= 0 && point[0] <= 4096 && point[2] <= 4096;
    }
};

class LateTerrain final : public cILNDTerrain, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool IsInitialized() const override { return true; }
    int32 CellCountX() const override { return 256; }
    int32 CellCountZ() const override { return 256; }
    float GetAltitude(float, float) const override { return 10.0f; }
    float GetWaterLevel(float, float) const override { return 0.0f; }
    bool GetAltitudeAtVertex(int32, int32, float& out) const override {
        out = 10.0f;
        return true;
    }
    cILNDTerrainView* GetView() const override { return view; }
    cILNDTerrainView* view = nullptr;
};

class MovedViewCounter final : public cIKWMessageTarget2, public cJNRefCount {
public:
    bool QueryInterface(uint32, void**) override { return false; }
    uint32 AddRef() override { return cJNRefCount::AddRef(); }
    uint32 Release() override { return cJNRefCount::Release(); }
    bool DoMessage(cIKWMessage2*) override {
        ++count;
        return true;
    }
    int count = 0;
};

} // namespace

// The view the model maker loads for is where the renderer measures the visible ground. When the
// terrain's view comes after the city was set up, the first measure (without ground) was wrong: the
// renderer measures again and says so as the camera does when the view moves, once.
TEST(Renderer, ATerrainViewThatComesLateIsAnnouncedAsTheViewMovingInPlace) {
    cJNAutoRefCount<LateTerrain> terrain(new LateTerrain);
    cJNAutoRefCount<LateTerrainView> view(new LateTerrainView);
    QP::spTerrain = terrain.get();
    {
        RenderWorld world;
        cJNAutoRefCount<MovedViewCounter> moved(new MovedViewCounter);
        world.server->AddNotification(moved.get(), kVX9MsgViewTargetMoved);
        const VX9ViewUtilities& u = *world.renderer->GetViewUtilities();
        world.renderer->Draw();
        EXPECT_EQ(moved->count, 0) << "no view yet: nothing to say";
        EXPECT_NE(u.visibleCentre.y, 10.0f) << "without the view, the ground is not measured";

        terrain->view = view.get();
        world.renderer->Draw();
        EXPECT_EQ(world.renderer->GetDrawContext()->terrainView, static_cast<cIVX9ViewObject3D*>(view.get()));
        EXPECT_EQ(moved->count, 1);
        EXPECT_FLOAT_EQ(u.visibleCentre.y, 10.0f);
        EXPECT_NEAR(u.visibleCentre.x, 2048.0f, 64.0f);
        EXPECT_NEAR(u.visibleCentre.z, 2048.0f, 64.0f);
        int32 dx = 0, dy = 0;
        world.renderer->GetPendingTranslation(dx, dy);
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
        world.renderer->Draw();
        EXPECT_EQ(moved->count, 1) << "said once";
        world.server->RemoveNotification(moved.get(), kVX9MsgViewTargetMoved);
    }
    QP::spTerrain = nullptr;
}

namespace {

// The strips a frame redrew under a clip: the driver viewports (x, width) set to a part of the view.
std::vector<std::pair<int32, int32>> ClippedStrips(const rendertest::RegionDriver& driver) {
    std::vector<std::pair<int32, int32>> strips;
    for (const std::string& call : driver.calls) {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(call.c_str(), "SetViewport(%d,%d,%d,%d)", &x, &y, &w, &h) == 4)
            strips.push_back({x, w});
    }
    return strips;
}

} // namespace

// With the clean-up switched on, after a scroll the copied picture is redrawn from scratch, in
// strips of 64 pixels one a frame, once the view has rested for ten seconds (on the platform's
// clock, which the test moves), and not before.
TEST(Renderer, TheViewIsCleanedUpInStripsTenSecondsAfterAScroll) {
    FakeMonotonicClock clock;
    RenderWorld world;
    world.properties->SetBoolValue(kRPUseViewCleanup, true);
    auto building = world.Box(2048, 2048, 32, 40, kStaticBuilding);
    world.renderer->InsertModel(building.get());
    world.renderer->Draw();
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * 40.0f));
    int32 dx = 0, dy = 0;
    world.renderer->GetPendingTranslation(dx, dy);
    ASSERT_NE(dx, 0);
    ASSERT_TRUE(world.renderer->Draw()); // the copy and the exposed strip
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    // What is cleaned is the copied part of the picture, not the strip drawn new.
    const int32 W = RenderWorld::kWidth;
    const int32 keptLeft = std::max(-dx, 0), keptRight = W - std::max(dx, 0);

    auto frame = [&world] {
        world.driver->Forget();
        EXPECT_TRUE(world.renderer->Draw());
        return ClippedStrips(*world.driver);
    };
    EXPECT_TRUE(frame().empty()) << "the first frame after the scroll starts the wait";
    clock.AdvanceMs(9999);
    EXPECT_TRUE(frame().empty());
    clock.AdvanceMs(1);
    EXPECT_TRUE(frame().empty()) << "ten seconds exactly is not yet past the wait";

    clock.AdvanceMs(1);
    std::vector<std::pair<int32, int32>> strips;
    for (int i = 0; i < 10; ++i) {
        const auto drawn = frame();
        ASSERT_LE(drawn.size(), 1u) << "one strip a frame";
        if (drawn.empty())
            break;
        strips.push_back(drawn.front());
    }
    // Side by side from the kept part's left, 64 wide, up to its right; then the clean-up is done.
    ASSERT_FALSE(strips.empty());
    EXPECT_EQ(strips.front().first, keptLeft);
    for (size_t i = 0; i < strips.size(); ++i) {
        EXPECT_EQ(strips[i].second, std::min(64, keptRight - strips[i].first)) << i;
        if (i > 0)
            EXPECT_EQ(strips[i].first, strips[i - 1].first + 64) << i;
    }
    EXPECT_EQ(strips.back().first + strips.back().second, keptRight);
    EXPECT_TRUE(world.renderer->IsBackingStoreValid());
    clock.AdvanceMs(60000);
    EXPECT_TRUE(frame().empty()) << "nothing left to clean";

    // A second scroll waits its own ten seconds again.
    ASSERT_TRUE(world.control->SetViewTargetPosition(world.control->GetViewTargetPosition() +
                                                     world.control->GetRight() * 40.0f));
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_TRUE(frame().empty());
    clock.AdvanceMs(5000);
    EXPECT_TRUE(frame().empty());
    clock.AdvanceMs(5001);
    EXPECT_EQ(frame().size(), 1u);

    // Switched off (its default), a pending clean-up waits.
    world.properties->SetBoolValue(kRPUseViewCleanup, false);
    clock.AdvanceMs(60000);
    EXPECT_TRUE(frame().empty());
}
