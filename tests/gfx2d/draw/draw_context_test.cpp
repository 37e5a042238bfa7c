#include <gtest/gtest.h>

#include "gfx2d/draw/recording_engine.h"

namespace {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;

class DrawContext : public DrawWorld {};

TEST_F(DrawContext, SetTargetMakesAnEngineAndHandsItTheState) {
    context->SetColor(2, 0xFF102030);
    context->SetLineThickness(2.4f);
    RecordingEngine& e = Attach();
    EXPECT_TRUE(context->IsTargetAttached());
    EXPECT_EQ(context->GetEngine(), &e);
    EXPECT_EQ(e.colorTable[2], 0xFF102030u);
    EXPECT_EQ(context->GetCanvasArea(), cJNRect(0, 0, 16, 16));
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 16, 16));
    EXPECT_EQ(e.calls,
              (std::vector<std::string>{"alpha 0", "modulate off", "antialias off", "thickness 2.400000"}));
    // A new target shuts the old engine down; the same target changes nothing.
    context->SetTarget(target);
    EXPECT_EQ(factory->asked, 1);
    cJNAutoRefCount<cKWBuffer> other(new cKWBuffer);
    other->Init(8, 8, MakeColorType(5));
    context->SetTarget(other);
    EXPECT_EQ(factory->asked, 2);
    EXPECT_EQ(context->GetCanvasArea(), cJNRect(0, 0, 8, 8));
}

TEST_F(DrawContext, WithoutAUsableEngineNothingIsDrawn) {
    factory->engineInit = false; // the engine cannot take the target: it is dropped
    Attach();
    EXPECT_EQ(context->GetEngine(), nullptr);
    context->Fill(cJNRect(0, 0, 4, 4));
    context->SetColor(7, 0xFFFFFFFF); // an index past the table is ignored
    context->SetTarget(nullptr);
    EXPECT_FALSE(context->IsTargetAttached());
    context->Line(0, 0, 5, 5);
    cKWBufferSurfaceDesc surface;
    EXPECT_FALSE(context->Lock(surface, true));
}

TEST_F(DrawContext, ClipsAndOriginsFollowTheirRules) {
    RecordingEngine& e = Attach();
    context->PushTransform();
    context->OffsetAbsolute(cJNPoint(3, 4));
    context->Clip(cJNRect(0, 0, 5, 5)); // moved by the origin
    EXPECT_EQ(context->GetClipRect(), cJNRect(3, 4, 8, 9));
    context->Clip(cJNRect(5, 0, 9, 3)); // only touches: empty
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 0, 0));
    EXPECT_EQ(e.clips.back(), cJNRect(0, 0, 0, 0));
    context->Fill(cJNRect(0, 0, 16, 16));
    EXPECT_TRUE(e.spanLists.empty());
    context->PopTransform();
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 16, 16));
    EXPECT_EQ(context->GetOrigin(), cJNPoint(0, 0));
    context->PopTransform(); // an empty stack is left alone
    EXPECT_EQ(context->GetTransformStackDepth(), 0u);

    // Points move by the origin; ClipAbsolute and Clear do not.
    e.Forget();
    e.defaultAnswer = 99; // refuse: only record
    const float p[2] = {1.0f, 1.0f};
    context->Offset(cJNPoint(10, -3));
    context->Draw(Op::kDrawPoint, p, 1);
    ASSERT_EQ(e.ops.size(), 1u);
    EXPECT_EQ(e.ops[0].points, (std::vector<float>{11.0f, -2.0f}));
    context->ClipAbsolute(cJNRect(2, 2, 6, 6)); // no origin
    EXPECT_EQ(context->GetClipRect(), cJNRect(2, 2, 6, 6));
    context->ClipReset();
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 16, 16));
}

TEST_F(DrawContext, StateSettersPassChangesOnlyAndPopStateGoesThroughThem) {
    RecordingEngine& e = Attach();
    e.Forget();
    context->SetLineThickness(-2.0f);
    EXPECT_EQ(context->GetState().lineThickness, 0.0f);
    EXPECT_EQ(context->GetState().lineWidth, 1);
    context->SetLineThickness(2.4f);
    EXPECT_EQ(context->GetState().lineWidth, 2);
    context->SetLineThickness(2.5f);
    EXPECT_EQ(context->GetState().lineWidth, 3);
    context->SetLineThickness(2.5f); // unchanged: not passed on
    context->PushState();
    context->SetAntialiasing(true);
    context->SetAlphaBlend(128);
    context->SetAlphaBlend(128);
    context->PopState();
    EXPECT_EQ(e.calls,
              (std::vector<std::string>{"thickness 0.000000", "thickness 2.400000", "thickness 2.500000",
                                        "antialias on", "alpha 128", "antialias off", "alpha 0"}));
    EXPECT_FALSE(context->GetState().antialiasing);
}

TEST_F(DrawContext, BltPlacesTheSourceRectangleOnTheDestination) {
    RecordingEngine& e = Attach();
    cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
    image->Init(40, 40, MakeColorType(9));
    e.Forget();
    context->Blt(image, cJNRect(20, 20, 30, 30), cJNRect(0, 0, 40, 40));
    // The image at (-80, -80) scaled by 4: source pixel (20, 20) covers (0, 0) to (4, 4).
    ASSERT_FALSE(e.ops.empty());
    EXPECT_EQ(e.ops[0].op, Op::kFillRect);
    EXPECT_EQ(e.ops[0].points, (std::vector<float>{0, 0, 40, 40}));
    EXPECT_FALSE(context->HasBltSource()); // cleared afterwards
    // While the image was set, the engine clip was the clip narrowed to the placed image.
    bool narrowed = false;
    for (const cJNRect& c : e.clips)
        narrowed |= c == cJNRect(0, 0, 0, 0) || c.right < 16;
    EXPECT_TRUE(narrowed);
    e.Forget();
    context->Blt(image, cJNRect(5, 5, 5, 9), cJNRect(0, 0, 4, 4)); // empty source: nothing at all
    context->BltTiled(image, cJNRect(0, 0, 4, 4), cJNRect(3, 3, 3, 9), 0, 0);
    EXPECT_TRUE(e.ops.empty());
    EXPECT_TRUE(e.clips.empty());
}

TEST_F(DrawContext, SuspendFlushesEveryTimeAndResumeOnlyAtTheLastOne) {
    RecordingEngine& e = Attach();
    context->Suspend();
    context->Suspend();
    EXPECT_EQ(e.suspends, 2);
    context->Resume();
    EXPECT_EQ(e.resumes, 0);
    EXPECT_TRUE(context->IsSuspended());
    context->Resume();
    context->Resume(); // not below zero
    EXPECT_EQ(e.resumes, 1);
    EXPECT_FALSE(context->IsSuspended());
}

} // namespace
