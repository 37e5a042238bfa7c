// Mipmap chains that run down to a single pixel, in each kind of packing the writer offers: every
// level comes back as its own frame with its own size and pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imagelib/shapes/shape_test_support.h"

namespace {

using dravotest::Frame;

// A level of the chain: flat colour per level so that lossy packings keep it, with a corner that
// differs so that lossless ones show the orientation.
Frame Level(const char* name, int32 w, int32 h, int32 level, int32 storedBits, int32 alphaBits, int32 packing,
            uint32 flags) {
    Frame f;
    if (storedBits <= 8) {
        f = dravotest::Pattern8(w, h, 16);
        for (size_t i = 0; i < f.pixels.size(); ++i)
            f.pixels[i] = uint8((level * 3 + int32(i)) % 16);
    } else {
        f = dravotest::Pattern32(w, h, alphaBits > 0, uint32(level + 1));
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x) {
                auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * f.rowBytes) + x;
                const bool corner = packing == 0 && x == 0 && y == 0;
                *p = ARGB{uint8(alphaBits > 0 ? 255 - level * 40 : 255), uint8(corner ? 255 : 32 * level),
                          uint8(200 - 30 * level), uint8(corner ? 0 : 8 + 50 * level)};
            }
    }
    f.info.storedBits = storedBits;
    f.info.alphaBits = alphaBits;
    f.info.packing = packing;
    f.info.formatFlags = flags;
    std::snprintf(f.info.name, sizeof f.info.name, "%s", name);
    return f;
}

TEST(ShapeMipmapChains, EveryLevelDownToOnePixelReadsBack) {
    struct Case {
        const char* what;
        int32 storedBits, alphaBits, packing, worst;
        uint32 flags = 0;
    };
    const Case cases[] = {
        {"4-bit indexes", 4, 0, 0, 0},   {"8-bit indexes", 8, 0, 0, 0}, {"5-6-5", 16, 0, 0, 8},
        {"8-8-8", 24, 0, 0, 0},          {"8-8-8-8", 32, 8, 0, 0},      {"8-8-8-8 REF", 32, 8, kShapeRef, 0},
        {"DXT1", 32, 0, kShapeDxt, 8},   {"DXT3", 32, 8, kShapeDxt, 17}, {"DXT5", 32, 3, kShapeDxt, 17},
        {"DXT1 stream", 32, 0, kShapeDxt, 8, kShapeFlagDxtStream},
        {"8-8-8-8 twiddled", 32, 8, 0, 0, kShapeFlagTwiddled},
    };
    struct Shape {
        int32 w, h;
    };
    for (const Case& c : cases)
        for (const Shape s : {Shape{8, 8}, Shape{16, 4}, Shape{4, 16}}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
            std::vector<Frame> levels;
            for (int32 l = 0; (s.w >> l) >= 1 || (s.h >> l) >= 1; ++l) {
                const int32 w = std::max(1, s.w >> l), h = std::max(1, s.h >> l);
                char name[16];
                if (l == 0)
                    std::snprintf(name, sizeof name, "tex1");
                else
                    std::snprintf(name, sizeof name, "tex1_mm%02d", l);
                levels.push_back(Level(name, w, h, l, c.storedBits, c.alphaBits, c.packing, c.flags));
                if (w == 1 && h == 1)
                    break;
            }
            std::vector<const Frame*> frames;
            for (const Frame& f : levels)
                frames.push_back(&f);
            const shapetest::Bytes file = dravotest::EncodeFrames(kDravoFormatFSH, frames);
            ASSERT_FALSE(file.empty()) << DRAVO_lasterror();
            // A chain is held in one shape while the width allows its levels; the levels of a tall
            // picture past that are written as shapes of their own, and still come back in order.
            if (s.w >= s.h)
                EXPECT_EQ(file[8], 1) << "one shape";
            ASSERT_EQ(shapetest::FrameCount(file), int32(levels.size()));
            for (size_t l = 0; l < levels.size(); ++l) {
                const Frame& want = levels[l];
                Frame back;
                std::string why;
                ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why, int32(l))) << "level " << l << ": " << why;
                ASSERT_EQ(back.info.width, want.info.width) << "level " << l;
                ASSERT_EQ(back.info.height, want.info.height) << "level " << l;
                int32 worst = 0;
                for (int32 y = 0; y < want.info.height; ++y)
                    for (int32 x = 0; x < want.info.width; ++x) {
                        const ARGB p = want.Colour(x, y), q = back.Colour(x, y);
                        for (int32 d : {p.a - q.a, p.r - q.r, p.g - q.g, p.b - q.b})
                            worst = std::max(worst, std::abs(d));
                    }
                EXPECT_LE(worst, c.worst) << "level " << l << ": " << dravotest::FirstDifference(want, back);
            }
        }
}

} // namespace
