// The same drawing on a target of every colour type with channels, compared with what an ARGB8888
// target gets: random scenes of rectangles, lines of every thickness, points, ellipses, triangles,
// quadrilaterals, polygons and curves, at random places (partly and wholly off the target among
// them), with moved origins and clips. Opaque drawing gives each 16-bit target (and the 8-bit one)
// exactly the ARGB8888 picture brought down to its type by the target's own colour conversion; blends,
// antialiased edges, gradients and images come within two steps of the type's channels (and two 8-bit units
// more): each blend into a 16-bit target comes out in the type's channels, so a pixel blended over and over
// (the joints of a tessellated curve, a scene's overlapping blends) drifts from the ARGB8888 one by about a
// step a blend. A failing scene writes the picture of each target it compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"
#include "gfx2d/gfx2d_pictures.h"

namespace drawingacrosscolourtypes {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;
using Held = cJNAutoRefCount<cKWBuffer>;

constexpr int32 kW = 29, kH = 21;

constexpr uint32 kReference = 9;

// Grounds every colour type holds exactly.
constexpr uint32 kGrounds[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FFFF, 0xFF0000FF, 0xFFFFFF00};

// One step of drawing, and the words that say what it was.
struct Step {
    Step(std::function<void(cIKWDrawContext*)> d, std::string w) : draw(std::move(d)), what(std::move(w)) {}
    std::function<void(cIKWDrawContext*)> draw;
    std::string what;
    // The origin moved by, and the clip (in the moved coordinates), while the step draws.
    cJNPoint offset{0, 0};
    bool clipped = false;
    cJNRect clip;
};

struct Scene {
    uint32 ground = 0;
    std::vector<Step> steps;
    std::string Describe() const {
        std::ostringstream s;
        s << std::hex << "ground " << ground << std::dec;
        for (const Step& step : steps) {
            s << "; " << step.what;
            if (step.offset.x != 0 || step.offset.y != 0)
                s << " moved by " << step.offset.x << "," << step.offset.y;
            if (step.clipped)
                s << " clipped to " << step.clip.left << "," << step.clip.top << "," << step.clip.right << ","
                  << step.clip.bottom;
        }
        return s.str();
    }
};

class SceneMaker {
public:
    explicit SceneMaker(uint32 seed) : rng(seed) {}

    // Opaque drawing only: every pixel ends as the colour of the last primitive covering it.
    Scene Opaque() {
        Scene scene;
        scene.ground = kGrounds[rng() % std::size(kGrounds)];
        const int n = 1 + int(rng() % 5);
        for (int i = 0; i < n; ++i) {
            scene.steps.push_back(Primitive(0xFF000000u | (rng() & 0xFFFFFF), false));
            Place(scene.steps.back());
        }
        return scene;
    }

    // Blends by the colour's alpha, antialiasing, gradients and images among the primitives.
    Scene Blended(const std::vector<Held>& images) {
        Scene scene;
        scene.ground = kGrounds[rng() % std::size(kGrounds)];
        const int n = 1 + int(rng() % 4);
        for (int i = 0; i < n; ++i) {
            switch (rng() % 4) {
            case 0:
                scene.steps.push_back(GradientFill());
                break;
            case 1:
                scene.steps.push_back(Image(images));
                break;
            default: {
                const uint32 alpha = rng() % 3 == 0 ? 0xFF : rng() & 0xFF;
                scene.steps.push_back(Primitive(alpha << 24 | (rng() & 0xFFFFFF), rng() % 2 == 0));
            }
            }
            Place(scene.steps.back());
        }
        return scene;
    }

private:
    // Now and then a moved origin and a clip.
    void Place(Step& step) {
        if (rng() % 3 == 0)
            step.offset = cJNPoint(int32(rng() % 9) - 4, int32(rng() % 9) - 4);
        step.clipped = rng() % 3 == 0;
        if (step.clipped)
            step.clip = cJNRect(Coord(kW), Coord(kH), Coord(kW), Coord(kH));
    }

    int32 Coord(int32 size) { return int32(rng() % uint32(size + 16)) - 8; }
    float FloatCoord(int32 size) { return float(Coord(size)) + float(rng() % 8) / 8.0f; }

