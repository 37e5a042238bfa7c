// Drawing against plain per-pixel models of its rules: random rectangles, clips, origins and
// offsets (inverted, touching, off the target and far out of range among them) on small buffers,
// every pixel compared with what the rule says it should be. A failing case writes the picture it
// got and the one the model expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "framework/core/framework_fixture.h"
#include "gfx2d/blit/antialiased_line.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/buffer/buffer_extra.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/draw/software_draw_world.h"
#include "gfx2d/gfx2d_pictures.h"
#include "gfx2d/shapes/circle_flood_fill.h"
#include "ground/auto_ref_count.h"

using namespace gfx2d;

namespace {

using Held = cJNAutoRefCount<cKWBuffer>;

Held Make(uint32 w, uint32 h, uint32 type = 9) {
    Held b(new cKWBuffer);
    EXPECT_TRUE(b->Init(w, h, MakeColorType(type)));
    return b;
}

// Opaque pixels that name their place, so a pixel read from the wrong place shows.
Held Pattern(uint32 w, uint32 h, uint32 salt) {
    auto b = Make(w, h);
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x)
            b->SetPixel(int32(x), int32(y), 0xFF000000u | (salt & 0xFF) << 16 | (y * 16 + x) << 4 | 1u);
    return b;
}

// The pixels a buffer should hold, as 32-bit values, compared whole.
struct Expected {
    uint32 w, h;
    std::vector<uint32> pixels;
    explicit Expected(cIKWBuffer* b) : w(b->Width()), h(b->Height()), pixels(size_t(w) * h) {
        for (uint32 y = 0; y < h; ++y)
            for (uint32 x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = b->GetPixel(int32(x), int32(y));
    }
    uint32& At(int32 x, int32 y) { return pixels[size_t(y) * w + size_t(x)]; }
};

// Empty string when the buffer holds what was expected, else the first difference (and both
// pictures written under the name).
std::string Compare(cIKWBuffer* b, Expected& e, const std::string& name) {
    for (uint32 y = 0; y < e.h; ++y)
        for (uint32 x = 0; x < e.w; ++x)
            if (b->GetPixel(int32(x), int32(y)) != e.At(int32(x), int32(y))) {
                gfx2dtest::WritePng(gfx2dtest::OutputPath(name + "-got.png"), gfx2dtest::PictureOf(b));
                gfx2dtest::Picture want{e.w, e.h, {}};
                for (uint32 v : e.pixels)
                    want.pixels.push_back(v | 0xFF000000u);
                gfx2dtest::WritePng(gfx2dtest::OutputPath(name + "-want.png"), want);
                char text[160];
                snprintf(text, sizeof text, "%s: pixel (%u, %u) is %08X, expected %08X", name.c_str(), x,
                         y, b->GetPixel(int32(x), int32(y)), e.At(int32(x), int32(y)));
                return text;
            }
    return "";
}

bool Inside(const cJNRect& r, int64 x, int64 y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Random rectangles around a w x h target: mostly near it, sometimes inverted, empty, far out of
// range or at the ends of the 32-bit range.
struct Dice {
    std::mt19937 rng;
    explicit Dice(uint32 seed) : rng(seed) {}
    int32 Int(int32 lo, int32 hi) { return std::uniform_int_distribution<int32>(lo, hi)(rng); }
    int32 Coord(int32 size) {
        switch (Int(0, 15)) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return Int(-70000, 70000);
        default: return Int(-4, size + 4);
        }
    }
    cJNRect Rect(int32 w, int32 h) {
        cJNRect r(Coord(w), Coord(h), Coord(w), Coord(h));
        if (Int(0, 3) != 0) { // mostly in order
            if (r.left > r.right) std::swap(r.left, r.right);
            if (r.top > r.bottom) std::swap(r.top, r.bottom);
        }
        return r;
    }
};

std::string Describe(const char* what, const cJNRect& r) {
    return std::string(what) + " (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// A plain buffer's Fill and Blt copy exactly the pixels of the destination that lie inside the
// buffer and the clip; the source moves with every clipped edge; nothing left answers false.
TEST(ReferenceModel, BufferFillsAndBlitsCoverTheirClippedDestination) {
    Dice dice(101);
    const int32 W = 13, H = 9;
    auto source = Pattern(7, 6, 0x40);
    for (int round = 0; round < 3000; ++round) {
        auto dest = Pattern(W, H, 0x80);
        Expected want(dest);
        const bool withClip = dice.Int(0, 1) == 1;
        const cJNRect clip = dice.Rect(W, H);
        const cJNRect* clipArg = withClip ? &clip : nullptr;
        auto visible = [&](int64 x, int64 y) {
            return Inside(cJNRect(0, 0, W, H), x, y) && (!withClip || Inside(clip, x, y));
        };
        bool any = false;
        std::string what;
        bool answer;
        if (round % 2 == 0) {
            const cJNRect r = dice.Rect(W, H);
            what = Describe("fill", r);
            for (int32 y = 0; y < H; ++y)
                for (int32 x = 0; x < W; ++x)
                    if (Inside(r, x, y) && visible(x, y)) {
                        want.At(x, y) = 0xFF123456;
                        any = true;
                    }
            answer = dest->Fill(0xFF123456, r, clipArg);
        } else {
            // a source rectangle inside the source, a destination corner anywhere
            const int32 sl = dice.Int(0, 6), st = dice.Int(0, 5);
            const cJNRect src(sl, st, dice.Int(sl, 7), dice.Int(st, 6));
            const int32 dx = dice.Int(0, 7) == 0 ? dice.Coord(W) : dice.Int(-8, W + 2);
            const int32 dy = dice.Int(0, 7) == 0 ? dice.Coord(H) : dice.Int(-8, H + 2);
            const cJNRect dst(dx, dy, dice.Coord(W), dice.Coord(H)); // its far corner is ignored
            what = Describe("blit from", src) + Describe(" to", dst);
            for (int32 y = 0; y < H; ++y)
                for (int32 x = 0; x < W; ++x) {
                    const int64 sx = src.left + (int64(x) - dx), sy = src.top + (int64(y) - dy);
                    if (sx >= src.left && sx < src.right && sy >= src.top && sy < src.bottom && visible(x, y)) {
                        want.At(x, y) = source->GetPixel(int32(sx), int32(sy));
                        any = true;
                    }
                }
            answer = dest->Blt(source, src, dst, clipArg);
        }
        if (withClip)
            what += Describe(" clip", clip);
        const std::string diff = Compare(dest, want, "buffer-blit-" + std::to_string(round));
        ASSERT_EQ(diff, "") << what;
        ASSERT_EQ(answer, any) << what;
    }
}

// A draw context's fills through the software engine: a pixel is covered when its centre lies
// inside the rectangle moved by the origin and inside the clip (moved by the origin truncated
// toward zero, intersected with the clip before it; touching rectangles leave nothing).
using ContextModel = gfx2dtest::SoftwareDrawWorld;

cJNRect Intersect(const cJNRect& a, const cJNRect& b) {
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
        return cJNRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom));
    return cJNRect(0, 0, 0, 0);
}

