#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "gfx2d/draw/recording_engine.h"
#include "gfx2d/gfx2d_pictures.h"

namespace {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;
using Pixels = std::set<Pixel>;

class Rasterize : public DrawWorld {
protected:
    Rasterize() : e(Attach()) {}

    Pixels Line(float x1, float y1, float x2, float y2) {
        e.Forget();
        const float p[4] = {x1, y1, x2, y2};
        context->Draw(Op::kDrawLine, p, 2);
        return e.Pixels();
    }

    RecordingEngine& e;
};

TEST_F(Rasterize, LinesThroughPixelCentresLeaveTheirEndPixel) {
    Pixels row;
    for (int32 x = 0; x <= 9; ++x)
        row.insert({x, 0});
    EXPECT_EQ(Line(0.5f, 0.5f, 10.5f, 0.5f), row);
    row.insert({10, 0});
    EXPECT_EQ(Line(0.5f, 0.5f, 11.5f, 0.5f), row);
    // Line() adds half a pixel to integer ends.
    e.Forget();
    context->Line(0, 0, 10, 0);
    EXPECT_EQ(e.Pixels().size(), 10u);
    // An end beyond its pixel's centre and outside the diamond: the last pixel is drawn, the
    // first (the same rule) is not.
    EXPECT_EQ(Line(2.9f, 5.9f, 6.9f, 5.9f), (Pixels{{3, 5}, {4, 5}, {5, 5}, {6, 5}}));
    EXPECT_EQ(Line(6.9f, 5.9f, 2.9f, 5.9f), (Pixels{{6, 5}, {5, 5}, {4, 5}, {3, 5}}));
    // Inside the diamond the same ends behave the other way round.
    EXPECT_EQ(Line(2.9f, 5.5f, 6.9f, 5.5f), (Pixels{{2, 5}, {3, 5}, {4, 5}, {5, 5}}));
}

TEST_F(Rasterize, LinesInEveryOctantStepTheNearestCentre) {
    // From the centre of (8, 8) by (6, 2) and its seven mirror images: six pixels, the minor
    // coordinate the nearest row (or column) to the line at each major step: 0, 0, 1, 1, 1, 2.
    const int32 minorAt[6] = {0, 0, 1, 1, 1, 2};
    for (int32 sx : {-1, 1})
        for (int32 sy : {-1, 1})
            for (bool steep : {false, true}) {
                const float dx = float(sx * (steep ? 2 : 6)), dy = float(sy * (steep ? 6 : 2));
                Pixels expected;
                for (int32 k = 0; k < 6; ++k)
                    expected.insert(steep ? Pixel{8 + sx * minorAt[k], 8 + sy * k}
                                          : Pixel{8 + sx * k, 8 + sy * minorAt[k]});
                EXPECT_EQ(Line(8.5f, 8.5f, 8.5f + dx, 8.5f + dy), expected)
                    << sx << "," << sy << "," << steep;
                EXPECT_EQ(e.PixelCounts().size(), 6u);
            }
}

TEST_F(Rasterize, ClippingOnlyRemovesPixelsOutsideTheClip) {
    std::mt19937 random(46);
    std::uniform_real_distribution<float> coord(-6.0f, 22.0f);
    const cJNRect clip(3, 2, 12, 13);
    for (int i = 0; i < 400; ++i) {
        const float x1 = coord(random), y1 = coord(random), x2 = coord(random), y2 = coord(random);
        context->ClipReset();
        const Pixels whole = Line(x1, y1, x2, y2);
        context->ClipAbsolute(clip);
        const Pixels clipped = Line(x1, y1, x2, y2);
        Pixels expected;
        for (const Pixel& p : whole)
            if (p.first >= clip.left && p.first < clip.right && p.second >= clip.top &&
                p.second < clip.bottom)
                expected.insert(p);
        ASSERT_EQ(clipped, expected) << x1 << "," << y1 << " " << x2 << "," << y2;
        for (const auto& [p, n] : e.PixelCounts())
            ASSERT_EQ(n, 1);
    }
    // Unclipped, a line beyond the target's edges is cut to it too.
    context->ClipReset();
    for (const Pixel& p : Line(-20.0f, 3.3f, 40.0f, 9.7f))
        EXPECT_TRUE(p.first >= 0 && p.first < 16 && p.second >= 0 && p.second < 16);
}

TEST_F(Rasterize, JoinedSegmentsDrawTheSharedPixelOnce) {
    e.Forget();
    const float polyline[8] = {0.5f, 0.5f, 5.5f, 2.5f, 5.5f, 2.5f, 10.5f, 0.7f};
    context->Draw(Op::kDrawLine, polyline, 4);
    for (const auto& [p, n] : e.PixelCounts())
        EXPECT_EQ(n, 1) << p.first << "," << p.second;
    EXPECT_EQ(e.PixelCounts().count({5, 2}), 1u);
}

TEST_F(Rasterize, CurvesAreWalkedByForwardDifferences) {
    // Control points evenly spaced on a line: one step, exactly the line.
    const Pixels line = Line(1.5f, 2.5f, 13.5f, 5.5f);
    e.Forget();
    const float straight[8] = {1.5f, 2.5f, 5.5f, 3.5f, 9.5f, 4.5f, 13.5f, 5.5f};
    context->Draw(Op::kDrawCubicBezier, straight, 4);
    EXPECT_EQ(e.Pixels(), line);

    // A real curve: a connected run of pixels, each once, from the start pixel to beside the end.
    cJNAutoRefCount<cKWBuffer> picture(new cKWBuffer);
    picture->Init(16, 16, MakeColorType(5));
    e.paint = picture;
    context->SetColor(0xFFFFFFFF);
    e.Forget();
    const float curve[8] = {1.5f, 14.5f, 1.5f, 1.5f, 14.5f, 1.5f, 14.5f, 14.5f};
    context->Draw(Op::kDrawCubicBezier, curve, 4);
    const auto counts = e.PixelCounts();
    EXPECT_EQ(counts.count({1, 14}), 1u);
    EXPECT_EQ(counts.count({14, 14}), 0u); // the end lies in its pixel's diamond
    for (const auto& [p, n] : counts) {
        EXPECT_EQ(n, 1);
        int neighbours = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                neighbours += (dx || dy) && counts.count({p.first + dx, p.second + dy});
        EXPECT_GE(neighbours, 1);
    }
    const std::string failure = CompareWithExpected(PictureOf(picture), "bezier_16x16.png");
    EXPECT_EQ(failure, "");
}

TEST_F(Rasterize, FillsCoverPixelsWhoseCentresAreInside) {
    e.Forget();
    const float small[4] = {0.4f, 0.4f, 0.6f, 0.6f};
    context->DrawNoTransform(Op::kFillRect, small, 2);
    EXPECT_EQ(e.Pixels(), (Pixels{{0, 0}}));
    e.Forget();
    const float none[4] = {0.6f, 0.6f, 0.9f, 0.9f};
    context->DrawNoTransform(Op::kFillRect, none, 2);
    EXPECT_TRUE(e.spanLists.empty()); // an empty list is not handed over
    e.Forget();
    context->Point(10, 10);
    EXPECT_EQ(e.Pixels(), (Pixels{{10, 10}}));
    e.Forget();
    const float flat[4] = {2, 5, 9, 5};
    context->Draw(Op::kFillEllipse, flat, 2);
    EXPECT_TRUE(e.spanLists.empty());
}

TEST_F(Rasterize, PolygonSpansMatchTheRulesAndSharedEdgesAreDrawnOnce) {
    // A triangle worked out from the rules: corners shifted by half a pixel, first covered row
    // ceil(y - 0.5), each row from ceil(left edge) to ceil(right edge).
    e.Forget();
    const float tri[6] = {2.0f, 1.0f, 10.0f, 9.0f, 2.0f, 9.0f};
    context->Draw(Op::kFillTri, tri, 3);
    ASSERT_EQ(e.spanLists.size(), 1u);
    std::vector<uint32> golden;
    for (uint32 y = 2; y < 9; ++y) // left edge x = 2 (pixels from 2), right edge x = y + 1; row 1 is empty
        golden.insert(golden.end(), {(y << 16) | 2, (y << 16) | (y + 1)});
    EXPECT_EQ(e.spanLists[0], golden);

    // A square as two triangles sharing a diagonal, and a quad list of two quads.
    e.Forget();
    const float halves[12] = {1, 1, 13, 1, 13, 12, 1, 1, 13, 12, 1, 12};
    context->Draw(Op::kFillTri, halves, 6);
    std::map<Pixel, int> expected;
    for (int32 y = 1; y < 12; ++y)
        for (int32 x = 1; x < 13; ++x)
            expected[{x, y}] = 1;
    EXPECT_EQ(e.PixelCounts(), expected);
    e.Forget();
    const float quads[16] = {0, 0, 4, 0, 4, 2, 0, 2, 6, 6, 8, 6, 8, 9, 6, 9};
    context->Draw(Op::kFillQuad, quads, 8);
    EXPECT_EQ(e.Pixels().size(), 8u + 6u);
    e.Forget();
    const float shared[6] = {3.0f, 3.0f, 3.0f, 3.0f, 3.2f, 3.3f}; // one row after rounding
    context->Draw(Op::kFillTri, shared, 3);
    EXPECT_TRUE(e.spanLists.empty());
}

TEST_F(Rasterize, FilledEllipsesMatchTheirGoldenSpans) {
    // Box (0, 0)-(6, 4): rows 0 to 3 about the centre (2.5, 1.5) in pixel-centre terms, half widths
    // 1.5 sqrt(4 - dy^2): spans [ceil(2.5 - w), ceil(2.5 + w)).
    e.Forget();
    const float box[4] = {6, 4, 0, 0}; // corners in either order
    context->Draw(Op::kFillEllipse, box, 2);
    ASSERT_EQ(e.spanLists.size(), 1u);
    const std::vector<uint32> golden = {0u << 16 | 1, 0u << 16 | 5, 1u << 16 | 0, 1u << 16 | 6,
                                        2u << 16 | 0, 2u << 16 | 6, 3u << 16 | 1, 3u << 16 | 5};
    EXPECT_EQ(e.spanLists[0], golden);
    // Clipped on the left: the spans start at the clip.
    context->ClipAbsolute(cJNRect(2, 0, 16, 16));
    e.Forget();
    context->Draw(Op::kFillEllipse, box, 2);
    ASSERT_EQ(e.spanLists.size(), 1u);
    EXPECT_EQ(e.spanLists[0][0], (0u << 16) | 2);
    EXPECT_EQ(e.spanLists[0][2], (1u << 16) | 2);
}

TEST_F(Rasterize, ThickLinesBecomeQuadsOfTheirWidth) {
    context->SetLineThickness(3.0f);
    e.Forget();
    const float p[4] = {0.0f, 1.5f, 10.0f, 1.5f};
    context->Draw(Op::kDrawLine, p, 2);
    // The quad reaches half a pixel past both ends and 1.5 either side, (-0.5, 0) to (10.5, 3):
    // rows 0 to 2, columns 0 to 9 (column -1 is off the target, 10's centre on the edge).
    Pixels expected;
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 10; ++x)
            expected.insert({x, y});
    EXPECT_EQ(e.Pixels(), expected);
}

} // namespace
