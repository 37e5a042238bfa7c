#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/hardware/draw_context_render_to_hardware.h"
#include "ground/auto_ref_count.h"

namespace {

using cVertex = cKWDrawContextRenderToHardware::cVertex;

// The device side written down: each HW call as a text, and the vertices of each draw.
class RecordingHardware : public cKWDrawContextRenderToHardware {
public:
    bool HWInit() override { return initResult; }
    void HWShutdown() override { calls.push_back("shutdown"); }
    void HWUpdateState() override { calls.push_back("state"); }
    void HWSetViewport(const cJNRect& r) override {
        calls.push_back("viewport " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
    void HWSetTransform(const float* m) override {
        calls.push_back("transform");
        matrix.assign(m, m + 16);
    }
    bool HWSetImage(cIKWBuffer* image) override {
        calls.push_back(image ? "image" : "no image");
        return acceptImages;
    }
    void HWGetImageFragments(std::vector<cImageTexture>& t, std::vector<cImageFragment>& f) override {
        t = textures;
        f = fragments;
    }
    void HWSetTexture(uint32 handle, bool stretched, bool tiled) override {
        calls.push_back("texture " + std::to_string(handle) + (stretched ? " stretched" : "") +
                        (tiled ? " tiled" : ""));
    }
    void HWDrawTriangleList(cVertex* v, int32 n) override {
        calls.push_back("triangles " + std::to_string(n));
        draws.emplace_back(v, v + n);
    }
    void HWDrawQuadList(cVertex* v, int32 n) override {
        calls.push_back("quads " + std::to_string(n));
        draws.emplace_back(v, v + n);
    }

    bool initResult = true;
    bool acceptImages = true;
    std::vector<cImageTexture> textures;
    std::vector<cImageFragment> fragments;
    std::vector<std::string> calls;
    std::vector<float> matrix;
    std::vector<std::vector<cVertex>> draws;
};

class HardwareEngine : public ::testing::Test {
protected:
    void SetUp() override {
        target = new cKWBuffer;
        ASSERT_TRUE(target->Init(200, 600, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
        image = new cKWBuffer;
        ASSERT_TRUE(image->Init(3, 3, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
        engine = new RecordingHardware;
        ASSERT_TRUE(engine->Init(static_cast<cIKWBuffer*>(target.get())));
        engine->SetClipRect(cJNRect(0, 0, 200, 600));
        const uint32 red = 0xFFFF0000;
        engine->SetColorTable(0, 1, &red);
    }
    const float* Rect(float l, float t, float r, float b) {
        points = {l, t, r, b};
        return points.data();
    }

    cJNAutoRefCount<cKWBuffer> target, image;
    cJNAutoRefCount<RecordingHardware> engine;
    std::vector<float> points;
};

TEST_F(HardwareEngine, BlendAndStretchFlags) {
    const struct {
        int32 alpha;
        bool blend, forced;
    } blends[] = {{2, true, true}, {1, true, false}, {0, false, false}, {-1, false, false}};
    for (const auto& b : blends) {
        engine->SetAlphaBlend(b.alpha);
        EXPECT_EQ(engine->IsBlending(), b.blend) << b.alpha;
        EXPECT_EQ(engine->IsForcedBlending(), b.forced) << b.alpha;
    }
    const struct {
        float sx, sy;
        bool stretched;
    } scales[] = {{1.000001f, 1.000001f, false}, {1.0f, 1.00002f, true}, {0.5f, 1.0f, true}, {1, 1, false}};
    cJNRect placed;
    for (const auto& s : scales) {
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, s.sx, s.sy, placed));
        EXPECT_EQ(engine->IsStretched(), s.stretched) << s.sx << " " << s.sy;
    }
}

TEST_F(HardwareEngine, ImagesArePlacedWithTiesRoundedDown) {
    cJNRect placed;
    ASSERT_TRUE(
        engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 10.7f, 20.2f, 1.5f, 1.5f, placed));
    EXPECT_EQ(placed, cJNRect(10, 20, 14, 24));
    cJNAutoRefCount<cKWBuffer> five(new cKWBuffer);
    ASSERT_TRUE(five->Init(5, 5, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(five.get()), 0, 0, 0.5f, 0.5f, placed));
    EXPECT_EQ(placed, cJNRect(0, 0, 2, 2));
    // A source the device cannot texture leaves no image.
    engine->acceptImages = false;
    placed = cJNRect(9, 9, 9, 9);
    EXPECT_FALSE(engine->SetBltSource(static_cast<cIKWBuffer*>(five.get()), 0, 0, 1, 1, placed));
    EXPECT_FALSE(engine->HasImage());
    EXPECT_EQ(placed, cJNRect(9, 9, 9, 9));
    EXPECT_FALSE(engine->SetBltSource(nullptr, 0, 0, 1, 1, placed));
}

TEST_F(HardwareEngine, TheClipIsAViewportWithAnOrthographicProjection) {
    engine->SetClipRect(cJNRect(10, 20, 110, 70));
    engine->calls.clear();
    EXPECT_EQ(engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 5, 5), 2), 0);
    EXPECT_EQ(engine->calls,
              (std::vector<std::string>{"state", "viewport 10,20,110,70", "transform", "quads 4"}));
    // x = 10 maps to -1 and x = 110 to +1; y = 20 to +1 and y = 70 to -1; depth 0.5.
    const std::vector<float> m = {0.02f, 0, 0, 0, 0, -0.04f, 0, 0, 0, 0, 0, 0, -1.2f, 1.8f, 0.5f, 1};
    ASSERT_EQ(engine->matrix.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(engine->matrix[size_t(i)], m[size_t(i)]) << i;
    // State and projection go out once.
    engine->calls.clear();
    engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 5, 5), 2);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"quads 4"});
    // A clip off the target collapses every vertex to one point.
    engine->SetClipRect(cJNRect(300, 0, 400, 10));
    EXPECT_EQ(engine->GetClip(), cJNRect(0, 0, 0, 0));
    engine->calls.clear();
    engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 5, 5), 2);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"transform", "quads 4"}));
    EXPECT_EQ(engine->matrix, std::vector<float>(std::begin(cKWDrawContextRenderToHardware::kNullOrtho),
                                                 std::end(cKWDrawContextRenderToHardware::kNullOrtho)));
}