TEST_F(ContextModel, FillsAndBlitsCoverPixelCentresInsideTheClip) {
    Dice dice(202);
    const int32 W = 12, H = 10;
    auto image = Pattern(6, 5, 0x20);
    for (int round = 0; round < 2000; ++round) {
        auto target = Pattern(W, H, 0x90);
        context->SetTarget(target);
        ASSERT_NE(context->GetEngine(), nullptr);
        Expected want(target);
        const cJNPoint origin(dice.Int(-6, 6), dice.Int(-6, 6));
        context->OffsetAbsolute(origin);
        cJNRect clip(0, 0, W, H);
        std::string what = "origin " + std::to_string(origin.x) + ", " + std::to_string(origin.y);
        for (int n = dice.Int(0, 2); n > 0; --n) {
            cJNRect c = dice.Rect(W, H);
            auto small = [](int32 v) { return v > INT32_MIN + 8 && v < INT32_MAX - 8; };
            if (small(c.left) && small(c.top) && small(c.right) && small(c.bottom)) {
                what += Describe(" clip", c);
                context->Clip(c);
                clip = Intersect(clip, cJNRect(c.left + origin.x, c.top + origin.y, c.right + origin.x,
                                               c.bottom + origin.y));
            }
        }
        ASSERT_EQ(context->GetClipRect(), clip) << what;
        context->SetColor(0xFF00FF00);
        const uint32 green = target->ConvertRGBValueToNative(0, 255, 0);
        if (round % 2 == 0) {
            // float rectangles, given in either order, through the pixel-centre rule
            const float l = float(dice.Int(-40, 4 * W + 40)) / 4, t = float(dice.Int(-40, 4 * H + 40)) / 4;
            const float r = float(dice.Int(-40, 4 * W + 40)) / 4, b = float(dice.Int(-40, 4 * H + 40)) / 4;
            const float points[4] = {l, t, r, b};
            context->Draw(cIKWDrawContext::kFillRect, points, 2);
            what += " fill " + std::to_string(l) + ", " + std::to_string(t) + ", " + std::to_string(r) +
                    ", " + std::to_string(b);
            for (int32 y = 0; y < H; ++y)
                for (int32 x = 0; x < W; ++x) {
                    const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                    if (cx >= l + float(origin.x) && cx < r + float(origin.x) && cy >= t + float(origin.y) &&
                        cy < b + float(origin.y) && Inside(clip, x, y))
                        want.At(x, y) = green;
                }
        } else {
            // an image rectangle of the same size onto a destination: the source lands on it,
            // and the image never paints outside itself
            const int32 sl = dice.Int(-3, 7), st = dice.Int(-3, 6);
            const int32 w = dice.Int(0, 8), h = dice.Int(0, 7);
            const int32 dl = dice.Int(-6, W + 2), dt = dice.Int(-6, H + 2);
            const cJNRect src(sl, st, sl + w, st + h), dst(dl, dt, dl + w, dt + h);
            what += Describe(" blit from", src) + Describe(" to", dst);
            context->Blt(image, src, dst);
            for (int32 y = 0; y < H; ++y)
                for (int32 x = 0; x < W; ++x) {
                    const int32 ix = x - origin.x - dl + sl, iy = y - origin.y - dt + st;
                    if (Inside(cJNRect(dl, dt, dl + w, dt + h), x - origin.x, y - origin.y) &&
                        Inside(clip, x, y) && Inside(cJNRect(0, 0, 6, 5), ix, iy))
                        want.At(x, y) = image->GetPixel(ix, iy);
                }
        }
        context->SetTarget(nullptr); // unlocks the target
        const std::string diff = Compare(target, want, "context-fill-" + std::to_string(round));
        ASSERT_EQ(diff, "") << what;
    }
}

