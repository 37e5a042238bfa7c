// Models inserted and removed while the renderer is itself walking them: from a model's own draw in
// the dynamic pass and from the occupant filter a pick asks.
#include <gtest/gtest.h>

#include <vector>

#include "occupants/filters/vx9_occupant_filter.h"
#include "occupants/vx9_occupant.h"
#include "render/interfaces/vx9_view_object_interface.h"
#include "render/renderer/render_world.h"

using rendertest::BoxModel;
using rendertest::kDynamicModel;
using rendertest::RenderWorld;

namespace {

class Owner final : public cVX9Occupant {};

// A filter that runs `onAsk` the first time it is asked, then lets every occupant through.
class CallbackFilter final : public cVX9OccupantFilter {
public:
    bool IsOccupantIncluded(cIVX9Occupant* occupant) override {
        ++asks;
        if (onAsk) {
            firstAsked = occupant;
            auto hook = std::move(onAsk);
            hook();
        }
        return true;
    }
    std::function<void()> onAsk;
    cIVX9Occupant* firstAsked = nullptr;
    int asks = 0;
};

// A view object that runs `onUpdate` the first time it draws.
class HookViewObject final : public cVX9ViewObject3D {
public:
    bool Update(VX9DrawContext*) override {
        if (onUpdate) {
            auto hook = std::move(onUpdate);
            hook();
        }
        return true;
    }
    std::function<void()> onUpdate;
};

} // namespace

// The first model the filter is asked about makes it remove models under the point, or pick again:
// what was removed is neither tested nor returned, and nothing already let go is touched.
TEST(RendererMidFrame, AFilterThatRemovesModelsOrPicksAgainWhileAsked) {
    enum Action { kRemoveAll, kRemoveOthers, kPickAgain };
    for (Action action : {kRemoveAll, kRemoveOthers, kPickAgain}) {
        RenderWorld world;
        std::vector<cJNAutoRefCount<Owner>> owners;
        std::vector<cJNAutoRefCount<BoxModel>> boxes;
        for (int i = 0; i < 4; ++i) {
            owners.emplace_back(new Owner);
            boxes.push_back(world.Box(2048, 2048, 32 + 8.0f * i, 40, kDynamicModel));
            boxes.back()->owner = static_cast<cIVX9Occupant*>(owners.back().get());
            boxes.back()->pickDistance = 100.0f - 10.0f * i;
            ASSERT_TRUE(world.renderer->InsertModel(boxes.back().get()));
        }
        CallbackFilter filter;
        filter.AddRef();
        cIY3DModelInstance* nested = nullptr;
        bool nestedFound = false;
        filter.onAsk = [&] {
            if (action == kPickAgain) {
                nestedFound = world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, &filter, nested);
                return;
            }
            for (auto& box : boxes)
                if (action == kRemoveAll || box->owner != static_cast<cIKWUnknown*>(filter.firstAsked))
                    world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(box.get()));
        };
        cIY3DModelInstance* picked = nullptr;
        const bool found = world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, &filter, picked);
        int inserted = 0;
        for (auto& box : boxes)
            inserted += world.renderer->IsModelInserted(static_cast<cIY3DModelInstance*>(box.get())) ? 1 : 0;
        switch (action) {
        case kRemoveAll:
            EXPECT_EQ(inserted, 0);
            EXPECT_FALSE(found);
            EXPECT_EQ(picked, nullptr);
            for (auto& box : boxes)
                EXPECT_EQ(box->picks, 0);
            break;
        case kRemoveOthers:
            // Only the one asked first is left, and tested, and found.
            EXPECT_EQ(inserted, 1);
            ASSERT_TRUE(found);
            for (auto& box : boxes) {
                const bool asked = box->owner == static_cast<cIKWUnknown*>(filter.firstAsked);
                EXPECT_EQ(box->picks, asked ? 1 : 0);
                if (asked)
                    EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(box.get()));
            }
            break;
        case kPickAgain:
            EXPECT_EQ(inserted, 4);
            ASSERT_TRUE(nestedFound);
            ASSERT_TRUE(found);
            // Both picks find the nearest: the last box (distance 70).
            EXPECT_EQ(nested, static_cast<cIY3DModelInstance*>(boxes.back().get()));
            EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(boxes.back().get()));
            nested->Release();
            break;
        }
        if (picked != nullptr)
            picked->Release();
        // The pick marks are all cleared on the models still filed.
        for (auto& box : boxes)
            if (auto* element = static_cast<VX93DGridElement*>(box->GetCustomData()))
                EXPECT_EQ(element->flags & kVX9ElementPickMark, 0) << action;
        for (auto& box : boxes)
            world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(box.get()));
    }
}

