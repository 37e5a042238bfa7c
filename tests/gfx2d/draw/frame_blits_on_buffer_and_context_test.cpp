// The frame blits onto a plain buffer (drawn there by the buffer's own copies, or sampled pixel by
// pixel) and through a draw context (seen as a buffer, or given as the context itself): random
// pictures tiled over random rectangles from random offsets, stretched by random factors, and
// nine-cell frames of random cells over random rectangles, partly off the target and clipped, give
// the same pixels both ways. A stretch is compared wherever a pixel's centre does not fall on the
// edge between two source pixels (there the plain road's 16.16 step, cut short, may pick the one
// before).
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

namespace frameblitsonbufferandcontext {

using namespace gfx2dtest;
using Held = cJNAutoRefCount<cKWBuffer>;

class FrameBlitsOnBufferAndContext : public fwtest::FrameworkTest {
protected:
    FrameBlitsOnBufferAndContext() {
        system = new cKWDrawSystem;
        fw->AddSystemService(system);
        system->Init();
    }
    ~FrameBlitsOnBufferAndContext() override { system->Shutdown(); }

    cKWDrawSystem* system;
};

// An opaque picture of the type with random pixels.
Held Picture(std::mt19937& rng, uint32 type, uint32 w, uint32 h) {
    Held picture(new cKWBuffer);
    EXPECT_TRUE(picture->Init(w, h, MakeColorType(type)));
    for (int32 y = 0; y < int32(h); ++y)
        for (int32 x = 0; x < int32(w); ++x) {
            const uint32 v = rng();
            picture->SetPixel(x, y,
                              picture->ConvertRGBValueToNative(uint8(v), uint8(v >> 8), uint8(v >> 16)));
        }
    return picture;
}

// The first pixel whose colour bits differ, as text; "" when none does.
std::string FirstDifference(cIKWBuffer* plain, cIKWBuffer* drawn, const std::string& name) {
    const uint32 mask = GetColorMaskForBufferType(plain->GetColorType().type);
    for (int32 y = 0; y < int32(plain->Height()); ++y)
        for (int32 x = 0; x < int32(plain->Width()); ++x)
            if ((plain->GetPixel(x, y) & mask) != (drawn->GetPixel(x, y) & mask)) {
                WritePng(OutputPath(name + "_plain.png"), PictureOf(plain));
                WritePng(OutputPath(name + "_context.png"), PictureOf(drawn));
                std::ostringstream s;
                s << "at " << x << "," << y << std::hex << " the plain buffer holds " << plain->GetPixel(x, y)
                  << ", the context " << drawn->GetPixel(x, y);
                return s.str();
            }
    return "";
}

TEST_F(FrameBlitsOnBufferAndContext, TilesAndFramesAreTheSameBothWays) {
    std::mt19937 rng(22);
    constexpr int32 kW = 41, kH = 31;
    for (const uint32 type : {5u, 9u})
        for (int trial = 0; trial < 60; ++trial) {
            const bool frame = trial % 2;
            const uint32 cellW = 1 + rng() % 5, cellH = 1 + rng() % 5;
            const Held picture =
                frame ? Picture(rng, rng() % 2 ? 5 : 9, 3 * cellW + rng() % 3, 3 * cellH + rng() % 3)
                      : Picture(rng, rng() % 2 ? 5 : 9, 1 + rng() % 12, 1 + rng() % 10);
            const int32 pw = int32(picture->Width()), ph = int32(picture->Height());
            const int32 l = int32(rng() % (kW + 10)) - 8, t = int32(rng() % (kH + 10)) - 8;
            const cJNRect target(l, t, l + int32(rng() % 45), t + int32(rng() % 36));
            Held plain(new cKWBuffer), wrapped(new cKWBuffer);
            ASSERT_TRUE(plain->Init(kW, kH, MakeColorType(type)));
            ASSERT_TRUE(wrapped->Init(kW, kH, MakeColorType(type)));
            const uint32 ground = plain->ConvertRGBValueToNative(20, 90, 160);
            plain->Fill(ground, nullptr);
            wrapped->Fill(ground, nullptr);
            cJNAutoRefCount<cKWDrawContext> context(new cKWDrawContext);
            std::ostringstream what;
            what << "type " << type << ", picture " << pw << " x " << ph << ", target " << target.left << ","
                 << target.top << "," << target.right << "," << target.bottom;
            if (frame) {
                // The context drawn on directly.
                const cJNRect cell(int32(rng() % uint32(pw - 3 * int32(cellW) + 1)),
                                   int32(rng() % uint32(ph - 3 * int32(cellH) + 1)), 0, 0);
                const cJNRect corner(cell.left, cell.top, cell.left + int32(cellW), cell.top + int32(cellH));
                const bool centre = rng() % 2;
                what << ", frame of cells " << cellW << " x " << cellH << " from " << corner.left << ","
                     << corner.top << (centre ? " with its centre" : "");
                gfx2d::JNDrawBltEdge(plain, picture, corner, target, centre);
                context->SetTarget(wrapped);
                gfx2d::JNDrawBltEdge(context, picture, corner, target, centre);
                context->Flush();
                context->SetTarget(nullptr);
            } else {
                const int32 tl = int32(rng() % uint32(pw)), tt = int32(rng() % uint32(ph));
                const cJNRect tile(tl, tt, tl + 1 + int32(rng() % uint32(pw - tl)),
                                   tt + 1 + int32(rng() % uint32(ph - tt)));
                const int32 ox = int32(rng() % 9) - 4, oy = int32(rng() % 9) - 4;
                const bool clipped = rng() % 3 == 0;
                const cJNRect clip(int32(rng() % kW), int32(rng() % kH), int32(rng() % (kW + 1)),
                                   int32(rng() % (kH + 1)));
                what << ", tile " << tile.left << "," << tile.top << "," << tile.right << "," << tile.bottom
                     << " from " << ox << "," << oy;
                if (clipped)
                    what << " clipped to " << clip.left << "," << clip.top << "," << clip.right << ","
                         << clip.bottom;
                cJNAutoRefCount<cKWDrawContextAsBuffer> face(new cKWDrawContextAsBuffer);
                face->Init(context, wrapped);
                // (What they answer differs by design for a one-pixel tile, a fill: a plain buffer's
                // says whether anything was left to fill, a context's always yes.)
                gfx2d::JNDrawBltTiled(plain, picture, tile, target, ox, oy, clipped ? &clip : nullptr);
                gfx2d::JNDrawBltTiled(face, picture, tile, target, ox, oy, clipped ? &clip : nullptr);
            }
            const std::string difference = FirstDifference(
                plain, wrapped, "frame_blits_" + std::to_string(type) + "_" + std::to_string(trial));
            ASSERT_EQ(difference, "") << what.str();
        }
}

TEST_F(FrameBlitsOnBufferAndContext, StretchesSampleTheSamePixelsBothWays) {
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

} // namespace frameblitsonbufferandcontext