// A rectangle whose right edge lies left of its left edge (or its bottom above its top) is empty,
// with or without antialiasing: the antialiased path breaks a fill into a quad, which must not
// become the mirrored rectangle. Fill images and frames alike leave the target as it was.
TEST_F(ContextModel, InvertedRectanglesAreEmptyWithAndWithoutAntialiasing) {
    const cJNRect inverted[] = {{10, 10, 2, 2}, {2, 12, 10, 11}, {9, 1, 3, 6}, {-20, 5, -30, 50}};
    auto image = Pattern(4, 4, 0x10);
    for (bool antialias : {false, true}) {
        auto target = Pattern(16, 16, 0x70);
        Expected want(target);
        context->SetTarget(target);
        context->SetAntialiasing(antialias);
        context->SetColor(0xFFFFFFFF);
        for (const cJNRect& r : inverted) {
            context->Fill(r);
            context->SetBlt(static_cast<cIKWBuffer*>(image.get()), 0, 0, 1, 1);
            context->SetBltTiling(cJNRect(0, 0, 4, 4));
            context->Fill(r);
            context->ClearBltTiling();
            context->ClearBlt();
        }
        context->SetTarget(nullptr);
        EXPECT_EQ(Compare(target, want, std::string("inverted-") + (antialias ? "aa" : "plain")), "")
            << (antialias ? "antialiased" : "plain");
    }
}