TEST_F(HardwareEngine, OnlyRectanglesAndTrianglesAreDrawnTheRestIsBrokenUp) {
    engine->calls.clear();
    const float pts[16] = {};
    for (auto op : {cIKWDrawContext::kFillQuad, cIKWDrawContext::kFillPolygon, cIKWDrawContext::kFillEllipse,
                    cIKWDrawContext::kDrawLine, cIKWDrawContext::kDrawPoint, cIKWDrawContext::kDrawEllipse,
                    cIKWDrawContext::kDrawCubicBezier})
        EXPECT_EQ(engine->Draw(op, pts, 4), 1) << op;
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_EQ(engine->Draw(cIKWDrawContext::kFillTri, pts, 3), 0);
    EXPECT_EQ(engine->Draw(cIKWDrawContext::kFillRect, pts, 2), 0);
}

TEST_F(HardwareEngine, ColoursOfRectanglesTrianglesAndGradients) {
    const uint32 red = cKWDrawContextRenderToHardware::ToVertexColor(0xFFFF0000);
    const uint32 white = cKWDrawContextRenderToHardware::ToVertexColor(0xFFFFFFFF);
    const uint8 bytes[4] = {0xFF, 0, 0, 0xFF};
    EXPECT_EQ(std::memcmp(&red, bytes, 4), 0) << "bytes red, green, blue, alpha";

    const float tri[6] = {0, 0, 10, 0, 0, 10};
    engine->Draw(cIKWDrawContext::kFillTri, tri, 3);
    ASSERT_EQ(engine->draws.back().size(), 3u);
    EXPECT_EQ(engine->draws.back()[0].color, red);
    EXPECT_EQ(engine->draws.back()[0].z, 0.5f);

    // With an image: triangles are white, rectangles keep colour 0 (which tints the image).
    engine->textures = {{7, 1, 4, 4}};
    engine->fragments = {{cJNRect(0, 0, 3, 3), cJNRect(0, 0, 3, 3)}};
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    engine->Draw(cIKWDrawContext::kFillTri, tri, 3);
    EXPECT_EQ(engine->draws.back()[0].color, white);
    engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 3, 3), 2);
    EXPECT_EQ(engine->draws.back()[0].color, red);
    engine->SetBltSource(nullptr, 0, 0, 1, 1, placed);

    // A gradient of blue rising 0.25 per pixel (63.75 of 255): 0 at x = 0, 127.5 at x = 2, held at
    // 255 past the end.
    float m[3][4] = {{0, 0, 0, 1}, {0.25f, 0, 0, 0}, {0, 0, 0, 0}};
    engine->SetGradientTransform(m, 0, 0);
    const float far[6] = {0, 0, 2, 0, 100, 0};
    engine->Draw(cIKWDrawContext::kFillTri, far, 3);
    const auto& v = engine->draws.back();
    const auto blue = [](uint32 c) { return c >> 16 & 0xFF; };
    EXPECT_EQ(blue(v[0].color), 0u);
    EXPECT_EQ(blue(v[1].color), 128u) << "127.5 rounds up";
    EXPECT_EQ(blue(v[2].color), 255u) << "a gradient past 255 stays at 255";
    engine->SetGradientTransform(nullptr, 0, 0);
}