    Step Primitive(uint32 colour, bool antialias) {
        const bool blend = colour >> 24 != 0xFF;
        std::ostringstream what;
        what << std::hex << "colour " << colour << std::dec << (antialias ? " antialiased " : " ");
        const auto prepare = [colour, antialias, blend](cIKWDrawContext* c) {
            c->ResetToDefaultState();
            c->SetColor(colour);
            c->SetAlphaBlend(blend ? 1 : 0);
            c->SetAntialiasing(antialias);
        };
        switch (rng() % 8) {
        case 0: {
            const cJNRect r(Coord(kW), Coord(kH), Coord(kW), Coord(kH));
            what << "fill " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            return {[=](cIKWDrawContext* c) {
                        prepare(c);
                        c->Fill(r);
                    },
                    what.str()};
        }
        case 1: {
            const int32 x1 = Coord(kW), y1 = Coord(kH), x2 = Coord(kW), y2 = Coord(kH);
            const float thickness = rng() % 2 ? 1.0f : float(1 + rng() % 5) / 2.0f;
            what << "line " << x1 << "," << y1 << " to " << x2 << "," << y2 << " thickness " << thickness;
            return {[=](cIKWDrawContext* c) {
                        prepare(c);
                        c->SetLineThickness(thickness);
                        c->Line(x1, y1, x2, y2);
                    },
                    what.str()};
        }
        case 2: {
            const int32 x = Coord(kW), y = Coord(kH);
            what << "point " << x << "," << y;
            return {[=](cIKWDrawContext* c) {
                        prepare(c);
                        c->Point(x, y);
                    },
                    what.str()};
        }
        case 3:
        case 4: {
            const bool filled = rng() % 2;
            const int32 l = Coord(kW), t = Coord(kH), r = Coord(kW), b = Coord(kH);
            what << (filled ? "filled " : "") << "ellipse " << l << "," << t << "," << r << "," << b;
            return {[=](cIKWDrawContext* c) {
                        prepare(c);
                        if (filled)
                            c->FillEllipse(l, t, r, b);
                        else
                            c->Ellipse(l, t, r, b);
                    },
                    what.str()};
        }
        default: {
            // A triangle, a quadrilateral or polygon round a centre (convex, in order), or a curve.
            static const Op kOps[] = {Op::kFillTri, Op::kFillQuad, Op::kFillPolygon, Op::kDrawCubicBezier};
            const Op op = kOps[rng() % 4];
            const int32 count = op == Op::kFillTri ? 3 : op == Op::kFillPolygon ? 5 + int32(rng() % 4) : 4;
            std::vector<float> points;
            const float cx = FloatCoord(kW), cy = FloatCoord(kH), radius = 2.0f + float(rng() % 14);
            for (int32 i = 0; i < count; ++i) {
                if (op == Op::kDrawCubicBezier) {
                    points.push_back(FloatCoord(kW));
                    points.push_back(FloatCoord(kH));
                } else {
                    const float angle = 6.2831853f * (float(i) + float(rng() % 50) / 100.0f) / float(count);
                    points.push_back(cx + radius * std::cos(angle));
                    points.push_back(cy + radius * std::sin(angle));
                }
            }
            what << "op " << uint32(op) << " points";
            for (float p : points)
                what << " " << p;
            return {[=](cIKWDrawContext* c) {
                        prepare(c);
                        c->Draw(op, points.data(), count);
                    },
                    what.str()};
        }
        }
    }

    // Each channel linear over the target, from 0.05 to 0.95 at its corners, so no channel leaves
    // 0..1 (where gradients wrap).
    Step GradientFill() {
        float m[3][4];
        for (int ch = 0; ch < 4; ++ch) {
            float v00, v10, v01;
            do {
                v00 = 0.05f + float(rng() % 91) / 100.0f;
                v10 = 0.05f + float(rng() % 91) / 100.0f;
                v01 = 0.05f + float(rng() % 91) / 100.0f;
            } while (v10 + v01 - v00 < 0.05f || v10 + v01 - v00 > 0.95f);
            m[0][ch] = v00;
            m[1][ch] = (v10 - v00) / float(kW);
            m[2][ch] = (v01 - v00) / float(kH);
        }
        const bool blend = rng() % 2;
        const cJNRect r(Coord(kW), Coord(kH), Coord(kW), Coord(kH));
        std::ostringstream what;
        what << (blend ? "blended " : "") << "gradient fill " << r.left << "," << r.top << "," << r.right
             << "," << r.bottom << " from";
        for (float v : m[0])
            what << " " << v;
        return {[=](cIKWDrawContext* c) {
                    c->ResetToDefaultState();
                    c->SetColor(0xFF000000);
                    c->SetAlphaBlend(blend ? 1 : 0);
                    c->SetGradientTransform(m, 0, 0);
                    c->Fill(r);
                },
                what.str()};
    }