// Tiled blits: every pixel of the target cut to the buffer and the clip shows the tile pixel at
// its place in a grid that starts at the target's corner moved by the offsets; clipping never
// moves the grid. Stretched blits sample the source at the centre of each destination pixel.
TEST(ReferenceModel, TiledAndStretchedBlitsFollowTheirGridAndSamples) {
    Dice dice(303);
    const int32 W = 14, H = 11;
    auto source = Pattern(9, 8, 0x30);
    auto mod = [](int64 a, int64 m) { return ((a % m) + m) % m; };
    for (int round = 0; round < 3000; ++round) {
        auto dest = Pattern(W, H, 0xA0);
        Expected want(dest);
        const bool withClip = dice.Int(0, 1) == 1;
        const cJNRect clip = dice.Rect(W, H);
        const cJNRect* clipArg = withClip ? &clip : nullptr;
        auto visible = [&](int64 x, int64 y) {
            return Inside(cJNRect(0, 0, W, H), x, y) && (!withClip || Inside(clip, x, y));
        };
        std::string what = withClip ? Describe("clip", clip) : std::string("no clip");
        const int32 fl = dice.Int(0, 7), ft = dice.Int(0, 6);
        const cJNRect from(fl, ft, dice.Int(fl + 1, 9), dice.Int(ft + 1, 8)); // inside the source
        cJNRect to = dice.Rect(W, H);
        bool answer, expectAnswer = true;
        if (round % 2 == 0) {
            const int32 ox = dice.Int(-30, 30), oy = dice.Int(-30, 30);
            what += Describe(" tile", from) + Describe(" target", to) + " offsets " + std::to_string(ox) +
                    ", " + std::to_string(oy);
            const int32 tw = from.Width(), th = from.Height();
            for (int32 y = 0; y < H; ++y)
                for (int32 x = 0; x < W; ++x)
                    if (Inside(to, x, y) && visible(x, y))
                        want.At(x, y) = source->GetPixel(int32(from.left + mod(int64(x) - to.left - ox, tw)),
                                                         int32(from.top + mod(int64(y) - to.top - oy, th)));
            answer = JNDrawBltTiled(dest, source, from, to, ox, oy, clipArg);
            if (tw == 1 && th == 1) // a one-pixel tile is a fill, false when nothing is left of it
                expectAnswer = want.pixels != Expected(Pattern(W, H, 0xA0)).pixels;
        } else {
            if (dice.Int(0, 1)) // mostly a target of a drawable size
                to = cJNRect(dice.Int(-8, W), dice.Int(-8, H), 0, 0), to.right = to.left + dice.Int(1, 20),
                to.bottom = to.top + dice.Int(1, 20);
            what += Describe(" stretch from", from) + Describe(" to", to);
            if (to.Width() < 1 || to.Height() < 1) {
                expectAnswer = false;
            } else {
                const uint64 sx = (uint64(from.Width()) << 16) / uint64(to.Width());
                const uint64 sy = (uint64(from.Height()) << 16) / uint64(to.Height());
                for (int32 y = 0; y < H; ++y)
                    for (int32 x = 0; x < W; ++x)
                        if (Inside(to, x, y) && visible(x, y)) {
                            const uint64 fx = (uint64(from.left) << 16) + sx * uint64(int64(x) - to.left) + sx / 2;
                            const uint64 fy = (uint64(from.top) << 16) + sy * uint64(int64(y) - to.top) + sy / 2;
                            want.At(x, y) = source->GetPixel(int32(fx >> 16), int32(fy >> 16));
                        }
            }
            answer = JNDrawBltStretch(dest, source, from, to, clipArg);
        }
        const std::string diff = Compare(dest, want, "tiled-stretched-" + std::to_string(round));
        ASSERT_EQ(diff, "") << what;
        ASSERT_EQ(answer, expectAnswer) << what;
    }
}

// Shapes drawn into a small buffer at its edges show exactly the part of the same shape drawn
// whole into a large one: clipping only removes what lies outside.
TEST(ReferenceModel, ShapesAtTheEdgesAreTheVisiblePartOfTheWholeShape) {
    Dice dice(404);
    const int32 W = 11, H = 9, M = 40; // the large buffer has a margin of M round the small one
    struct Shape {
        const char* name;
        std::function<void(cIKWBuffer*, int32 dx, int32 dy, const int32* v)> draw;
    };
    const Shape shapes[] = {
        // an even width: the centre, halved toward zero, is then the same wherever it lies
        {"circle", [](cIKWBuffer* b, int32 dx, int32 dy, const int32* v) {
             JNDrawDrawCircle(b, v[0] + dx, v[1] + dy, v[0] + dx + v[2] / 2 * 2, v[1] + dy + v[2], 0xF800,
                              uint32(v[3] % 4 + 1));
         }},
        {"ellipse", [](cIKWBuffer* b, int32 dx, int32 dy, const int32* v) {
             FillEllipse(b, v[0] + dx, v[1] + dy, v[0] + dx + v[2], v[1] + dy + v[3], 0x07E0);
         }},
        {"triangle", [](cIKWBuffer* b, int32 dx, int32 dy, const int32* v) {
             DrawTriangle(b, float(v[0] + dx), float(v[1] + dy), float(v[0] + dx + v[2]), float(v[1] + dy),
                          float(v[0] + dx + v[3]), float(v[1] + dy + v[2]), 0x001F);
         }},
        // one pixel thick: thicker lines are kept whole inside the buffer, so they are not cut
        {"outline", [](cIKWBuffer* b, int32 dx, int32 dy, const int32* v) {
             DrawRectangleOutline(b, cJNRect(v[0] + dx, v[1] + dy, v[0] + dx + v[2], v[1] + dy + v[3]), 0xFFE0, 1);
         }},
    };
    for (const Shape& shape : shapes)
        for (int round = 0; round < 400; ++round) {
            const int32 v[4] = {dice.Int(-14, W + 2), dice.Int(-14, H + 2), dice.Int(0, 16), dice.Int(0, 16)};
            auto small = Make(W, H, 5);
            auto large = Make(W + 2 * M, H + 2 * M, 5);
            small->Fill(0, nullptr);
            large->Fill(0, nullptr);
            shape.draw(small, 0, 0, v);
            shape.draw(large, M, M, v);
            Expected want(small);
            for (int32 y = 0; y < H; ++y)
                for (int32 x = 0; x < W; ++x)
                    want.At(x, y) = large->GetPixel(x + M, y + M);
            const std::string diff = Compare(small, want, std::string(shape.name) + "-" + std::to_string(round));
            ASSERT_EQ(diff, "") << shape.name << " " << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3];
        }
}