// The first dynamic model drawn removes every other one (two of them highlighted) and inserts a new
// one: the removed ones are not drawn, in the pass nor in the highlight pass, and the next frame
// draws the two that are left.
TEST(RendererMidFrame, ADynamicModelsDrawRemovesAndInsertsModels) {
    RenderWorld world;
    std::vector<cJNAutoRefCount<BoxModel>> boxes;
    for (int i = 0; i < 4; ++i) {
        // Spread over a few quadrants, one of them larger than a quadrant.
        boxes.push_back(world.Box(2000.0f + 30.0f * i, 2048, i == 0 ? 100.0f : 16.0f, 40, kDynamicModel));
        if (i % 2 == 1) {
            VX9DrawAttributes lit;
            lit.highlight = 1;
            boxes.back()->SetDrawAttributes(lit);
        }
    }
    std::vector<BoxModel*> raw;
    for (auto& box : boxes) {
        ASSERT_TRUE(world.renderer->InsertModel(box.get()));
        raw.push_back(box.get());
    }
    auto added = world.Box(2048, 2000, 16, 40, kDynamicModel);
    BoxModel* first = nullptr;
    for (BoxModel* box : raw)
        box->onDraw = [&, box] {
            if (first != nullptr)
                return;
            first = box;
            for (BoxModel* other : raw)
                if (other != box)
                    world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(other));
            world.renderer->InsertModel(added.get());
        };
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_NE(first, nullptr);
    for (BoxModel* box : raw)
        if (box != first) {
            EXPECT_EQ(box->draws, 0);
            EXPECT_FALSE(world.renderer->IsModelInserted(static_cast<cIY3DModelInstance*>(box)));
        }
    const int firstDraws = first->draws;
    const int addedDraws = added->draws;
    ASSERT_TRUE(world.renderer->Draw());
    EXPECT_GT(first->draws, firstDraws);
    EXPECT_GT(added->draws, addedDraws);
    for (BoxModel* box : raw)
        box->onDraw = nullptr;
    world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(first));
    world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(added.get()));
}

// A view object moves the view and then asks for a frame while one is being drawn (at the dynamic
// stages, after the kept picture was restored): the nested frame is refused and leaves the scroll
// for the next frame, which copies the kept picture to its new place.
TEST(RendererMidFrame, AFrameAskedForWhileOneIsDrawnKeepsAScrollMadeMeanwhile) {
    RenderWorld world;
    auto building = world.Box(2048, 2048, 32, 40, rendertest::kStaticBuilding);
    world.renderer->InsertModel(building.get());
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_TRUE(world.renderer->IsBackingStoreValid());
    cJNAutoRefCount<HookViewObject> mover(new HookViewObject);
    ASSERT_TRUE(world.renderer->AddViewObject(mover.get(), 5, 0));
    bool nested = true;
    int32 dx = 0, dy = 0;
    mover->onUpdate = [&] {
        const cY3DVector3 target = world.control->GetViewTargetPosition();
        world.control->SetViewTargetPosition(target + world.control->GetRight() * 40.0f);
        world.renderer->GetPendingTranslation(dx, dy);
        nested = world.renderer->Draw();
    };
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_NE(dx, 0);
    EXPECT_FALSE(nested);
    int32 leftX = 0, leftY = 0;
    world.renderer->GetPendingTranslation(leftX, leftY);
    EXPECT_EQ(leftX, dx);
    EXPECT_EQ(leftY, dy);
    world.driver->Forget();
    ASSERT_TRUE(world.renderer->Draw());
    // The kept picture is drawn shifted, not restored where it was.
    const int32 W = RenderWorld::kWidth, H = RenderWorld::kHeight;
    const std::string unshifted = "DrawRegion(1,0,0," + std::to_string(W) + "," + std::to_string(H) + ",0,0)";
    EXPECT_EQ(world.driver->Count(unshifted), 0u) << world.driver->Text();
    EXPECT_EQ(world.driver->Count("DrawRegion(1,"), 1u) << world.driver->Text();
    world.renderer->RemoveViewObject(mover.get());
}