    Step Image(const std::vector<Held>& images) {
        const uint32 which = rng() % uint32(images.size());
        cIKWBuffer* image = images[which];
        const int32 iw = int32(image->Width()), ih = int32(image->Height());
        const cJNRect source(int32(rng() % uint32(iw / 2)), int32(rng() % uint32(ih / 2)),
                             iw - int32(rng() % 3), ih - int32(rng() % 3));
        const int32 x = Coord(kW), y = Coord(kH);
        const uint32 kind = rng() % 3;
        const bool blend = rng() % 2;
        const uint32 colour = (rng() % 2 ? 0xFFu : rng() & 0xFF) << 24 | (rng() & 0xFFFFFF);
        // Plain, stretched up to twice or down to half, or tiled.
        const float scale = kind == 1 ? float(4 + rng() % 13) / 8.0f : 1.0f;
        const cJNRect dest(x, y, x + int32(float(source.Width()) * scale),
                           y + int32(float(source.Height()) * scale));
        const cJNRect tiled(x, y, x + int32(rng() % uint32(kW)), y + int32(rng() % uint32(kH)));
        const int32 offX = int32(rng() % 7), offY = int32(rng() % 7);
        std::ostringstream what;
        what << std::hex << "colour " << colour << std::dec << (blend ? " blended " : " ") << "image "
             << which << " (" << source.left << "," << source.top << "," << source.right << ","
             << source.bottom << ")" << (kind == 2 ? " tiled onto " : " onto ");
        const cJNRect& onto = kind == 2 ? tiled : dest;
        what << onto.left << "," << onto.top << "," << onto.right << "," << onto.bottom;
        return {[=](cIKWDrawContext* c) {
                    c->ResetToDefaultState();
                    c->SetColor(colour);
                    c->SetAlphaBlend(blend ? 1 : 0);
                    if (kind == 2)
                        c->BltTiled(image, source, tiled, offX, offY);
                    else
                        c->Blt(image, source, dest);
                },
                what.str()};
    }

    std::mt19937 rng;
};

class DrawingAcrossColourTypes : public SoftwareDrawWorld {
protected:
    // The scene drawn on a new target of the type.
    Held Draw(const Scene& scene, uint32 type) {
        Held b(new cKWBuffer);
        EXPECT_TRUE(b->Init(kW, kH, MakeColorType(type)));
        b->Fill(b->ConvertRGBValueToNative(uint8(scene.ground >> 16), uint8(scene.ground >> 8),
                                           uint8(scene.ground)),
                nullptr);
        context->SetTarget(b);
        EXPECT_NE(context->GetEngine(), nullptr);
        for (const Step& step : scene.steps) {
            context->PushTransform();
            context->Offset(step.offset);
            if (step.clipped)
                context->Clip(step.clip);
            step.draw(context);
            context->PopTransform();
        }
        context->Flush();
        context->SetTarget(nullptr);
        return b;
    }