// Shapes far past the 16-bit range of a span's columns still land where their coordinates say:
// wholly off the buffer they draw nothing, covering it they cover it whole.
TEST(ReferenceModel, ShapesBeyondSixteenBitColumnsDoNotWrapIntoView) {
    struct Case {
        const char* name;
        std::function<void(cIKWBuffer*)> draw;
        bool covers;
    };
    const Case cases[] = {
        {"ellipse right of the buffer", [](cIKWBuffer* b) { FillEllipse(b, 65540, 0, 65560, 8, 0xFFFF); }, false},
        {"ellipse left of the buffer", [](cIKWBuffer* b) { FillEllipse(b, -65532, 0, -65500, 8, 0xFFFF); }, false},
        {"triangle right of the buffer",
         [](cIKWBuffer* b) { DrawTriangle(b, 65540, -1, 65560, -1, 65540, 20, 0xFFFF); }, false},
        {"triangle over the buffer",
         [](cIKWBuffer* b) { DrawTriangle(b, -70000, -1, 70000, -1, 0, 100000, 0xFFFF); }, true},
        {"ellipse over the buffer", [](cIKWBuffer* b) { FillEllipse(b, -70000, -2, 70010, 10, 0xFFFF); }, true},
    };
    for (const Case& c : cases) {
        auto b = Make(10, 8, 5);
        b->Fill(0, nullptr);
        c.draw(b);
        Expected want(b);
        for (uint32& p : want.pixels)
            p = c.covers ? 0xFFFF : 0;
        EXPECT_EQ(Compare(b, want, std::string("far-") + c.name), "") << c.name;
    }
}

// Antialiased lines change nothing outside the clip window (the buffer cut to the clip), and
// plain buffer lines of any thickness stay inside the buffer at every pixel size.
TEST(ReferenceModel, LinesTouchNothingOutsideTheirWindow) {
    Dice dice(505);
    const int32 W = 12, H = 10;
    for (int round = 0; round < 3000; ++round) {
        const uint32 type = (round % 2) ? 5u : 9u;
        auto b = Make(W, H, type);
        b->Fill(0, nullptr);
        const int32 x1 = dice.Int(-20, W + 20), y1 = dice.Int(-20, H + 20);
        const int32 x2 = dice.Int(-20, W + 20), y2 = dice.Int(-20, H + 20);
        const cJNRect clip = dice.Int(0, 3) ? cJNRect(dice.Int(-3, W), dice.Int(-3, H), dice.Int(0, W + 3),
                                                      dice.Int(0, H + 3))
                                            : dice.Rect(W, H);
        const uint32 colour = type == 5 ? 0xFFFFu : 0xFFFFFFFFu;
        ASSERT_TRUE(DrawLineAntialiased(b, x1, y1, x2, y2, colour, 1, &clip));
        for (int32 y = 0; y < H; ++y)
            for (int32 x = 0; x < W; ++x)
                if (!Inside(clip, x, y))
                    ASSERT_EQ(b->GetPixel(x, y), 0u)
                        << "(" << x << ", " << y << ") from line " << x1 << ", " << y1 << " - " << x2 << ", "
                        << y2 << Describe(" clip", clip);
    }
    for (uint32 type : {2u, 5u, 9u}) // 8, 16 and 32 bits
        for (int round = 0; round < 1000; ++round) {
            auto b = Make(W, H, type);
            const int32 x1 = dice.Int(-30, W + 30), y1 = dice.Int(-30, H + 30);
            const int32 x2 = dice.Int(-30, W + 30), y2 = dice.Int(-30, H + 30);
            ASSERT_TRUE(b->DrawLine(x1, y1, x2, y2, 0x7F7F7F7F, uint32(dice.Int(0, 14))));
        }
}

} // namespace
