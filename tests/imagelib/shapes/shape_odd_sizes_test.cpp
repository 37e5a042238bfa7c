// Shape files of every code the writer makes, at the sizes where rows, blocks, macroblocks and
// twiddled orders do not come out even: 1 x 1, single rows and columns, odd sides. Exact codes
// give the picture back exactly; the others give back a picture of the same size whose colours
// are close, with nothing read or written outside the frame. DXT pictures are made of four colours
// on one line (and four alphas), which a block's palette holds, so that what a block's hidden
// pixels past the picture's edge do to its visible ones shows.
#include <gtest/gtest.h>

#include <cmath>

#include "imagelib/shapes/shape_test_support.h"

namespace shapeodd {

using dravotest::Frame;

// A smooth picture: at these sizes a noisy one leaves the lossy codes nothing to keep.
Frame Smooth(int32 w, int32 h, bool alpha) {
    Frame f;
    f.info = dravotest::MakeInfo(w, h, 32, alpha ? 8 : 0);
    f.rowBytes = w * 4;
    f.pixels.resize(size_t(f.rowBytes) * size_t(h));
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            auto* p = reinterpret_cast<ARGB*>(f.pixels.data() + size_t(y) * size_t(f.rowBytes)) + x;
            *p = ARGB{uint8(alpha ? 60 + x * 150 / w : 255), uint8(90 + x * 100 / w), uint8(150 - y * 80 / h),
                      uint8(70 + (x + y) * 60 / (w + h))};
        }
    return f;
}

// Four colours evenly spaced on one line, and four alphas, scattered over the picture.
Frame OnALine(int32 w, int32 h, bool alpha) {
    Frame f = Smooth(w, h, alpha);
    uint32 seed = uint32(w * 31 + h);
    for (size_t i = 0; i < f.pixels.size(); i += 4) {
        seed = seed * 1103515245u + 12345u;
        const int32 k = int32(seed >> 16) % 4;
        const int32 j = int32(seed >> 20) % 4;
        f.pixels[i] = uint8(alpha ? 68 + 51 * j : 255);
        f.pixels[i + 1] = uint8(66 + 41 * k);
        f.pixels[i + 2] = uint8(200 - 40 * k);
        f.pixels[i + 3] = uint8(24 + 24 * k);
    }
    return f;
}

int32 WorstChannel(const Frame& a, const Frame& b, bool alpha) {
    int32 worst = 0;
    for (int32 y = 0; y < a.info.height; ++y)
        for (int32 x = 0; x < a.info.width; ++x) {
            const ARGB p = a.Colour(x, y), q = b.Colour(x, y);
            for (int32 c : {p.r - q.r, p.g - q.g, p.b - q.b, alpha ? p.a - q.a : 0})
                worst = std::max(worst, std::abs(c));
        }
    return worst;
}

TEST(ShapeOddSizes, EveryCodeKeepsItsPictureAtOddSizes) {
    struct Case {
        const char* name;
        int32 storedBits, a, r, g, b, packing;
        uint32 flags;
        int32 worst; // largest channel error
        bool alpha;
    };
    const Case cases[] = {
        {"4-bit indexes", 4, 0, 8, 8, 8, 0, 0, 0, true},
        {"8-bit indexes", 8, 0, 8, 8, 8, 0, 0, 0, true},
        {"5-6-5", 16, 0, 5, 6, 5, 0, 0, 8, false},
        {"1-5-5-5", 15, 1, 5, 5, 5, 0, 0, 8, false},
        {"4-4-4-4", 16, 4, 4, 4, 4, 0, 0, 17, true},
        {"8-8-8", 24, 0, 8, 8, 8, 0, 0, 0, false},
        {"8-8-8-8", 32, 8, 8, 8, 8, 0, 0, 0, true},
        {"8-8-8-8 twiddled", 32, 8, 8, 8, 8, 0, kShapeFlagTwiddled, 0, true},
        {"5-6-5 twiddled", 16, 0, 5, 6, 5, 0, kShapeFlagTwiddled, 8, false},
        {"8-8-8-8 REF", 32, 8, 8, 8, 8, kShapeRef, 0, 0, true},
        {"packed YUV 4:2:2", 16, 0, 4, 8, 4, 0, 0, 40, false},
        {"DXT1", 32, 0, 8, 8, 8, kShapeDxt, 0, 12, false},
        {"DXT1, exhaustive pairs", 32, 0, 8, 8, 8, kShapeDxtSimple, 0, 12, false},
        {"DXT5", 32, 3, 8, 8, 8, kShapeDxt, 0, 12, true},
        {"DXT3", 32, 8, 8, 8, 8, kShapeDxt, 0, 12, true},
        {"DXT1 stream", 32, 0, 8, 8, 8, kShapeDxt, kShapeFlagDxtStream, 12, false},
        {"YUV stream", 32, 0, 8, 8, 8, kShapeYuvStream, 0, 40, false},
        {"YUV stream with alpha", 32, 8, 8, 8, 8, kShapeYuvStream, 0, 40, true},
    };
    struct Size {
        int32 w, h;
    };
    for (const Case& c : cases)
        for (const Size s : {Size{1, 1}, Size{3, 1}, Size{1, 5}, Size{5, 3}, Size{7, 9}, Size{17, 6}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << s.w << " x " << s.h);
            Frame f = c.storedBits <= 8          ? dravotest::Pattern8(s.w, s.h, c.storedBits == 4 ? 16 : 200)
                      : c.packing == kShapeDxt || c.packing == kShapeDxtSimple ? OnALine(s.w, s.h, c.a > 0)
                                                                                : Smooth(s.w, s.h, c.a > 0);
            f.info.storedBits = c.storedBits;
            f.info.alphaBits = c.a, f.info.redBits = c.r, f.info.greenBits = c.g, f.info.blueBits = c.b;
            f.info.packing = c.packing;
            f.info.formatFlags = c.flags;
            std::string why;
            const std::vector<uint8> file = dravotest::Encode(kDravoFormatFSH, f, &why);
            ASSERT_FALSE(file.empty()) << why;
            Frame back;
            ASSERT_TRUE(dravotest::Decode(kDravoFormatFSH, file, back, &why)) << why;
            ASSERT_EQ(back.info.width, s.w);
            ASSERT_EQ(back.info.height, s.h);
            EXPECT_LE(WorstChannel(f, back, c.alpha), c.worst) << dravotest::FirstDifference(f, back);
        }
}

} // namespace shapeodd
