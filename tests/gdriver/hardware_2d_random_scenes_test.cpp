// Random 2D scenes through the 3D driver and through the software engine: rectangles, triangles and
// quadrilaterals (opaque and translucent), images placed, keyed and tiled (tinted when translucent), at
// random places partly off the scene and under random clips, drawn on Mesa (SDL's offscreen video driver) by
// a draw context on the screen buffer and by one on a pixel buffer, must match within a small tolerance. A
// failing scene writes both pictures. (Edges exactly through pixel centres are left out: there each
// rasterizer keeps its own rule for ties.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/object/game_directors.h"
#include "framework/object/kw_com_director.h"
#include "gdriver/gdriver_classes.h"
#include "gdriver/gl/mac_display.h"
#include "gdriver/hardware_2d_fixture.h"
#include "gdriver/offscreen_drawing.h"
#include "gdriver/png_file.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/hardware/draw_context_render_to_korgl.h"
#include "gfx2d/system/graphic_services_fixture.h"
#include "gfx2d/system/kw_graphic_system.h"
#include "gfx2d/system/kw_screen_buffer_interface.h"

namespace hardware2drandomscenes {

constexpr uint32 kScene = 48;
using Op = cIKWDrawContext::eDrawingOp;

class Hardware2DRandomScenes : public gdrivertest::Hardware2DFixture {
protected:
    void SetUp() override { StartHardware2D("hardware_2d_random.conf"); }
};

using Scene = std::vector<std::function<void(cIKWDrawContext&)>>;

TEST_F(Hardware2DRandomScenes, TheHardwareEngineDrawsWhatTheSoftwareEngineDraws) {
    std::mt19937 rng(77);
    // Images: opaque, keyed on a colour they hold, and one of a single colour.
    std::vector<cJNAutoRefCount<cKWBuffer>> images;
    for (int i = 0; i < 3; ++i) {
        cJNAutoRefCount<cKWBuffer> image(new cKWBuffer);
        ASSERT_TRUE(image->Init(3 + rng() % 10, 3 + rng() % 10, MakeColorType(9)));
        for (int32 y = 0; y < int32(image->Height()); ++y)
            for (int32 x = 0; x < int32(image->Width()); ++x)
                image->SetPixel(x, y, 0xFF000000u | (i == 2 ? 0x3080F0u : (rng() & 0xFFFFFF)));
        if (i == 1) {
            image->SetPixel(1, 1, 0xFFFF00FF);
            image->SetPixel(2, 2, 0xFFFF00FF);
            ASSERT_TRUE(image->SetTransparency(0xFFFF00FF));
        }
        images.push_back(image);
    }
    auto coord = [&] { return int32(rng() % (kScene + 16)) - 8; };
    // Corners off the pixel centres' lines (x or y ending in .5): a horizontal or vertical edge
    // through a row or column of centres takes those pixels in software (left and top edges) and
    // leaves them to the GL's own rule for ties on the screen (which takes the bottom edge's).
    auto fine = [&] { return float(coord()) + float(1 + 2 * (rng() % 4)) / 8.0f; };

    cJNAutoRefCount<cKWDrawContext> screenContext(new cKWDrawContext);
    screenContext->SetTarget(static_cast<cIKWBuffer*>(gs->ScreenBuffer()->AsIKWBuffer()));
    ASSERT_NE(dynamic_cast<cKWDrawContextRenderToKorGL*>(screenContext->GetEngine()), nullptr);
    gs->SetUIRenderingMode();

    for (int trial = 0; trial < 150; ++trial) {
        Scene scene;
        std::ostringstream what;
        // The corners of the triangles and quadrilaterals drawn.
        std::vector<std::vector<float>> polygons;
        scene.push_back([](cIKWDrawContext& c) {
            c.ResetToDefaultState();
            c.SetColor(0xFF181830);
            c.Fill(cJNRect(0, 0, kScene, kScene));
        });
        const int steps = 1 + int(rng() % 5);
        for (int s = 0; s < steps; ++s) {
            const bool translucent = rng() % 4 == 0;
            const uint32 colour = (translucent ? 0x80000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
            const bool clipped = rng() % 3 == 0;
            const cJNRect clip(int32(rng() % kScene), int32(rng() % kScene), int32(rng() % (kScene + 1)),
                               int32(rng() % (kScene + 1)));
            std::function<void(cIKWDrawContext&)> draw;
            const uint32 kind = rng() % 5;
            // A translucent image is laid on tinted by the colour, as windows lay theirs (blending
            // without modulation is the engines' own business: the software one fades the image
            // by the colour's alpha, the hardware one takes the image's alpha).
            const bool modulate = translucent && kind >= 3;
            switch (kind) {
            case 0: {
                const cJNRect r(coord(), coord(), coord(), coord());
                what << "; fill " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                draw = [r](cIKWDrawContext& c) { c.Fill(r); };
                break;
            }
            case 1:
            case 2: {
                const Op op = rng() % 2 ? Op::kFillTri : Op::kFillQuad;
                std::vector<float> p;
                if (op == Op::kFillTri) {
                    for (int i = 0; i < 6; ++i)
                        p.push_back(fine());
                } else {
                    // A convex quadrilateral: a rectangle with its corners moved a little.
                    const float l = fine(), t = fine(), w = 2 + float(rng() % 30), h = 2 + float(rng() % 30);
                    p = {l,
                         t,
                         l + w,
                         t + 0.25f * float(rng() % 4),
                         l + w,
                         t + h,
                         l + 0.25f * float(rng() % 4),
                         t + h};
                }
                what << "; op " << uint32(op);
                for (float v : p)
                    what << " " << v;
                polygons.push_back(p);
                draw = [op, p](cIKWDrawContext& c) { c.Draw(op, p.data(), int32(p.size() / 2)); };
                break;
            }
            case 3: {
                cIKWBuffer* image = images[rng() % images.size()];
                const int32 x = coord(), y = coord();
                const cJNRect dest(x, y, x + int32(image->Width()), y + int32(image->Height()));
                what << "; image " << image->Width() << " x " << image->Height() << " onto " << x << "," << y;
                draw = [image, dest](cIKWDrawContext& c) {
                    c.Blt(image, cJNRect(0, 0, int32(image->Width()), int32(image->Height())), dest);
                };
                break;
            }
            default: {
                cIKWBuffer* image = images[rng() % 2];
                const cJNRect target(coord(), coord(), coord(), coord());
                const int32 ox = int32(rng() % 7), oy = int32(rng() % 7);
                what << "; tiles onto " << target.left << "," << target.top << "," << target.right << ","
                     << target.bottom << " from " << ox << "," << oy;
                draw = [image, target, ox, oy](cIKWDrawContext& c) {
                    c.BltTiled(image, cJNRect(0, 0, int32(image->Width()), int32(image->Height())), target,
                               ox, oy);
                };
            }
            }
            what << std::hex << " colour " << colour << std::dec;
            if (clipped)
                what << " clipped to " << clip.left << "," << clip.top << "," << clip.right << ","
                     << clip.bottom;
            scene.push_back([=](cIKWDrawContext& c) {
                c.ResetToDefaultState();
                c.SetColor(colour);
                c.SetAlphaBlend(translucent ? 1 : 0);
                c.SetBltModulate(modulate);
                c.PushTransform();
                if (clipped)
                    c.Clip(clip);
                draw(c);
                c.PopTransform();
            });
        }

        screenContext->Resume();
        for (const auto& step : scene)
            step(*screenContext);
        screenContext->Suspend();
        gs->GetGDriver()->ColorMask(true); // draws what the driver queued
        const RGBAImage hardware = ReadDrawnPixels(0, 600 - kScene, kScene, kScene);

        cJNAutoRefCount<cKWBuffer> memory(new cKWBuffer);
        ASSERT_TRUE(memory->Init(kScene, kScene, MakeColorType(9)));
        cJNAutoRefCount<cKWDrawContext> memoryContext(new cKWDrawContext);
        memoryContext->SetTarget(memory);
        for (const auto& step : scene)
            step(*memoryContext);
        memoryContext->Flush();
        RGBAImage software;
        software.width = software.height = kScene;
        for (uint32 y = 0; y < kScene; ++y)
            for (uint32 x = 0; x < kScene; ++x) {
                const uint32 p = memory->GetPixel(int32(x), int32(y));
                software.pixels.insert(software.pixels.end(), {uint8(p >> 16), uint8(p >> 8), uint8(p), 255});
            }
        // Whether the pixel's centre lies within a hair of a drawn edge: there each rasterizer keeps
        // its own rule for ties (and the software one steps its edges in 16.16, the GL snaps corners
        // to its sub-pixel grid).
        const auto onAnEdge = [&](uint32 x, uint32 y) {
            const double cx = x + 0.5, cy = y + 0.5;
            for (const std::vector<float>& p : polygons)
                for (size_t i = 0; i < p.size(); i += 2) {
                    const size_t j = (i + 2) % p.size();
                    const double x0 = p[i], y0 = p[i + 1], x1 = p[j], y1 = p[j + 1];
                    if (cy < std::min(y0, y1) - 0.02 || cy > std::max(y0, y1) + 0.02)
                        continue;
                    const double length = std::hypot(x1 - x0, y1 - y0);
                    if (length > 0 &&
                        std::fabs((cx - x0) * (y1 - y0) - (cy - y0) * (x1 - x0)) / length < 0.02)
                        return true;
                }
            return false;
        };
        uint32 over = 0, largest = 0;
        std::ostringstream where;
        for (uint32 y = 0; y < kScene; ++y)
            for (uint32 x = 0; x < kScene; ++x) {
                uint32 d = 0;
                for (int k = 0; k < 3; ++k)
                    d = std::max<uint32>(
                        d, uint32(std::abs(int(software.At(x, y)[k]) - int(hardware.At(x, y)[k]))));
                if (d > 2 && !onAnEdge(x, y)) {
                    if (over++ == 0)
                        where << " first at " << x << "," << y;
                    largest = std::max(largest, d);
                }
            }
        if (over != 0) {
            const char* tmp = std::getenv("VELDRANE_TEST_TMP");
            const std::string stem =
                std::string(tmp ? tmp : "/tmp") + "/hardware_2d_random_" + std::to_string(trial);
            WritePNG(stem + ".software.png", software);
            WritePNG(stem + ".hardware.png", hardware);
        }
        ASSERT_EQ(over, 0u) << "trial " << trial << ", largest difference " << largest << where.str()
                            << "; scene" << what.str();
    }
}

} // namespace hardware2drandomscenes