TEST_F(HardwareEngine, ImageRectanglesAreCutByFragmentsAndTiles) {
    cJNAutoRefCount<cKWBuffer> big(new cKWBuffer);
    ASSERT_TRUE(big->Init(300, 100, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    // Two textures: the left 256 columns, and the strip to their right.
    engine->textures = {{1, 1, 256, 128}, {2, 1, 64, 128}, {3, 0, 16, 16}};
    engine->fragments = {{cJNRect(0, 0, 256, 100), cJNRect(0, 0, 256, 100)},
                         {cJNRect(256, 0, 300, 100), cJNRect(0, 0, 44, 100)}};
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(big.get()), -100, 0, 1, 1, placed));
    EXPECT_EQ(placed, cJNRect(-100, 0, 200, 100));
    engine->calls.clear();
    engine->draws.clear();
    engine->Draw(cIKWDrawContext::kFillRect, Rect(90, 10, 190, 20), 2);
    // A texture that none of the rectangles meets still draws its (empty) list.
    EXPECT_EQ(engine->calls,
              (std::vector<std::string>{"state", "viewport 0,0,200,600", "transform", "texture 1", "quads 4",
                                        "texture 2", "quads 4", "texture 3", "quads 0"}));
    ASSERT_EQ(engine->draws.size(), 3u);
    // Image columns 190..256 from the first texture, 256..290 from the second at its own origin.
    EXPECT_EQ(engine->draws[0][0].x, 90.0f);
    EXPECT_EQ(engine->draws[0][2].x, 156.0f);
    EXPECT_FLOAT_EQ(engine->draws[0][0].u, 190.0f / 256);
    EXPECT_EQ(engine->draws[1][0].x, 156.0f);
    EXPECT_FLOAT_EQ(engine->draws[1][0].u, 0.0f);
    EXPECT_FLOAT_EQ(engine->draws[1][2].u, 34.0f / 64);

    // Tiling with a tile that is not a whole texture: one quad per repetition of the tile.
    engine->textures = {{1, 1, 16, 16}};
    engine->fragments = {{cJNRect(0, 0, 3, 3), cJNRect(0, 0, 3, 3)}};
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    engine->SetBltTiling(cJNRect(0, 0, 3, 3));
    engine->draws.clear();
    engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 7, 3), 2);
    ASSERT_EQ(engine->draws.size(), 1u);
    ASSERT_EQ(engine->draws[0].size(), 12u) << "3 + 3 + 1 columns";
    EXPECT_EQ(engine->draws[0][8].x, 6.0f);
    EXPECT_EQ(engine->draws[0][10].x, 7.0f);
    EXPECT_FLOAT_EQ(engine->draws[0][10].u, 1.0f / 16);
    // A tile that fills its whole texture repeats through the device's addressing.
    engine->textures = {{1, 1, 4, 4}};
    engine->fragments = {{cJNRect(0, 0, 4, 4), cJNRect(0, 0, 4, 4)}};
    engine->SetBltTiling(cJNRect(0, 0, 4, 4));
    engine->calls.clear();
    engine->draws.clear();
    engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 10, 4), 2);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"texture 1", "texture 1 tiled", "quads 4"}));
    EXPECT_FLOAT_EQ(engine->draws[0][2].u, 2.5f);
}

