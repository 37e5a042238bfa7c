// Code written against pixel buffers draws the same on a plain buffer and on a draw context seen as
// a buffer (which draws through the context and its engine): random fills (clipped, inverted and
// off the buffer among them), single pixels, image copies of every colour type (keyed and clipped)
// and straight lines thicker than a pixel, on buffers of every colour type with channels, give the
// same pixels both ways. Colours are opaque: the context's colours carry no alpha of their own.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "framework/core/framework_fixture.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/gfx2d_pictures.h"

namespace contextasbufferagainstplainbuffer {

using namespace gfx2dtest;
using Held = cJNAutoRefCount<cKWBuffer>;

constexpr int32 kW = 23, kH = 17;

class ContextAsBuffer : public fwtest::FrameworkTest {
protected:
    ContextAsBuffer() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
    }
    ~ContextAsBuffer() override { system->Shutdown(); }

    cKWDrawSystem* system;
};

// An opaque native value of the buffer's type.
uint32 OpaqueColour(cIKWBuffer* b, std::mt19937& rng) {
    const uint32 v = rng();
    return b->ConvertRGBValueToNative(uint8(v), uint8(v >> 8), uint8(v >> 16));
}

cJNRect RandomRect(std::mt19937& rng, int32 w, int32 h) {
    auto coord = [&](int32 size) { return int32(rng() % uint32(size + 12)) - 6; };
    return cJNRect(coord(w), coord(h), coord(w), coord(h));
}

TEST_F(ContextAsBuffer, DrawsWhatAPlainBufferDraws) {
    std::mt19937 rng(17);
    // Images to copy: opaque pixels of each type, every other one keyed on a colour it holds.
    std::vector<Held> images;
    for (uint32 type = 4; type <= 9; ++type)
        for (bool keyed : {false, true}) {
            Held image(new cKWBuffer);
            ASSERT_TRUE(image->Init(3 + rng() % 9, 2 + rng() % 8, MakeColorType(type)));
            for (int32 y = 0; y < int32(image->Height()); ++y)
                for (int32 x = 0; x < int32(image->Width()); ++x)
                    image->SetPixel(x, y, OpaqueColour(image, rng));
            if (keyed) {
                image->SetPixel(1, 1, image->GetPixel(0, 0));
                image->SetTransparency(image->GetPixel(0, 0));
            }
            images.push_back(image);
        }

    for (uint32 type = 4; type <= 9; ++type)
        for (int trial = 0; trial < 40; ++trial) {
            Held plain(new cKWBuffer), wrapped(new cKWBuffer);
            ASSERT_TRUE(plain->Init(kW, kH, MakeColorType(type)));
            ASSERT_TRUE(wrapped->Init(kW, kH, MakeColorType(type)));
            const uint32 ground = OpaqueColour(plain, rng);
            plain->Fill(ground, nullptr);
            wrapped->Fill(ground, nullptr);
            cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
            cJNAutoRefCount<cKWDrawContextAsBuffer> face(new cKWDrawContextAsBuffer);
            face->Init(context, wrapped);

            std::ostringstream steps;
            const int count = 1 + int(rng() % 4);
            for (int i = 0; i < count; ++i) {
                const uint32 colour = OpaqueColour(plain, rng);
                const cJNRect clip = RandomRect(rng, kW, kH);
                bool clipped = rng() % 2;
                switch (rng() % 5) {
                case 0: {
                    const cJNRect r = RandomRect(rng, kW, kH);
                    steps << "; fill " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
                    plain->Fill(colour, r, clipped ? &clip : nullptr);
                    face->Fill(colour, r, clipped ? &clip : nullptr);
                    break;
                }
                case 1:
                    steps << "; fill all";
                    plain->Fill(colour, clipped ? &clip : nullptr);
                    face->Fill(colour, clipped ? &clip : nullptr);
                    break;
                case 2: {
                    const int32 x = int32(rng() % (kW + 4)) - 2, y = int32(rng() % (kH + 4)) - 2;
                    steps << "; pixel " << x << "," << y;
                    plain->SetPixel(x, y, colour);
                    face->SetPixel(x, y, colour);
                    clipped = false;
                    break;
                }
                case 3: {
                    const uint32 which = rng() % uint32(images.size());
                    cIKWBuffer* image = images[which];
                    // A part of the image, onto a rectangle of its size (a plain buffer copies the
                    // source rectangle's size, the context fills the destination rectangle).
                    const int32 iw = int32(image->Width()), ih = int32(image->Height());
                    const int32 sl = int32(rng() % uint32(iw)), st = int32(rng() % uint32(ih));
                    const cJNRect source(sl, st, sl + 1 + int32(rng() % uint32(iw - sl)),
                                         st + 1 + int32(rng() % uint32(ih - st)));
                    const int32 x = int32(rng() % (kW + 8)) - 4, y = int32(rng() % (kH + 8)) - 4;
                    const cJNRect dest(x, y, x + source.Width(), y + source.Height());
                    steps << "; image " << which << " (" << source.left << "," << source.top << ","
                          << source.right << "," << source.bottom << ") onto " << x << "," << y;
                    plain->Blt(image, source, dest, clipped ? &clip : nullptr);
                    face->Blt(image, source, dest, clipped ? &clip : nullptr);
                    break;
                }
                default: {
                    // A straight line thicker than a pixel (a one-pixel one follows the context's
                    // rule, through pixel centres, which leaves out the end point).
                    const uint32 thickness = 2 + rng() % 4;
                    int32 x1 = int32(rng() % (kW + 4)) - 2, y1 = int32(rng() % (kH + 4)) - 2;
                    int32 x2 = int32(rng() % (kW + 4)) - 2, y2 = int32(rng() % (kH + 4)) - 2;
                    if (rng() % 2)
                        y2 = y1;
                    else
                        x2 = x1;
                    steps << "; line " << x1 << "," << y1 << " to " << x2 << "," << y2 << " thickness "
                          << thickness;
                    plain->DrawLine(x1, y1, x2, y2, int32(colour), thickness);
                    face->DrawLine(x1, y1, x2, y2, int32(colour), thickness);
                    clipped = false;
                }
                }
                if (clipped)
                    steps << " clipped to " << clip.left << "," << clip.top << "," << clip.right << ","
                          << clip.bottom;
            }
            const uint32 mask = GetColorMaskForBufferType(cKWBufferColorType::eColorType(type));
            for (int32 y = 0; y < kH; ++y)
                for (int32 x = 0; x < kW; ++x)
                    if ((plain->GetPixel(x, y) & mask) != (wrapped->GetPixel(x, y) & mask)) {
                        const std::string name =
                            "as_buffer_" + std::to_string(type) + "_" + std::to_string(trial);
                        WritePng(OutputPath(name + "_plain.png"), PictureOf(plain));
                        WritePng(OutputPath(name + "_context.png"), PictureOf(wrapped));
                        FAIL() << "type " << type << " at " << x << "," << y << std::hex << ": plain "
                               << plain->GetPixel(x, y) << ", through the context " << wrapped->GetPixel(x, y)
                               << std::dec << "; steps" << steps.str();
                    }
        }
}

} // namespace contextasbufferagainstplainbuffer
