// Drawing is the same wherever it lands: a seeded scene of every kind of drawing call, drawn with
// the origin moved by whole pixels, is the first picture moved by those pixels; drawn under a clip
// rectangle, it is the first picture inside the rectangle and untouched outside. No second
// rasteriser is needed: the software engine is checked against itself.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"
#include "gfx2d/gfx2d_pictures.h"

namespace {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;

constexpr int32 kSize = 48;
constexpr uint32 kBackground = 0xFF102030;

// One scene per seed: its calls are drawn again, the same, for every picture compared.
class Scene {
public:
    explicit Scene(uint32 seed) : mSeed(seed) {
        mImage = new cKWBuffer;
        mImage->Init(7, 5, MakeColorType(9));
        for (int32 y = 0; y < 5; ++y)
            for (int32 x = 0; x < 7; ++x)
                mImage->SetPixel(x, y,
                                 mImage->ConvertRGBAValueToNative(uint8(36 * x), uint8(50 * y), 0xC0,
                                                                  uint8(x == 3 && y == 2 ? 0x80 : 0xFF)));
    }

    void Draw(cIKWDrawContext* context) {
        std::mt19937 rng(mSeed);
        antialiased = false;
        curved = false;
        auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(rng); };
        auto at = [&] { return float(pick(0, 8 * kSize)) / 8.0f; }; // eighths of a pixel
        const int32 calls = pick(3, 8);
        for (int32 i = 0; i < calls; ++i) {
            const bool smooth = mSeed % 2 == 1 && pick(0, 1) == 0; // even seeds: no antialiasing
            antialiased = antialiased || smooth;
            context->SetAntialiasing(smooth);
            context->SetAlphaBlend(pick(0, 3) == 0 ? pick(0, 255) : 255);
            const int32 thickness = pick(1, 3);
            context->SetLineThickness(float(thickness));
            context->SetColor(0xFF000000u | uint32(pick(0, 0xFFFFFF)));
            if (pick(0, 4) == 0) // now and then a translucent colour
                context->SetColor(uint32(pick(0, 255)) << 24 | uint32(pick(0, 0xFFFFFF)));
            const int32 x0 = pick(-6, kSize + 2), y0 = pick(-6, kSize + 2);
            const int32 x1 = x0 + pick(0, 30), y1 = y0 + pick(0, 30);
            switch (pick(0, 9)) {
            case 0:
                context->Point(x0, y0);
                break;
            case 1:
                curved = curved || thickness > 1;
                context->Line(x0, y0, pick(-6, kSize + 6), pick(-6, kSize + 6));
                break;
            case 2:
                context->Fill(cJNRect(x0, y0, x1, y1));
                break;
            case 3:
                curved = true;
                context->FillEllipse(x0, y0, x1, y1);
                break;
            case 4: {
                curved = true;
                const float p[4] = {float(x0) + 0.25f, float(y0), float(x1), float(y1) + 0.5f};
                context->Draw(Op::kDrawEllipse, p, 2);
                break;
            }
            case 5: {
                const float p[6] = {at(), at(), at(), at(), at(), at()};
                context->Draw(Op::kFillTri, p, 3);
                break;
            }
            case 6: {
                curved = true;
                const float p[8] = {at(), at(), at(), at(), at(), at(), at(), at()};
                context->Draw(Op::kDrawCubicBezier, p, 4);
                break;
            }
            case 7:
                context->Blt(mImage, cJNRect(pick(0, 3), pick(0, 2), 7, 5), cJNRect(x0, y0, x0 + 7, y0 + 5));
                break;
            case 8: // stretched
                context->Blt(mImage, cJNRect(0, 0, 7, 5),
                             cJNRect(x0, y0, x0 + pick(1, 25), y0 + pick(1, 25)));
                break;
            default:
                context->BltTiled(mImage, cJNRect(1, 0, 6, 4), cJNRect(x0, y0, x1, y1), pick(-9, 9),
                                  pick(-9, 9));
                break;
            }
        }
        context->SetAlphaBlend(255);
        context->SetAntialiasing(false);
        context->SetLineThickness(1.0f);
    }

    // Whether any call was antialiased, and whether any drew a curve (set by Draw).
    bool antialiased = false;
    bool curved = false;

private:
    uint32 mSeed;
    cJNAutoRefCount<cKWBuffer> mImage;
};

// Moving by whole pixels is exact for everything whose points are given: rectangles, triangles on
// eighths of a pixel, lines, points and images. Two things round on the way and may differ a little:
// antialiased edges take 8 x 8 samples per pixel from float positions, so a moved point (or an edge
// cut where the shape leaves the target) may fall on the other side of a few samples, at most 16
// levels of a channel; and curves (ellipses, Bezier lines) and thick lines place their points by
// sines, cosines and square roots around moved ends, whose last bit may then put an edge on the
// other side of a pixel centre it passes exactly through: a few whole pixels of a scene.
constexpr int kCurvePixels = 4;

bool Near(uint32 a, uint32 b) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 16 || d < -16)
            return false;
    }
    return true;
}

// Whether `got` shows `want` under the scene's rounding, looked up through `place` (false for a
// pixel to skip); on a difference, `at` is the first pixel beyond what rounding explains.
template <typename Place>
bool Alike(const Picture& want, const Picture& got, const Scene& scene, Place place, uint32& atX,
           uint32& atY) {
    int curvePixels = 0;
    for (uint32 y = 0; y < got.height; ++y)
        for (uint32 x = 0; x < got.width; ++x) {
            uint32 expected;
            if (!place(x, y, expected) || got.At(x, y) == expected)
                continue;
            if (scene.antialiased && Near(got.At(x, y), expected))
                continue;
            if (scene.curved && ++curvePixels <= kCurvePixels)
                continue;
            atX = x;
            atY = y;
            return false;
        }
    return true;
}