// A tiled fill far larger than the clip (a scrolled window many screens tall, a fill meaning
// "everything") makes the quads of the repetitions inside the clip, the same as the fill cut to
// the clip; one whose repetitions outnumber the walk's limit still draws what is on view. Plain
// and stretched images likewise keep their quads to the clip.
TEST_F(HardwareEngine, FillsReachingFarPastTheClipMakeQuadsOnlyForWhatIsOnView) {
    engine->textures = {{1, 1, 16, 16}};
    engine->fragments = {{cJNRect(0, 0, 3, 3), cJNRect(0, 0, 3, 3)}};
    engine->SetClipRect(cJNRect(20, 30, 50, 40));
    const auto quadsOf = [&](const float* rect) {
        engine->draws.clear();
        engine->Draw(cIKWDrawContext::kFillRect, rect, 2);
        EXPECT_EQ(engine->draws.size(), 1u);
        return engine->draws.empty() ? std::vector<cVertex>() : engine->draws[0];
    };
    const auto same = [](const std::vector<cVertex>& a, const std::vector<cVertex>& b) {
        return !a.empty() && a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), a.size() * sizeof(cVertex)) == 0;
    };
    struct Placement {
        float x, y, scale;
        bool tiled;
    } placements[] = {{0, 0, 1, true}, {-7, 5, 1, true}, {25, 32, 1, false}, {18, 28, 4.5f, false}};
    for (const Placement& at : placements) {
        SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.scale) + (at.tiled ? " tiled" : ""));
        cJNRect placed;
        ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), at.x, at.y, at.scale,
                                         at.scale, placed));
        if (at.tiled)
            engine->SetBltTiling(cJNRect(0, 0, 3, 3));
        else
            engine->ClearBltTiling();
        const std::vector<cVertex> onView = quadsOf(Rect(20, 30, 50, 40));
        if (at.tiled && at.x == 0)
            EXPECT_EQ(onView.size(), 4u * 11 * 4) << "columns 18..51 and rows 30..42 of 3-pixel tiles";
        EXPECT_TRUE(same(quadsOf(Rect(-3000, -2000, 4000, 5000)), onView));
        EXPECT_TRUE(same(quadsOf(Rect(-1e9f, -1e9f, 1e9f, 1e9f)), onView));
    }
}

// A tiling rectangle that spans the whole 32-bit range repeats once in all of it: its first pixel
// lies at the image origin, so the image's own pixels lie far off, and neither the rectangle nor
// the triangle draws anything.
TEST_F(HardwareEngine, TilesSpanningTheWholeRangeRepeatOnce) {
    engine->textures = {{1, 1, 16, 16}};
    engine->fragments = {{cJNRect(0, 0, 3, 3), cJNRect(0, 0, 3, 3)}};
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1, placed));
    engine->SetBltTiling(cJNRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    engine->draws.clear();
    engine->Draw(cIKWDrawContext::kFillRect, Rect(0, 0, 7, 3), 2);
    ASSERT_EQ(engine->draws.size(), 1u);
    EXPECT_TRUE(engine->draws[0].empty());
    engine->draws.clear();
    const float tri[6] = {0, 0, 3, 0, 0, 3};
    engine->Draw(cIKWDrawContext::kFillTri, tri, 3);
    EXPECT_TRUE(engine->draws.empty());
}

