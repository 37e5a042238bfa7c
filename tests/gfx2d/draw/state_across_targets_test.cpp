// A draw context's transform stack outlives a change of target and may be left unbalanced by its
// callers; whatever it restores, drawing keeps to the target now attached.
#include <gtest/gtest.h>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"
#include "ground/auto_ref_count.h"

namespace {

using Held = cJNAutoRefCount<cKWBuffer>;

class StateAcrossTargets : public gfx2dtest::SoftwareDrawWorld {
protected:
    static Held Make(uint32 w, uint32 h) {
        Held b(new cKWBuffer);
        EXPECT_TRUE(b->Init(w, h, MakeColorType(9)));
        b->Fill(0, nullptr);
        return b;
    }
    static int32 Painted(cKWBuffer* b) {
        cJNRect area;
        b->GetBufferArea(area);
        int32 n = 0;
        for (int32 y = 0; y < area.bottom; ++y)
            for (int32 x = 0; x < area.right; ++x)
                n += b->GetPixel(x, y) != 0;
        return n;
    }
    void DrawEverything() {
        context->SetColor(0xFF00FF00u);
        context->Clear();
        context->Fill(cJNRect(-50, -50, 200, 200));
        context->FillEllipse(-10, -10, 150, 150);
        context->Line(-20, -20, 180, 120);
        context->Point(5, 5);
    }
};

TEST_F(StateAcrossTargets, AClipPushedOnALargerTargetIsCutToTheSmallerOneWhenPopped) {
    Held large = Make(128, 96), small = Make(6, 5);
    context->SetTarget(large);
    context->PushTransform();
    context->Offset(cJNPoint(40, 30));
    context->PushTransform(); // twice: the second pop restores an origin
    context->SetTarget(small);
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 6, 5));
    EXPECT_EQ(context->GetTransformStackDepth(), 2u);
    context->PopTransform();
    context->PopTransform();
    EXPECT_EQ(context->GetOrigin(), cJNPoint(0, 0));
    DrawEverything();
    EXPECT_EQ(Painted(small), 30) << "the whole small target and nothing past it";
    context->ClipReset();
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 6, 5));
    // Popped further than pushed, then drawn again.
    context->PopTransform();
    context->PopState();
    EXPECT_EQ(context->GetClipRect(), cJNRect(0, 0, 6, 5));
    DrawEverything();
    EXPECT_EQ(Painted(small), 30);
    context->SetTarget(nullptr);
}

} // namespace
