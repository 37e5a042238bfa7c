// Image draws of the software engine at the edges of their target: a source rectangle drawn plain,
// enlarged, reduced and tiled onto destination rectangles that reach past every side of the target
// gives, pixel for pixel, the point samples the draw's placement names, and nothing outside the
// target and the destination rectangle. A failing case writes the picture it got.
#include <gtest/gtest.h>

#include <random>

#include "gfx2d/draw/kw_draw_context_render_to_buffer.h"
#include "gfx2d/gfx2d_pictures.h"
#include "gfx2d/draw/recording_engine.h"
#include "gfx2d/draw/software_draw_world.h"

namespace softwareedges {

using namespace gfx2dtest;

constexpr uint32 kBackground = 0xFF000000;
constexpr int32 kImageW = 8, kImageH = 6;

uint32 ImageColour(int32 x, int32 y) {
    return 0xFF000000u | uint32(x * 30 + 10) << 16 | uint32(y * 40 + 10) << 8 | 0x55;
}

class SoftwareEngineEdges : public SoftwareDrawWorld {
protected:
    SoftwareEngineEdges() {
        image = new cKWBuffer;
        EXPECT_TRUE(image->Init(kImageW, kImageH, MakeColorType(9)));
        for (int32 y = 0; y < kImageH; ++y)
            for (int32 x = 0; x < kImageW; ++x)
                image->SetPixel(x, y, ImageColour(x, y));
    }

    cJNAutoRefCount<cKWBuffer> image;
};

// The source column a destination column samples when a source rectangle starting at `srcLeft` is
// drawn `scale` times as large from `dstLeft`: the image origin lies at dstLeft - srcLeft x scale,
// and each destination pixel takes the source pixel under its centre.
int32 Sampled(int32 x, int32 dstLeft, int32 srcLeft, double scale) {
    if (scale == 1.0)
        return srcLeft + (x - dstLeft);
    const double origin = dstLeft - srcLeft * scale;
    return int32(std::floor((x - origin + 0.5) / scale));
}

TEST_F(SoftwareEngineEdges, DrawsReachingPastTheTargetTakeTheSamplesTheirPlacementNames) {
    constexpr int32 kW = 11, kH = 9;
    cJNAutoRefCount<cKWBuffer> target(new cKWBuffer);
    ASSERT_TRUE(target->Init(kW, kH, MakeColorType(9)));
    context->SetTarget(target);
    ASSERT_NE(context->GetEngine(), nullptr);
    std::mt19937 rng(77);
    // Scales whose steps are exact in 16.16: the samples are then those of the centres.
    const double scales[] = {1.0, 2.0, 3.0, 0.5, 0.25, 4.0};
    int32 drawn = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const double scale = scales[trial % 6];
        const bool tiled = trial % 7 == 6;
        // A source rectangle inside the image whose size the scale maps to whole pixels.
        const int32 unit = scale < 1.0 ? int32(1.0 / scale) : 1;
        const int32 sw = unit * (1 + int32(rng() % uint32(kImageW / unit))),
                    sh = unit * (1 + int32(rng() % uint32(kImageH / unit)));
        const int32 sx = int32(rng() % uint32(kImageW - sw + 1)), sy = int32(rng() % uint32(kImageH - sh + 1));
        const cJNRect source(sx, sy, sx + sw, sy + sh);
        const int32 dw = tiled ? 1 + int32(rng() % 20) : int32(sw * scale),
                    dh = tiled ? 1 + int32(rng() % 16) : int32(sh * scale);
        const int32 dx = int32(rng() % uint32(kW + dw + 6)) - dw - 3,
                    dy = int32(rng() % uint32(kH + dh + 6)) - dh - 3;
        const cJNRect destination(dx, dy, dx + dw, dy + dh);
        const int32 offX = int32(rng() % 30) - 15, offY = int32(rng() % 30) - 15;
        target->Fill(kBackground, nullptr);
        if (tiled)
            context->BltTiled(image, source, destination, offX, offY);
        else
            context->Blt(image, source, destination);
        std::string difference;
        for (int32 y = 0; y < kH && difference.empty(); ++y)
            for (int32 x = 0; x < kW && difference.empty(); ++x) {
                uint32 want = kBackground;
                if (x >= dx && x < dx + dw && y >= dy && y < dy + dh) {
                    int32 column, row;
                    if (tiled) {
                        // The tile's origin lies at the destination's corner moved by the offset.
                        column = sx + (((x - dx - offX) % sw) + sw) % sw;
                        row = sy + (((y - dy - offY) % sh) + sh) % sh;
                    } else {
                        column = Sampled(x, dx, sx, scale);
                        row = Sampled(y, dy, sy, scale);
                    }
                    want = ImageColour(column, row);
                }
                const uint32 got = target->GetPixel(x, y);
                if (got != want) {
                    char text[160];
                    std::snprintf(text, sizeof text, "(%d, %d): %08X instead of %08X", x, y, got, want);
                    difference = text;
                }
            }
        if (!difference.empty()) {
            const std::string name = "edges_" + std::to_string(trial) + ".png";
            WritePng(OutputPath(name), PictureOf(target));
            ADD_FAILURE() << difference << (tiled ? ", tiled" : "") << ", scale " << scale << ", source (" << sx << ", "
                          << sy << ")-(" << sx + sw << ", " << sy + sh << ") onto (" << dx << ", " << dy << ")-("
                          << dx + dw << ", " << dy + dh << "), offset " << offX << ", " << offY
                          << "; picture in " << OutputPath(name);
            break;
        }
        drawn += (dx < kW && dy < kH && dx + dw > 0 && dy + dh > 0) ? 1 : 0;
    }
    EXPECT_GT(drawn, 100);
}

} // namespace softwareedges

namespace {

using WideTargets = gfx2dtest::SoftwareDrawWorld;

// Antialiased shapes on a target wider than 4096 pixels, whose sub-pixel columns go past 16 bits:
// a quad beyond column 4096 and a polygon across the whole width cover what they cover on a
// narrow target, half-covered edge pixels included.
TEST_F(WideTargets, AntialiasedShapesPastColumn4096CoverTheirPixels) {
    cJNAutoRefCount<cKWBuffer> b(new cKWBuffer);
    ASSERT_TRUE(b->Init(8400, 6, MakeColorType(9)));
    b->Fill(0xFF000000u, nullptr);
    context->SetTarget(b);
    context->SetAntialiasing(true);
    context->SetColor(0xFFFFFFFFu);
    const float quad[] = {4100, 0, 4150, 0, 4150, 2, 4100, 2};
    context->Draw(cIKWDrawContext::kFillQuad, quad, 4);
    const float polygon[] = {10.5f, 3, 4005.25f, 3, 8300.5f, 3, 8300.5f, 5, 10.5f, 5};
    context->Draw(cIKWDrawContext::kFillPolygon, polygon, 5);
    context->SetTarget(nullptr);
    const uint32 black = 0xFF000000u, white = 0xFFFFFFFFu;
    for (int32 x = 0; x < 8400; ++x) {
        ASSERT_EQ(b->GetPixel(x, 1), x >= 4100 && x < 4150 ? white : black) << x;
        if (x != 10 && x != 8300) // the two half-covered pixels
            ASSERT_EQ(b->GetPixel(x, 3), x > 10 && x < 8300 ? white : black) << x;
    }
    const uint32 half = b->GetPixel(10, 3);
    EXPECT_NE(half, black);
    EXPECT_NE(half, white);
    EXPECT_EQ(b->GetPixel(8300, 3), half);
}

} // namespace
