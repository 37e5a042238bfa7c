// Antialiased polygons drawn by the software engine against a plain count of their coverage: each
// pixel is covered by the 8 x 8 sample points ((8x + i + 1/2) / 8, (8y + j + 1/2) / 8) that lie
// inside the polygon (left and top edges in, right and bottom edges out), and white drawn over
// black shows that count. For random convex polygons, partly off the target and under random
// clips, every pixel comes out with a count between the samples surely inside and those that lie
// too close to an edge to tell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "gfx2d/buffer/kw_buffer.h"
#include "gfx2d/draw/software_draw_world.h"
#include "gfx2d/gfx2d_pictures.h"
#include "gfx2d/polygon_row_extent.h"

namespace antialiasedcoveragedifferential {

using namespace gfx2dtest;
using Op = cIKWDrawContext::eDrawingOp;

constexpr int32 kW = 40, kH = 30;

class AntialiasedCoverage : public SoftwareDrawWorld {};

TEST_F(AntialiasedCoverage, EachPixelShowsTheSamplesInsideThePolygon) {
    // The grey level that each count of samples gives white over black: alpha (count x 255) >> 6,
    // blended as the engine rounds.
    int32 levelOf[256];
    std::fill(std::begin(levelOf), std::end(levelOf), -1);
    for (int32 count = 0; count <= 64; ++count) {
        const int32 alpha = (count * 255) >> 6;
        levelOf[alpha == 255 ? 255 : (alpha * 255 + 0x80) >> 8] = count;
    }
    std::mt19937 rng(12);
    constexpr double kNear = 1.0 / 512;
    for (int trial = 0; trial < 200; ++trial) {
        // A convex polygon round a centre, corners on a 1/32 grid.
        const double cx = double(rng() % 1600) / 32.0 - 5, cy = double(rng() % 1200) / 32.0 - 5;
        const double radius = 0.3 + double(rng() % 600) / 32.0;
        std::vector<double> angles;
        const int32 n = 3 + int32(rng() % 5);
        for (int32 i = 0; i < n; ++i)
            angles.push_back(double(rng() % 3600) / 3600.0 * 6.283185307179586);
        std::sort(angles.begin(), angles.end());
        std::vector<float> points;
        for (double a : angles) {
            points.push_back(float(std::round((cx + radius * std::cos(a)) * 32.0) / 32.0));
            points.push_back(float(std::round((cy + radius * std::sin(a)) * 32.0) / 32.0));
        }
        const bool clipped = rng() % 2;
        const cJNRect clip(int32(rng() % kW), int32(rng() % kH), int32(rng() % (kW + 1)),
                           int32(rng() % (kH + 1)));

        cJNAutoRefCount<cKWBuffer> target(new cKWBuffer);
        ASSERT_TRUE(target->Init(kW, kH, MakeColorType(9)));
        target->Fill(0xFF000000, nullptr);
        context->SetTarget(target);
        context->ResetToDefaultState();
        context->SetColor(0xFFFFFFFF);
        context->SetAntialiasing(true);
        if (clipped)
            context->Clip(clip);
        context->Draw(n == 3 ? Op::kFillTri : Op::kFillPolygon, points.data(), n);
        context->Flush();
        context->SetTarget(nullptr);

        std::ostringstream polygon;
        for (size_t i = 0; i < points.size(); i += 2)
            polygon << " (" << points[i] << ", " << points[i + 1] << ")";
        if (clipped)
            polygon << " clipped to " << clip.left << "," << clip.top << "," << clip.right << ","
                    << clip.bottom;
        for (int32 y = 0; y < kH; ++y)
            for (int32 x = 0; x < kW; ++x) {
                int32 surely = 0, unsure = 0;
                const bool inClip =
                    !clipped || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
                for (int32 j = 0; j < 8 && inClip; ++j) {
                    const double sy = (8.0 * y + j + 0.5) / 8.0;
                    double left = 0, right = 0;
                    if (!RowExtent(points, sy, left, right))
                        continue;
                    double top = INFINITY, bottom = -INFINITY;
                    for (size_t k = 1; k < points.size(); k += 2) {
                        top = std::min(top, double(points[k]));
                        bottom = std::max(bottom, double(points[k]));
                    }
                    const bool rowNear = std::fabs(sy - top) < kNear || std::fabs(sy - bottom) < kNear;
                    for (int32 i = 0; i < 8; ++i) {
                        const double sx = (8.0 * x + i + 0.5) / 8.0;
                        if (rowNear || std::fabs(sx - left) < kNear || std::fabs(sx - right) < kNear)
                            ++unsure;
                        else if (sx >= left && sx < right && sy >= top && sy < bottom)
                            ++surely;
                    }
                }
                const uint32 pixel = target->GetPixel(x, y);
                const int32 grey = int32(pixel & 0xFF);
                const int32 count = levelOf[grey];
                if (((pixel >> 8) & 0xFF) != uint32(grey) || ((pixel >> 16) & 0xFF) != uint32(grey) ||
                    count < surely || count > surely + unsure) {
                    WritePng(OutputPath("antialiased_coverage_" + std::to_string(trial) + ".png"),
                             PictureOf(target));
                    FAIL() << "pixel " << x << ", " << y << " is " << std::hex << pixel << std::dec << " ("
                           << count << " samples); inside: " << surely << " and up to " << unsure
                           << " more; polygon" << polygon.str();
                }
            }
    }
}

} // namespace antialiasedcoveragedifferential
