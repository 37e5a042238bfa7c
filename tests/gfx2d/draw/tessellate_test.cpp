#include <gtest/gtest.h>

#include "gfx2d/draw/recording_engine.h"

namespace {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;

// An engine that breaks everything up but draws triangles itself, as the hardware engines do.
class Tessellate : public DrawWorld {
protected:
    Tessellate() : e(Attach()) {
        e.defaultAnswer = cIKWDrawContextEngine::kTessellate;
        e.answers[Op::kFillTri] = cIKWDrawContextEngine::kDrawn;
        e.Forget();
    }
    std::vector<RecordedOp> Of(Op op) const {
        std::vector<RecordedOp> out;
        for (const RecordedOp& r : e.ops)
            if (r.op == op)
                out.push_back(r);
        return out;
    }
    RecordingEngine& e;
};

TEST_F(Tessellate, PointsBecomeUnitQuadsAndQuadsTwoTriangles) {
    context->Point(10, 10);
    const auto quads = Of(Op::kFillQuad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].points, (std::vector<float>{10, 10, 11, 10, 11, 11, 10, 11}));
    const auto tris = Of(Op::kFillTri);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].points, (std::vector<float>{10, 10, 11, 10, 11, 11, 10, 10, 11, 11, 10, 11}));
}

TEST_F(Tessellate, LinesBecomeQuadsHalfAPixelPastTheirEnds) {
    context->SetLineThickness(2.0f);
    e.Forget();
    const float flat[4] = {1, 1, 5, 2}, steepUp[4] = {3, 9, 4, 1};
    context->Draw(Op::kDrawLine, flat, 2);
    context->Draw(Op::kDrawLine, steepUp, 2);
    const auto quads = Of(Op::kFillQuad);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].points, (std::vector<float>{0.5f, 0, 0.5f, 2, 5.5f, 3, 5.5f, 1}));
    EXPECT_EQ(quads[1].points, (std::vector<float>{2, 9.5f, 4, 9.5f, 5, 0.5f, 3, 0.5f}));
    // The flat line drawn the other way gives the same corners in the same turning order.
    e.Forget();
    const float flatBack[4] = {5, 2, 1, 1};
    context->Draw(Op::kDrawLine, flatBack, 2);
    ASSERT_EQ(Of(Op::kFillQuad).size(), 1u);
    EXPECT_EQ(Of(Op::kFillQuad)[0].points, (std::vector<float>{5.5f, 3, 5.5f, 1, 0.5f, 0, 0.5f, 2}));
    // A rectangle becomes its quad, corner by corner from the top left.
    e.Forget();
    context->Fill(cJNRect(2, 3, 7, 9));
    ASSERT_EQ(Of(Op::kFillQuad).size(), 1u);
    EXPECT_EQ(Of(Op::kFillQuad)[0].points, (std::vector<float>{2, 3, 7, 3, 7, 9, 2, 9}));
    // Antialiased: the true perpendicular width, ends not extended.
    context->SetAntialiasing(true);
    e.Forget();
    const float across[4] = {0, 0, 4, 0};
    context->Draw(Op::kDrawLine, across, 2);
    ASSERT_EQ(Of(Op::kFillQuad).size(), 1u);
    EXPECT_EQ(Of(Op::kFillQuad)[0].points, (std::vector<float>{0, -1, 0, 1, 4, 1, 4, -1}));
    // A segment of no length covers nothing: its quad's corners are all at the origin.
    e.Forget();
    const float none[4] = {6, 6, 6, 6};
    context->Draw(Op::kDrawLine, none, 2);
    ASSERT_EQ(Of(Op::kFillQuad).size(), 1u);
    EXPECT_EQ(Of(Op::kFillQuad)[0].points, (std::vector<float>(8, 0.0f)));
}

TEST_F(Tessellate, EllipseOutlinesAreOnePixelRings) {
    const float box[4] = {0, 0, 200, 200}; // radius 100: 40 steps and 4 corner pieces
    context->Draw(Op::kDrawEllipse, box, 2);
    const auto quads = Of(Op::kFillQuad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].points.size(), 44u * 8u);
    // Filled ellipses become one polygon each, which is fanned into triangles for the engine.
    e.Forget();
    const float two[8] = {0, 0, 4, 4, 10, 10, 12, 14};
    context->Draw(Op::kFillEllipse, two, 4);
    const auto polygons = Of(Op::kFillPolygon);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].points.size(), 2u * 4u * 2u); // r = 2: k = 2, 8 corners
    EXPECT_EQ(Of(Op::kFillTri).size(), 6u + 6u);
    EXPECT_FLOAT_EQ(polygons[1].points[polygons[1].points.size() - 2],
                    12.0f); // the last corner, at angle -2pi: cx + rx
}

TEST_F(Tessellate, CurvesAreSixteenLineQuadsAndTrianglesAreNotBrokenUp) {
    const float curve[8] = {0, 0, 4, 8, 8, 8, 12, 0};
    context->Draw(Op::kDrawCubicBezier, curve, 4);
    const auto quads = Of(Op::kFillQuad);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].points.size(), 16u * 8u);
    e.answers[Op::kFillTri] = cIKWDrawContextEngine::kTessellate;
    e.Forget();
    const float tri[6] = {0, 0, 5, 0, 0, 5};
    context->Draw(Op::kFillTri, tri, 3);
    EXPECT_EQ(e.ops.size(), 1u); // asked once; nothing simpler exists
    EXPECT_TRUE(e.spanLists.empty());
}

} // namespace