// A building that stops being static (made translucent) while its change cannot become a dirty
// rectangle (the backing store switched off, or a whole redraw pending) is drawn from then on by the
// dynamic pass, although that pass had stopped visiting its quadrants, which held only static
// models.
TEST(RendererMidFrame, ABuildingThatStopsBeingStaticIsDrawnWhateverTheStoreIsDoing) {
    enum Case { kStoreOff, kWholeRedrawPending };
    for (Case c : {kStoreOff, kWholeRedrawPending}) {
        RenderWorld world;
        if (c == kStoreOff)
            world.renderer->SetBackingStoreEnabled(false);
        auto building = world.Box(2048, 2048, 32, 40, rendertest::kStaticBuilding);
        ASSERT_TRUE(world.renderer->InsertModel(building.get()));
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(world.renderer->Draw());
        auto* element = static_cast<VX93DGridElement*>(building->GetCustomData());
        ASSERT_NE(element, nullptr);
        ASSERT_NE(element->flags & kVX9ElementStatic, 0) << c;
        if (c == kWholeRedrawPending)
            world.renderer->ForceFullRedraw();
        VX9DrawAttributes translucent;
        translucent.flags = VX9DrawAttributes::kTranslucent;
        building->SetDrawAttributes(translucent);
        ASSERT_TRUE(world.renderer->ChangeModel(static_cast<cIY3DModelInstance*>(building.get()), 5));
        ASSERT_TRUE(world.renderer->Draw());
        EXPECT_EQ(element->flags & kVX9ElementStatic, 0) << c;
        for (int frame = 0; frame < 2; ++frame) {
            const int before = building->draws;
            ASSERT_TRUE(world.renderer->Draw());
            EXPECT_EQ(building->draws, before + 1) << c << " frame " << frame;
        }
        world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(building.get()));
    }
}

// A model that picks while it is drawn in the dynamic pass: the pick finds the models under the
// point, and the highlighted models of the frame are still drawn highlighted once each.
TEST(RendererMidFrame, APickFromAModelsDrawLeavesTheFramesHighlightsAlone) {
    RenderWorld world;
    std::vector<cJNAutoRefCount<BoxModel>> boxes;
    VX9DrawAttributes lit;
    lit.highlight = 1;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(world.Box(2048, 2048, 32 + 8.0f * i, 40, kDynamicModel));
        boxes.back()->SetDrawAttributes(lit);
        boxes.back()->pickDistance = 50.0f + i;
        ASSERT_TRUE(world.renderer->InsertModel(boxes.back().get()));
    }
    cIY3DModelInstance* picked = nullptr;
    bool found = false, asked = false;
    for (auto& box : boxes)
        box->onDraw = [&] {
            if (asked)
                return;
            asked = true;
            found = world.renderer->Pick(RenderWorld::kWidth / 2, RenderWorld::kHeight / 2, nullptr, picked);
        };
    ASSERT_TRUE(world.renderer->Draw());
    ASSERT_TRUE(found);
    EXPECT_EQ(picked, static_cast<cIY3DModelInstance*>(boxes[0].get()));
    picked->Release();
    for (auto& box : boxes) {
        EXPECT_EQ(box->highlightDraws, 1);
        box->onDraw = nullptr;
        world.renderer->RemoveModel(static_cast<cIY3DModelInstance*>(box.get()));
    }
}