    // Draws the scene on every type; returns "" when each agrees with ARGB8888: exactly (as the
    // target converts the ARGB8888 colour) or within `tolerance` steps of each channel the type
    // holds, plus `slack` in 8-bit units. Otherwise the first difference, and the pictures written.
    std::string Compare(const Scene& scene, const std::string& name, int32 tolerance, int32 slack) {
        const Held reference = Draw(scene, kReference);
        // Opaque drawing also goes to the 8-bit type, which holds the grey of each colour.
        for (const uint32 type : {2u, 4u, 5u, 6u, 7u, 8u}) {
            if (type == 2 && tolerance != 0)
                continue;
            const Held b = Draw(scene, type);
            // Opaque drawing compares the alpha of the 16-bit types that have one too.
            const uint32 mask = tolerance == 0 && (type == 6 || type == 7)
                                    ? 0xFFFF
                                    : GetColorMaskForBufferType(cKWBufferColorType::eColorType(type));
            // The 8-bit size of one step of each channel: 5 bits (8), 6 bits (4), 4 bits (16), 8 bits (1).
            const int32 steps[3] = {type == 7   ? 16
                                    : type >= 8 ? 1
                                                : 8,
                                    type == 7   ? 16
                                    : type == 5 ? 4
                                    : type >= 8 ? 1
                                                : 8,
                                    type == 7   ? 16
                                    : type >= 8 ? 1
                                                : 8};
            for (int32 y = 0; y < kH; ++y)
                for (int32 x = 0; x < kW; ++x) {
                    uint8 rr, rg, rb, ra, r, g, bl, a;
                    reference->ConvertNativeValueToRGBA(reference->GetPixel(x, y), rr, rg, rb, ra);
                    b->ConvertNativeValueToRGBA(b->GetPixel(x, y), r, g, bl, a);
                    bool same;
                    if (tolerance == 0) {
                        same = (b->GetPixel(x, y) & mask) == (b->ConvertRGBValueToNative(rr, rg, rb) & mask);
                    } else {
                        const int32 got[3] = {r, g, bl}, want[3] = {rr, rg, rb};
                        same = true;
                        for (int ch = 0; ch < 3; ++ch)
                            same = same && std::abs(got[ch] - want[ch]) <= tolerance * steps[ch] + slack;
                    }
                    if (!same) {
                        const std::string got = OutputPath(name + "_type" + std::to_string(type) + ".png");
                        const std::string want = OutputPath(name + "_argb8888.png");
                        WritePng(got, PictureOf(b));
                        WritePng(want, PictureOf(reference));
                        std::ostringstream s;
                        s << std::hex << "type " << std::dec << type << " at " << x << "," << y << " holds "
                          << std::hex << b->GetPixel(x, y) << " (rgb " << int(r) << " " << int(g) << " "
                          << int(bl) << "), ARGB8888 " << reference->GetPixel(x, y) << "; pictures " << got
                          << " and " << want << "; scene: " << scene.Describe();
                        return s.str();
                    }
                }
        }
        return "";
    }
};

TEST_F(DrawingAcrossColourTypes, OpaqueDrawingIsTheArgbPictureInEachTypesOwnColours) {
    SceneMaker maker(2024);
    for (int trial = 0; trial < 150; ++trial) {
        const Scene scene = maker.Opaque();
        ASSERT_EQ(Compare(scene, "across_types_opaque_" + std::to_string(trial), 0, 0), "")
            << "trial " << trial;
    }
}

TEST_F(DrawingAcrossColourTypes, BlendsGradientsAndImagesComeWithinTheStepsOfEachType) {
    // Images of every kind a scene places: ARGB8888 with alpha at both ends and between, 565, and
    // 4444 with a colour key.
    std::mt19937 rng(99);
    std::vector<Held> images;
    for (const uint32 type : {9u, 5u, 7u}) {
        Held image(new cKWBuffer);
        ASSERT_TRUE(image->Init(6 + rng() % 8, 5 + rng() % 8, MakeColorType(type)));
        for (int32 y = 0; y < int32(image->Height()); ++y)
            for (int32 x = 0; x < int32(image->Width()); ++x) {
                uint32 v = rng();
                if (type == 9) {
                    const uint32 alpha[] = {0, 0xFF, v >> 24};
                    v = (v & 0xFFFFFF) | alpha[rng() % 3] << 24;
                }
                image->SetPixel(x, y, v & (type == 9 ? 0xFFFFFFFF : 0xFFFF));
            }
        if (type == 7)
            image->SetTransparency(image->GetPixel(1, 1));
        images.push_back(image);
    }
    SceneMaker maker(7);
    for (int trial = 0; trial < 150; ++trial) {
        const Scene scene = maker.Blended(images);
        ASSERT_EQ(Compare(scene, "across_types_blended_" + std::to_string(trial), 2, 2), "")
            << "trial " << trial;
    }
}

} // namespace drawingacrosscolourtypes