class DrawingMovedAndClipped : public SoftwareDrawWorld {
protected:
    // The scene drawn on a fresh target of the type, after `setUp` placed the context.
    template <typename SetUp> Picture Drawn(Scene& scene, uint32 type, SetUp setUp) {
        cJNAutoRefCount<cKWBuffer> target(new cKWBuffer);
        EXPECT_TRUE(target->Init(kSize, kSize, MakeColorType(type)));
        target->Fill(target->ConvertRGBValueToNative(0x10, 0x20, 0x30), nullptr);
        context->SetTarget(target);
        EXPECT_NE(context->GetEngine(), nullptr);
        setUp();
        scene.Draw(context);
        context->Flush();
        context->SetTarget(nullptr);
        return PictureOf(target);
    }

    // On the first mismatch: both pictures written for a look, and the place named.
    static std::string Mismatch(const Picture& expected, const Picture& actual, uint32 x, uint32 y,
                                const std::string& name) {
        WritePng(OutputPath(name + "_expected.png"), expected);
        WritePng(OutputPath(name + "_actual.png"), actual);
        return name + " differs at " + std::to_string(x) + "," + std::to_string(y) + " (pictures in " +
               OutputPath(name + "_*.png") + ")";
    }
};

TEST_F(DrawingMovedAndClipped, AMovedOriginMovesThePictureByWholePixels) {
    std::mt19937 rng(6120);
    int drawnOn = 0; // scenes that left a mark: the relation is tested on pictures, not on nothing
    for (uint32 seed = 1; seed <= 300; ++seed) {
        const uint32 type = seed % 3 == 0 ? 5u : 9u;
        Scene scene(seed);
        const Picture still = Drawn(scene, type, [] {});
        const Picture background = Drawn(scene, type, [&] { context->Clip(cJNRect(-9, -9, -8, -8)); });
        drawnOn += still != background ? 1 : 0;
        const int32 dx = std::uniform_int_distribution<int32>(-20, 20)(rng);
        const int32 dy = std::uniform_int_distribution<int32>(-20, 20)(rng);
        const Picture moved = Drawn(scene, type, [&] { context->Offset(cJNPoint(dx, dy)); });
        // Every pixel whose place before the move lies on the target shows what that place showed.
        uint32 x = 0, y = 0;
        const bool alike = Alike(still, moved, scene, [&](uint32 mx, uint32 my, uint32& want) {
            const int32 sx = int32(mx) - dx, sy = int32(my) - dy;
            if (sx < 0 || sy < 0 || sx >= kSize || sy >= kSize)
                return false;
            want = still.At(uint32(sx), uint32(sy));
            return true;
        }, x, y);
        if (!alike) {
            ADD_FAILURE() << "seed " << seed << " moved by " << dx << "," << dy << ": "
                          << Mismatch(still, moved, x, y, "moved_" + std::to_string(seed));
            return;
        }
    }
    EXPECT_GE(drawnOn, 290);
}

TEST_F(DrawingMovedAndClipped, AClipRectangleCutsThePictureAndLeavesTheRestAlone) {
    std::mt19937 rng(6121);
    for (uint32 seed = 1; seed <= 300; ++seed) {
        const uint32 type = seed % 3 == 0 ? 5u : 9u;
        Scene scene(seed);
        const Picture whole = Drawn(scene, type, [] {});
        auto pick = [&](int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(rng); };
        const int32 left = pick(-4, kSize - 1), top = pick(-4, kSize - 1);
        const cJNRect clip(left, top, left + pick(1, kSize), top + pick(1, kSize));
        // Half of the cases also move the origin first: the clip then follows the origin.
        const int32 dx = seed % 2 ? 0 : pick(-5, 5), dy = seed % 2 ? 0 : pick(-5, 5);
        const Picture cut = Drawn(scene, type, [&] {
            context->Offset(cJNPoint(dx, dy));
            context->Clip(cJNRect(clip.left - dx, clip.top - dy, clip.right - dx, clip.bottom - dy));
            context->Offset(cJNPoint(-dx, -dy));
        });
        const Picture background = Drawn(scene, type, [&] { context->Clip(cJNRect(-9, -9, -8, -8)); });
        // The clip only decides which pixels are drawn: no rounding, in any scene.
        for (int32 y = 0; y < kSize; ++y)
            for (int32 x = 0; x < kSize; ++x) {
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const uint32 expected =
                    inside ? whole.At(uint32(x), uint32(y)) : background.At(uint32(x), uint32(y));
                if (cut.At(uint32(x), uint32(y)) != expected) {
                    ADD_FAILURE() << "seed " << seed << " clip " << clip.left << "," << clip.top << "-"
                                  << clip.right << "," << clip.bottom << ": "
                                  << Mismatch(whole, cut, uint32(x), uint32(y),
                                              "clipped_" + std::to_string(seed));
                    return;
                }
            }
    }
}

// The background picture itself must be the plain fill: a clip outside the target draws nothing.
TEST_F(DrawingMovedAndClipped, ADrawingClippedAwayLeavesTheBackground) {
    Scene scene(77);
    const Picture none = Drawn(scene, 9, [&] { context->Clip(cJNRect(-9, -9, -8, -8)); });
    for (uint32 pixel : none.pixels)
        ASSERT_EQ(pixel, kBackground);
}

} // namespace
