// Drawing calls handed no points: a count of 0 or below zero, with a list or with none. Nothing is
// drawn, and the context draws on as before afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"

namespace drawcounts {

using namespace gfx2dtest;

constexpr uint32 kBackground = 0xFF000000u, kInk = 0xFFFFFFFFu;

int32 Inked(cKWBuffer* b) {
    int32 n = 0;
    for (int32 y = 0; y < int32(b->Height()); ++y)
        for (int32 x = 0; x < int32(b->Width()); ++x)
            n += b->GetPixel(x, y) != kBackground;
    return n;
}

class DrawCounts : public SoftwareDrawWorld {};

TEST_F(DrawCounts, NoPointsOrACountBelowZeroDrawNothing) {
    cJNAutoRefCount<cKWBuffer> target(new cKWBuffer);
    ASSERT_TRUE(target->Init(32, 24, MakeColorType(9)));
    target->Fill(kBackground, nullptr);
    context->SetTarget(target);
    context->SetColor(kInk);
    // Points that would cover the whole target, were any of them read.
    const std::vector<float> points{-10, -10, 40, -10, 40, 30, -10, 30, -10, -10, 40, 30, 0, 0, 32, 24};
    for (bool antialias : {false, true}) {
        context->SetAntialiasing(antialias);
        for (uint32 op = cIKWDrawContext::kDrawPoint; op <= cIKWDrawContext::kFillPolygon; ++op) {
            for (int32 count : {0, -1, -4, INT_MIN}) {
                const auto o = cIKWDrawContext::eDrawingOp(op);
                context->Draw(o, points.data(), count);
                context->DrawNoTransform(o, points.data(), count);
                context->Draw(o, nullptr, count);
                context->DrawNoTransform(o, nullptr, count);
                context->Flush();
                ASSERT_EQ(Inked(target), 0) << "op " << op << " count " << count << " aa " << antialias;
            }
        }
    }
    context->Fill(cJNRect(10, 10, 12, 12));
    context->Flush();
    EXPECT_EQ(Inked(target), 4);
}

} // namespace drawcounts