// A rectangle given right of its right edge or below its bottom is empty, as the software
// rasteriser has it: its quad would fill the mirrored rectangle. Plain, image and tiled fills
// (the tile a whole texture that the device repeats) alike.
TEST_F(HardwareEngine, InvertedRectanglesGiveNoQuads) {
    const std::vector<float> inverted = {10, 10, 2, 2, 2, 12, 10, 11, 5, 5, 5, 9};
    engine->Draw(cIKWDrawContext::kFillRect, inverted.data(), 6);
    ASSERT_EQ(engine->draws.size(), 1u);
    EXPECT_TRUE(engine->draws[0].empty());

    engine->textures = {{1, 1, 4, 4}};
    engine->fragments = {{cJNRect(0, 0, 4, 4), cJNRect(0, 0, 4, 4)}};
    cJNAutoRefCount<cKWBuffer> four(new cKWBuffer);
    ASSERT_TRUE(four->Init(4, 4, cKWBufferColorType(cKWBufferColorType::kColorTypeARGB8888, 32)));
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(four.get()), 0, 0, 1, 1, placed));
    for (bool tiled : {false, true}) {
        if (tiled)
            engine->SetBltTiling(cJNRect(0, 0, 4, 4));
        engine->draws.clear();
        engine->Draw(cIKWDrawContext::kFillRect, inverted.data(), 6);
        ASSERT_EQ(engine->draws.size(), 1u) << tiled;
        EXPECT_TRUE(engine->draws[0].empty()) << (tiled ? "tiled" : "once");
    }
}

TEST_F(HardwareEngine, ImageTrianglesArePassesClippedToEachFragment) {
    engine->textures = {{1, 2, 64, 64}};
    engine->fragments = {{cJNRect(0, 0, 2, 3), cJNRect(0, 0, 2, 3)},
                         {cJNRect(2, 0, 3, 3), cJNRect(10, 0, 11, 3)}};
    cJNRect placed;
    ASSERT_TRUE(engine->SetBltSource(static_cast<cIKWBuffer*>(image.get()), 100, 100, 1, 1, placed));
    const float tri[6] = {100, 100, 103, 100, 100, 103};
    engine->Draw(cIKWDrawContext::kFillTri, tri, 3);
    ASSERT_EQ(engine->draws.size(), 2u) << "one pass per fragment";
    EXPECT_FLOAT_EQ(engine->draws[0][1].u, 3.0f / 64);
    EXPECT_FLOAT_EQ(engine->draws[1][1].u, 11.0f / 64) << "the second fragment lies at texel 10";

    // A pass covers its fragment's pixels within the clip, and the clip is given back.
    engine->SetClipRect(cJNRect(0, 0, 102, 200)); // the second fragment lies beyond it
    engine->calls.clear();
    engine->Draw(cIKWDrawContext::kFillTri, tri, 3);
    EXPECT_EQ(engine->calls,
              (std::vector<std::string>{"viewport 0,0,102,200", "transform", "texture 1",
                                        "viewport 100,100,102,103", "transform", "triangles 3"}));
    EXPECT_EQ(engine->GetClip(), cJNRect(0, 0, 102, 200));
}

TEST_F(HardwareEngine, InitNeedsABufferAndTheDevice) {
    cJNAutoRefCount<RecordingHardware> other(new RecordingHardware);
    EXPECT_FALSE(other->Init(nullptr));
    other->initResult = false;
    EXPECT_FALSE(other->Init(static_cast<cIKWBuffer*>(target.get())));
    cJNRect area;
    other->GetCanvasArea(area);
    EXPECT_EQ(area, cJNRect());
    cKWBufferSurfaceDesc surface;
    EXPECT_FALSE(engine->LockTarget(surface, false));
}

// A shape handed no points (a count of 0 or below zero, with a list or with none) hands the device
// no vertex.
TEST_F(HardwareEngine, NoPointsOrACountBelowZeroDrawNothing) {
    const std::vector<float> pts{-10, -10, 40, -10, 40, 30, -10, 30, -10, -10, 40, 30, 0, 0, 32, 24};
    for (bool antialias : {false, true}) {
        engine->SetAntialiasing(antialias);
        for (uint32 op = cIKWDrawContext::kDrawPoint; op <= cIKWDrawContext::kFillPolygon; ++op)
            for (int32 count : {0, -1, -4, INT32_MIN}) {
                engine->draws.clear();
                engine->Draw(cIKWDrawContext::eDrawingOp(op), pts.data(), count);
                engine->Draw(cIKWDrawContext::eDrawingOp(op), nullptr, count);
                engine->Flush();
                EXPECT_TRUE(engine->draws.empty())
                    << "op " << op << " count " << count << " aa " << antialias;
            }
    }
}

} // namespace
