// Scrolling over the backing store: the scroll type each movement gives, how far a scroll may go
// before the whole view is redrawn, the queued dirty rectangles moving with the picture, the copy
// and the exposed strips of a diagonal scroll, and dirty rectangles that lie partly or wholly off
// the viewport.
#include <gtest/gtest.h>

#include <string>

#include "render/renderer/render_world.h"

using rendertest::kStaticBuilding;
using rendertest::RenderWorld;

namespace {

constexpr int32 W = RenderWorld::kWidth, H = RenderWorld::kHeight;

// A world whose static picture has been drawn and saved once.
struct SavedWorld : RenderWorld {
    SavedWorld() {
        building = Box(2048, 2048, 32, 40, kStaticBuilding);
        renderer->InsertModel(building.get());
        renderer->Draw();
    }
    cJNAutoRefCount<rendertest::BoxModel> building;
};

TEST(ScrollCopies, EachDirectionHasItsScrollType) {
    const struct {
        int32 dx, dy, type;
    } cases[] = {{0, 0, 0},   {-3, 0, 1}, {3, 0, 2},  {0, 3, 4},  {0, -3, 8},
                 {-3, 3, 5}, {3, 3, 6},  {-3, -3, 9}, {3, -3, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(cVX93DRender::GetScrollTypeFromVector(c.dx, c.dy), c.type) << c.dx << "," << c.dy;
}

TEST(ScrollCopies, AScrollJustShortOfSevenEighthsIsCopiedAndTakesTheQueueAlong) {
    // 14/16 of 320 is 280 and of 240 is 210: one pixel less still copies, the limit itself does not.
    const struct {
        int32 dx, dy;
        bool copied;
    } cases[] = {{279, 0, true}, {-279, 0, true}, {0, 209, true},  {0, -209, true},
                 {280, 0, false}, {-280, 0, false}, {0, 210, false}, {0, -210, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        SavedWorld world;
        ASSERT_TRUE(world.renderer->IsBackingStoreValid());
        world.renderer->AddDirtyRectangle(3, cJNRect(100, 50, 140, 90), nullptr, 0);
        ASSERT_EQ(world.renderer->DirtyQueue().Count(), 1u);
        EXPECT_EQ(world.renderer->AttemptTranslatedViewUpdate(c.dx, c.dy), c.copied);
        EXPECT_EQ(world.renderer->IsFullUpdatePending(), !c.copied);
        if (c.copied) {
            ASSERT_EQ(world.renderer->DirtyQueue().Count(), 1u);
            // The picture moves by (-dx, +dy) on the screen; so does what is still to be redrawn.
            EXPECT_EQ(world.renderer->DirtyQueue().Items()[0].rect,
                      cJNRect(100 - c.dx, 50 + c.dy, 140 - c.dx, 90 + c.dy));
            EXPECT_TRUE(world.renderer->IsBackingStoreValid());
        } else {
            EXPECT_TRUE(world.renderer->DirtyQueue().Empty());
            EXPECT_FALSE(world.renderer->IsBackingStoreValid());
        }
    }
}

TEST(ScrollCopies, ADiagonalScrollCopiesTheKeptCornerAndRedrawsTwoStrips) {
    // Down and to the left (type 5): the kept picture goes to (-dx, dy); strip A is the left column,
    // strip B the top row right of it.
    SavedWorld world;
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    world.driver->Forget();
    const int32 dx = -30, dy = 20;
    ASSERT_TRUE(world.renderer->AttemptTranslatedViewUpdate(dx, dy));
    const std::string copy = "DrawRegion(1,0,0," + std::to_string(W + dx) + "," + std::to_string(H - dy) + "," +
                             std::to_string(-dx) + "," + std::to_string(dy) + ")";
    EXPECT_EQ(world.driver->Count(copy), 1u) << world.driver->Text();
    // Each strip is drawn under its own viewport (the driver's origin is at the bottom).
    const std::string stripA = "SetViewport(0,0," + std::to_string(-dx) + "," + std::to_string(H) + ")";
    const std::string stripB = "SetViewport(" + std::to_string(-dx) + "," + std::to_string(H - dy) + "," +
                               std::to_string(W + dx) + "," + std::to_string(dy) + ")";
    EXPECT_EQ(world.driver->Count(stripA), 1u) << world.driver->Text();
    EXPECT_EQ(world.driver->Count(stripB), 1u) << world.driver->Text();
    EXPECT_EQ(world.driver->Count("ReadRegion(1,0,0," + std::to_string(W) + "," + std::to_string(H)), 1u);
}

TEST(ScrollCopies, DirtyRectanglesAreClampedToTheViewportOrDropped) {
    SavedWorld world;
    ASSERT_FALSE(world.renderer->IsFullUpdatePending());
    const struct {
        cJNRect given;
        bool kept;
        cJNRect queued;
    } cases[] = {
        {{-10, -20, 30, 40}, true, {0, 0, 30, 40}},
        {{300, 200, 400, 300}, true, {300, 200, W, H}},
        {{W, 0, W + 50, 50}, false, {}},   // touches the right edge only
        {{-50, 0, 0, 50}, false, {}},      // touches the left edge only
        {{0, H, 50, H + 10}, false, {}},   // below the view
        {{10, -30, 60, 0}, false, {}},     // above the view
    };
    for (const auto& c : cases) {
        world.renderer->ClearDirtyRectangleQueue();
        world.renderer->AddDirtyRectangle(3, c.given, nullptr, 0);
        ASSERT_EQ(world.renderer->DirtyQueue().Count(), c.kept ? 1u : 0u)
            << c.given.left << "," << c.given.top << "," << c.given.right << "," << c.given.bottom;
        if (c.kept)
            EXPECT_EQ(world.renderer->DirtyQueue().Items()[0].rect, c.queued);
    }
    // While the whole view is to be redrawn anyway, nothing is queued.
    world.renderer->ClearDirtyRectangleQueue();
    world.renderer->DoFullViewUpdate(10);
    world.renderer->AddDirtyRectangle(3, cJNRect(10, 10, 50, 50), nullptr, 0);
    EXPECT_TRUE(world.renderer->DirtyQueue().Empty());
}

TEST(ScrollCopies, FogIsOffUntilSwitchedOnAndThenRedrawsTheWholeView) {
    SavedWorld world;
    EXPECT_FALSE(world.renderer->GetViewFogEnabled());
    world.driver->Forget();
    world.renderer->Draw();
    EXPECT_EQ(world.driver->Count("Enable(6)"), 0u) << world.driver->Text();

    world.renderer->SetViewFogEnabled(true);
    EXPECT_TRUE(world.renderer->IsFullUpdatePending());
    world.driver->Forget();
    ASSERT_TRUE(world.renderer->Draw());
    // White fog from 10000 to 15000 world units, on for the 3D stages.
    EXPECT_GE(world.driver->Count("Enable(6)"), 1u) << world.driver->Text();
    EXPECT_GE(world.driver->Count("FogColor(1,1,1)"), 1u);
    EXPECT_GE(world.driver->Count("FogValue(3,10000)"), 1u);
    EXPECT_GE(world.driver->Count("FogValue(4,15000)"), 1u);
    ASSERT_FALSE(world.renderer->IsFullUpdatePending());
    world.renderer->SetViewFogEnabled(true); // no change: no redraw
    EXPECT_FALSE(world.renderer->IsFullUpdatePending());
}

// A full redraw clears colour and depth; with a transparent background (the view drawn over
// something else) only the depth is cleared, so what lies beneath stays. Switching the background
// or the lighting asks for a frame, and the lighting switch redraws the whole view.
TEST(ScrollCopies, ATransparentBackgroundClearsOnlyTheDepth) {
    const std::string both = "Clear(" + std::to_string(kGDClearColor | kGDClearDepth) + ")";
    const std::string depth = "Clear(" + std::to_string(kGDClearDepth) + ")";
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        SavedWorld world;
        world.renderer->EnableTransparentBackground(transparent);
        world.renderer->ForceFullRedraw();
        world.driver->Forget();
        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_EQ(world.driver->Count(both), transparent ? 0u : 1u) << world.driver->Text();
        EXPECT_EQ(world.driver->Count(depth), transparent ? 1u : 0u) << world.driver->Text();
    }
    SavedWorld world;
    ASSERT_FALSE(world.renderer->IsFullUpdatePending());
    world.renderer->SetLightingEnabled(true); // already on: nothing to redraw
    EXPECT_FALSE(world.renderer->IsFullUpdatePending());
    world.renderer->SetLightingEnabled(false);
    EXPECT_TRUE(world.renderer->IsFullUpdatePending());
    EXPECT_FALSE(world.renderer->GetLightingEnabled());
}

} // namespace
