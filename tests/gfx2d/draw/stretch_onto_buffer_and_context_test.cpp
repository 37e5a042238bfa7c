// A picture stretched by the frame blits onto a plain buffer (sampled pixel by pixel there) and onto
// a draw context seen as a buffer (drawn by the context's stretched image blit): for random
// pictures, rectangles grown and shrunk by random factors, partly off the target and clipped, the
// two give the same pixels, wherever a pixel's centre does not fall on the edge between two source
// pixels (there the plain road's 16.16 step, cut short, may pick the one before).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "framework/core/framework_fixture.h"
#include "gfx2d/blit/frame_blits.h"
#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/kw_draw_context.h"
#include "gfx2d/draw/kw_draw_context_as_buffer.h"
#include "gfx2d/draw/kw_draw_system.h"
#include "gfx2d/gfx2d_pictures.h"

namespace stretchontobufferandcontext {

using namespace gfx2dtest;
using Held = cJNAutoRefCount<cKWBuffer>;

class StretchOntoBufferAndContext : public fwtest::FrameworkTest {
protected:
    StretchOntoBufferAndContext() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
    }
    ~StretchOntoBufferAndContext() override { system->Shutdown(); }

    cKWDrawSystem* system;
};

TEST_F(StretchOntoBufferAndContext, BothSampleTheSamePixels) {
    std::mt19937 rng(21);
    constexpr int32 kW = 37, kH = 29;
    for (const uint32 type : {5u, 9u})
        for (int trial = 0; trial < 120; ++trial) {
            // An opaque picture of the target's type or of the other.
            Held picture(new cKWBuffer);
            const uint32 pictureType = rng() % 2 ? 5 : 9;
            ASSERT_TRUE(picture->Init(2 + rng() % 14, 2 + rng() % 12, MakeColorType(pictureType)));
            for (int32 y = 0; y < int32(picture->Height()); ++y)
                for (int32 x = 0; x < int32(picture->Width()); ++x) {
                    const uint32 v = rng();
                    picture->SetPixel(
                        x, y, picture->ConvertRGBValueToNative(uint8(v), uint8(v >> 8), uint8(v >> 16)));
                }
            const int32 pw = int32(picture->Width()), ph = int32(picture->Height());
            const int32 fl = int32(rng() % uint32(pw)), ft = int32(rng() % uint32(ph));
            const cJNRect from(fl, ft, fl + 1 + int32(rng() % uint32(pw - fl)),
                               ft + 1 + int32(rng() % uint32(ph - ft)));
            const int32 tl = int32(rng() % (kW + 10)) - 8, tt = int32(rng() % (kH + 10)) - 8;
            const cJNRect to(tl, tt, tl + 1 + int32(rng() % 40), tt + 1 + int32(rng() % 34));
            const bool clipped = rng() % 3 == 0;
            const cJNRect clip(int32(rng() % kW), int32(rng() % kH), int32(rng() % (kW + 1)),
                               int32(rng() % (kH + 1)));

            Held plain(new cKWBuffer), wrapped(new cKWBuffer);
            ASSERT_TRUE(plain->Init(kW, kH, MakeColorType(type)));
            ASSERT_TRUE(wrapped->Init(kW, kH, MakeColorType(type)));
            const uint32 ground = plain->ConvertRGBValueToNative(20, 90, 160);
            plain->Fill(ground, nullptr);
            wrapped->Fill(ground, nullptr);
            cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
            cJNAutoRefCount<cKWDrawContextAsBuffer> face(new cKWDrawContextAsBuffer);
            face->Init(context, wrapped);

            gfx2d::JNDrawBltStretch(plain, picture, from, to, clipped ? &clip : nullptr);
            gfx2d::JNDrawBltStretch(face, picture, from, to, clipped ? &clip : nullptr);

            const uint32 mask = GetColorMaskForBufferType(cKWBufferColorType::eColorType(type));
            // Whether the centre of target column (row) t falls on the edge between two source pixels.
            const auto onEdge = [](int32 t, int32 toStart, int32 toSize, int32 fromStart, int32 fromSize) {
                const double u = fromStart + (t - toStart + 0.5) * double(fromSize) / toSize;
                return std::fabs(u - std::round(u)) < 1e-3;
            };
            for (int32 y = 0; y < kH; ++y)
                for (int32 x = 0; x < kW; ++x)
                    if ((plain->GetPixel(x, y) & mask) != (wrapped->GetPixel(x, y) & mask) &&
                        !onEdge(x, to.left, to.Width(), from.left, from.Width()) &&
                        !onEdge(y, to.top, to.Height(), from.top, from.Height())) {
                        const std::string name =
                            "stretch_" + std::to_string(type) + "_" + std::to_string(trial);
                        WritePng(OutputPath(name + "_plain.png"), PictureOf(plain));
                        WritePng(OutputPath(name + "_context.png"), PictureOf(wrapped));
                        std::ostringstream s;
                        s << "type " << type << " from a picture of type " << pictureType << " " << pw
                          << " x " << ph << ": (" << from.left << "," << from.top << "," << from.right << ","
                          << from.bottom << ") onto (" << to.left << "," << to.top << "," << to.right << ","
                          << to.bottom << ")";
                        if (clipped)
                            s << " clipped to " << clip.left << "," << clip.top << "," << clip.right << ","
                              << clip.bottom;
                        FAIL() << s.str() << "; at " << x << "," << y << std::hex
                               << " the plain buffer holds " << plain->GetPixel(x, y) << ", the context "
                               << wrapped->GetPixel(x, y);
                    }
        }
}

} // namespace stretchontobufferandcontext
